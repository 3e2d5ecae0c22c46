// The SQL Server provider through FreeTDS: addresses, logins, statements, the
// schema rowsets and the design changes, against the TDS test server.
#include "tds_test_server.h"

#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"
#include "dbconn/sqlserver_address.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>

using namespace morvik;
using morvik::testing::TdsTestServer;

namespace {

// The rows of a schema rowset, each field as text, keyed by the named field.
std::map<QString, std::map<QString, QString>> rowsByName(Recordset& rs, const QString& key)
{
    // Reads rs through to Eof and keys each row by the text of the named field. A later row with
    // the same key replaces the earlier one, so the key must be unique in the rowset.
    std::map<QString, std::map<QString, QString>> rows;
    for (; !rs.Eof(); rs.MoveNext()) {
        std::map<QString, QString> row;
        for (int i = 0; i < rs.fields().Count(); ++i)
            row[rs.field(i).Name()] = rs.field(i).text();
        rows[rs.field(key).text()] = row;
    }
    return rows;
}

}  // namespace

TEST(SqlServerAddress, DataSourcesNameHostInstanceAndPort)
{
    struct Case {
        const char* dataSource;
        const char* host;
        const char* instance;
        std::uint16_t port;
    };
    // "(local)" and "." both resolve to 127.0.0.1. A trailing backslash or MSSQLSERVER yields an
    // empty instance. A port follows a comma, and 0 means none was given.
    const Case cases[] = {
        {"(local)\\SQLEXPRESS", "127.0.0.1", "SQLEXPRESS", 0},
        {"(local)\\", "127.0.0.1", "", 0},
        {"(local)", "127.0.0.1", "", 0},
        {".\\MSSQLSERVER", "127.0.0.1", "", 0},
        {"db.example\\SALES", "db.example", "SALES", 0},
        {"127.0.0.1,14330", "127.0.0.1", "", 14330},
    };
    for (const Case& c : cases) {
        const SqlServerAddress a = parseDataSource(c.dataSource);
        EXPECT_EQ(a.host, c.host) << c.dataSource;
        EXPECT_EQ(a.instance, c.instance) << c.dataSource;
        EXPECT_EQ(a.port, c.port) << c.dataSource;
    }
    // An address with no instance and no port resolves to 1433.
    EXPECT_EQ(resolvePort(parseDataSource("(local)\\")), 1433);
    // A port that is not a number is refused.
    EXPECT_THROW(parseDataSource("host,port"), DbError);
    // The answer holds records ended by ";;", each made of name;value pairs. The instance is
    // matched regardless of case, and its tcp value is returned.
    const QString answer = "ServerName;H;InstanceName;OTHER;IsClustered;No;Version;15.0;tcp;1500;;"
                           "ServerName;H;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0;tcp;49172;;";
    EXPECT_EQ(portFromBrowserAnswer(answer, "sqlexpress"), 49172);
    // An instance that is not in the answer gives 0.
    EXPECT_EQ(portFromBrowserAnswer(answer, "NONE"), 0);
}

TEST(SqlServerConnection, OpensANamedInstanceAndMasksThePassword)
{
    TdsTestServer server;
    Connection cn;
    cn.Open(server.connectionString());
    EXPECT_EQ(cn.State(), adStateOpen);
    // The server's connection string carries the password "secret". Once open, the connection
    // reports it only as asterisks.
    EXPECT_FALSE(cn.ConnectionString().contains("secret"));
    EXPECT_TRUE(cn.ConnectionString().contains("Password=****"));
    cn.Close();
    EXPECT_EQ(cn.State(), adStateClosed);
}

TEST(SqlServerConnection, FailedOpensSayWhyAndLeaveTheConnectionClosed)
{
    TdsTestServer server;
    struct Case {
        QString connectionString;
        const char* reason;
    };
    // The cases are a wrong password, an unknown database, an unknown instance, and no credentials
    // at all, where the message must point to Integrated Security. No message may repeat the
    // password.
    const Case cases[] = {
        {server.connectionString("sales", "wrong"), "Login failed"},
        {server.connectionString("nosuchdb"), "Cannot open database"},
        {"Provider=SQLOLEDB;Data Source=(local)\\NOSUCH;Initial Catalog=sales;User ID=morvik;Password=secret",
         "NOSUCH"},
        {"Provider=SQLOLEDB;Data Source=(local)\\MORVIKTEST;Initial Catalog=sales", "Integrated Security"},
    };
    for (const Case& c : cases) {
        Connection cn;
        try {
            cn.Open(c.connectionString);
            ADD_FAILURE() << "opened " << c.connectionString.toStdString();
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
        }
        EXPECT_EQ(cn.State(), adStateClosed);
    }
}

