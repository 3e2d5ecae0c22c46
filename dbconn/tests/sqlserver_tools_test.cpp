// What the open dialog and dbtool do with a SQL Server: the instance's database
// listing, and dbtool's commands on a SQL Server connection string.
#include "tds_test_server.h"

#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/recordset.h"

#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace morvik;
using morvik::testing::TdsTestServer;

namespace {

// exitCode stays -1 when the tool could not be started or did not exit normally.
struct ToolRun {
    int exitCode = -1;
    QStringList lines;  // standard output and standard error
};

// Builds one shell command line. Each argument is wrapped in single quotes, and a quote inside it
// becomes '\'', so the shell passes the text unchanged.
ToolRun dbtool(const QStringList& arguments)
{
    QString command = QStringLiteral(MORVIK_DBTOOL);
    for (QString argument : arguments)
        command += " '" + argument.replace("'", "'\\''") + "'";
    // Standard error is merged into the pipe so error messages are read as lines too.
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = popen(command.toUtf8().constData(), "r");
    if (!pipe)
        return run;
    char line[4096];
    // A line longer than the 4096-byte buffer would arrive as several entries.
    while (fgets(line, sizeof line, pipe))
        run.lines << QString::fromUtf8(line).trimmed();
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(SqlServerListing, TheInstancesUserDatabasesAreListedFromMaster)
{
    TdsTestServer server;
    Connection cn;
    cn.Open(server.connectionString("master"));
    Recordset rs;
    // The first four database ids are the instance's system databases, so only user databases such
    // as sales are left.
    rs.Open("select name from sysdatabases where dbid > 4 order by name", cn, adOpenKeyset, adLockReadOnly);
    QStringList names;
    for (; !rs.Eof(); rs.MoveNext())
        names << rs.field(0).text();
    EXPECT_EQ(names, QStringList{"sales"});
}

TEST(SqlServerTool, DbtoolWorksOnASqlServerConnectionString)
{
    TdsTestServer server;
    const QString conn = server.connectionString();

    const ToolRun tables = dbtool({"tables", conn});
    EXPECT_EQ(tables.exitCode, 0);
    EXPECT_TRUE(tables.lines.join('\n').contains("Numbers"));

    const ToolRun page = dbtool({"page", conn, "Numbers", "3"});
    EXPECT_EQ(page.exitCode, 0);
    // One summary line plus the 20 records of page 3 (81 to 100).
    ASSERT_EQ(page.lines.size(), 21);
    EXPECT_EQ(page.lines[0], R"({"pages":3,"records":100})");
    EXPECT_EQ(page.lines[1], R"({"cells":["81","n81"],"position":81})");

    EXPECT_EQ(dbtool({"set", conn, "Numbers", "1", "label", "一"}).exitCode, 0);
    EXPECT_EQ(dbtool({"exec", conn, "delete from Numbers where n > 90"}).lines,
              QStringList{R"({"affected":10})"});
    // Record 1's changed label must be there, and the deleted records 91 to 100 must not affect
    // the check.
    const ToolRun check = dbtool({"page", conn, "Numbers", "1", "--filter", "n < 2"});
    EXPECT_EQ(check.lines, QStringList({R"({"pages":1,"records":1})", R"({"cells":["1","一"],"position":1})"}));

    const ToolRun refused = dbtool({"tables", server.connectionString("sales", "wrong")});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.lines.join('\n').contains("Login failed"));
    // The password must not be echoed in the error output.
    EXPECT_FALSE(refused.lines.join('\n').contains("wrong"));
}