TEST(SqlServerStatements, AStatementWithRowsGivesAResultAndOneWithoutACount)
{
    TdsTestServer server;
    Connection cn;
    cn.Open(server.connectionString());
    // Execute returns the number of rows changed. The N prefix makes the literal Unicode, so the
    // character reads back unchanged below.
    EXPECT_EQ(cn.Execute("UPDATE Numbers SET label = N'小' WHERE n <= 3"), 3);

    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("select n, label from Numbers where n < 5 order by n", cn, adOpenKeyset, adLockOptimistic);
    ASSERT_EQ(rs.State(), adStateOpen);
    EXPECT_EQ(rs.RecordCount(), 4);
    EXPECT_EQ(rs.field("n").Type(), adInteger);
    EXPECT_EQ(rs.field("label").Type(), adVarWChar);
    EXPECT_EQ(rs.field("label").text(), QString::fromUtf8("小"));
    rs.Close();

    Recordset change;
    // A statement that returns no rows leaves the recordset closed, with only the count of
    // affected rows set.
    change.Open("delete from Numbers where n > 98", cn);
    EXPECT_EQ(change.State(), adStateClosed);
    EXPECT_EQ(change.RecordsAffected(), 2);

    Recordset wrong;
    try {
        // The error names the missing table, and the recordset stays closed.
        wrong.Open("select n from nowhere", cn);
        ADD_FAILURE() << "a wrong statement ran";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
    }
    EXPECT_EQ(wrong.State(), adStateClosed);
}

TEST(SqlServerSchema, TablesViewsAndSystemTablesAreListedByType)
{
    TdsTestServer server;
    Connection cn;
    cn.Open(server.connectionString());
    auto rs = cn.OpenSchema(adSchemaTables);
    // Keyed by table_name, so the system table and user tables are looked up by name whatever
    // order the server lists them in.
    const auto rows = rowsByName(*rs, "table_name");
    EXPECT_EQ(rows.at("Customers").at("TABLE_TYPE"), "TABLE");
    EXPECT_EQ(rows.at("Numbers").at("TABLE_TYPE"), "TABLE");
    EXPECT_EQ(rows.at("BigNumbers").at("TABLE_TYPE"), "VIEW");
    EXPECT_EQ(rows.at("sysrowsets").at("TABLE_TYPE"), "SYSTEM TABLE");
    EXPECT_EQ(rows.at("Customers").at("TABLE_SCHEMA"), "dbo");
}

TEST(SqlServerSchema, ColumnsCarryOleDbTypesFlagsDefaultsAndDescriptions)
{
    TdsTestServer server;
    Connection cn;
    cn.Open(server.connectionString());
    // Restricted to the Customers table by the third restriction.
    auto rs = cn.OpenSchema(adSchemaColumns, {QString(), QString(), "Customers"});
    const auto rows = rowsByName(*rs, "COLUMN_NAME");
    struct Case {
        const char* column;
        const char* dataType;
        const char* flags;
        const char* maxLength;
        const char* precision;
        const char* nullable;
    };
    // Every value is compared as text, and an empty string means the rowset leaves that value
    // empty for the column.
    const Case cases[] = {
        {"id", "3", "16", "", "10", "False"},          // identity: fixed length, not written
        {"name", "130", "8", "40", "", "False"},       // nvarchar(40) NOT NULL
        {"city", "129", "104", "30", "", "True"},      // varchar(30)
        {"notes", "130", "232", "1073741823", "", "True"},  // ntext: long
        {"memo", "129", "232", "2147483647", "", "True"},
        {"photo", "128", "232", "2147483647", "", "True"},  // image
        {"code", "128", "104", "16", "", "True"},      // varbinary(16)
        {"born", "135", "120", "", "", "True"},
        {"points", "20", "120", "", "19", "True"},
        {"rank", "2", "120", "", "5", "True"},
        {"age", "17", "120", "", "3", "True"},
        {"active", "11", "120", "", "", "True"},
        {"price", "131", "120", "", "10", "True"},
        {"balance", "6", "120", "", "19", "True"},
        {"ratio", "5", "120", "", "15", "True"},
        {"score", "4", "120", "", "7", "True"},
        {"guid", "72", "120", "", "", "True"},
    };
    for (const Case& c : cases) {
        const auto& row = rows.at(c.column);
        EXPECT_EQ(row.at("DATA_TYPE"), c.dataType) << c.column;
        EXPECT_EQ(row.at("COLUMN_FLAGS"), c.flags) << c.column;
        EXPECT_EQ(row.at("CHARACTER_MAXIMUM_LENGTH"), c.maxLength) << c.column;
        EXPECT_EQ(row.at("NUMERIC_PRECISION"), c.precision) << c.column;
        EXPECT_EQ(row.at("IS_NULLABLE"), c.nullable) << c.column;
    }
    EXPECT_EQ(rows.at("price").at("NUMERIC_SCALE"), "2");
    EXPECT_EQ(rows.at("city").at("COLUMN_DEFAULT"), "('Paris')");
    EXPECT_EQ(rows.at("city").at("COLUMN_HASDEFAULT"), "True");
    EXPECT_EQ(rows.at("points").at("COLUMN_HASDEFAULT"), "False");
    EXPECT_EQ(rows.at("name").at("DESCRIPTION"), QString::fromUtf8("客户名称"));
    EXPECT_EQ(rows.at("city").at("ORDINAL_POSITION"), "3");
    // Here an unknown table also gives zero records instead of an error.
    EXPECT_EQ(cn.OpenSchema(adSchemaColumns, {QString(), QString(), "NoSuchTable"})->RecordCount(), 0);
}

TEST(SqlServerDesign, TheDefaultChangeReplacesTheConstraintInOneTransaction)
{
    TdsTestServer server;
    Connection cn;
    cn.Open(server.connectionString());
    // Reopens the columns rowset on each call, so each check sees the default as the server now
    // stores it.
    const auto defaultOf = [&](const char* column) {
        auto rs = cn.OpenSchema(adSchemaColumns, {QString(), QString(), "Customers"});
        return rowsByName(*rs, "COLUMN_NAME").at(column).at("COLUMN_DEFAULT");
    };
    // As the design view writes it: names in brackets, the expression as typed.
    cn.Execute("ALTER TABLE [Customers] ALTER [visits] SET DEFAULT 5");
    // The server stores default expressions wrapped in parentheses.
    EXPECT_EQ(defaultOf("visits"), "(5)");
    // A column without a default gets one from the same statement form.
    cn.Execute("ALTER TABLE [Customers] ALTER [points] SET DEFAULT 7");  // had none
    EXPECT_EQ(defaultOf("points"), "(7)");
    // Lower-case keywords, unbracketed names and the ALTER COLUMN form are all accepted.
    cn.Execute("alter table Customers alter column city set default 'Rome'");
    EXPECT_EQ(defaultOf("city"), "('Rome')");
    // A refused expression leaves the old default in place.
    EXPECT_THROW(cn.Execute("ALTER TABLE [Customers] ALTER [visits] SET DEFAULT nosuchfunction("), DbError);
    // The refused expression left the old default, so the old constraint is only gone when the new
    // one is in place.
    EXPECT_EQ(defaultOf("visits"), "(5)");
    // No expression takes the default away.
    cn.Execute("ALTER TABLE [Customers] ALTER [visits] SET DEFAULT ");
    // Its default is now reported as empty text.
    EXPECT_EQ(defaultOf("visits"), "");
    // Counts the statements the server received containing this text, and expects exactly one
    // across all the changes above.
    EXPECT_EQ(server.statementsContaining("DROP CONSTRAINT [DF_Customers_visits]"), 1);
}

TEST(SqlServerDesign, DropTableRemovesTheTableFromTheList)
{
    TdsTestServer server;
    Connection cn;
    cn.Open(server.connectionString());
    cn.Execute("DROP TABLE [Notes]");
    auto rs = cn.OpenSchema(adSchemaTables);
    EXPECT_EQ(rowsByName(*rs, "table_name").count("Notes"), 0u);
    // The table is already gone, so a second drop is refused.
    EXPECT_THROW(cn.Execute("DROP TABLE [Notes]"), DbError);
}

TEST(SqlServerConnection, ALostConnectionFailsEveryLaterCallWithoutEndingTheProgram)
{
    // Held through a pointer so that kill() can end the server while the connection still refers
    // to it.
    auto server = std::make_unique<TdsTestServer>();
    Connection cn;
    cn.Open(server->connectionString());
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("Numbers", cn);
    server->kill();
    rs.setPageSize(40);
    // Setting the page size and the page raise no error even though the server is gone.
    rs.setAbsolutePage(2);
    try {
        rs.field(0).Value();  // page 2 is read from the server
        ADD_FAILURE() << "read from a server that is gone";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("connection to SQL Server has been lost"), std::string::npos) << e.what();
    }
    // The failure persists: later reads, statements and schema calls all throw DbError, and Close
    // still leaves the connection closed.
    EXPECT_THROW(rs.field(0).Value(), DbError);
    EXPECT_THROW(cn.Execute("select 1"), DbError);
    EXPECT_THROW(cn.OpenSchema(adSchemaTables), DbError);
    cn.Close();
    EXPECT_EQ(cn.State(), adStateClosed);
}
