// Saving a cell, adding and deleting records through a Recordset over a copy
// of an Access file; the independent reader (mdb-json) then shows exactly
// the records the result set was left with.
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"

#include <QStringList>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace morvik;

namespace {

std::filesystem::path copyOfFixture(const char* name)
{
    auto folder = std::filesystem::temp_directory_path() / ("morvik-record-writing-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto target = folder / name;
    std::filesystem::copy_file(std::filesystem::path(MORVIK_FIXTURES_DIR) / name, target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return target;
}

QStringList mdbJson(const std::filesystem::path& file, const char* table)
{
    QStringList lines;
    const std::string command = "mdb-json '" + file.string() + "' '" + table + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return lines;
    char line[4096];
    while (fgets(line, sizeof line, pipe))
        lines << QString::fromUtf8(line).trimmed();
    pclose(pipe);
    lines.removeAll(QString());
    return lines;
}

QString jetString(const std::filesystem::path& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QString::fromStdString(path.string());
}

TEST(RecordWriting, ACellIsSavedARecordAddedAndOneDeleted)
{
    const auto file = copyOfFixture("delTestV2000.mdb");
    ASSERT_EQ(mdbJson(file, "Table"), QStringList({R"({"a":"z","b":"y"})", R"({"a":"v","b":"u"})"}));
    {
        Connection cn;
        cn.Open(jetString(file));
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("Table", cn, adOpenKeyset, adLockOptimistic);
        rs.MoveFirst();
        rs.field("b").setValue(QString("saved"));
        rs.Update();
        rs.AddNew();
        rs.field("a").setValue(QString("added"));
        rs.Update();
        EXPECT_EQ(rs.field("a").text(), "added");
        EXPECT_EQ(rs.RecordCount(), 3);
        rs.MoveFirst();
        rs.MoveNext();
        rs.Delete();
        EXPECT_EQ(rs.RecordCount(), 2);
        rs.MoveFirst();
        EXPECT_EQ(rs.field("b").text(), "saved");
        // A value the column cannot take is refused by the engine, naming the column.
        rs.field("a").setValue(QString(60, QChar('x')));
        try {
            rs.Update();
            ADD_FAILURE() << "a text longer than its column was saved";
        } catch (const DbError& error) {
            EXPECT_NE(std::string(error.what()).find("column a"), std::string::npos) << error.what();
        }
        rs.CancelUpdate();
        rs.Close();
        cn.Close();
    }
    EXPECT_EQ(mdbJson(file, "Table"), QStringList({R"({"a":"z","b":"saved"})", R"({"a":"added"})"}));
    std::filesystem::remove_all(file.parent_path());
}

TEST(RecordWriting, ASecondConnectionReadsWhileTheFirstWrites)
{
    const auto file = copyOfFixture("delTestV2000.mdb");
    Connection writer;
    writer.Open(jetString(file));
    Connection reader;
    reader.Open(jetString(file));  // the file is in use: this one only reads
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("Table", reader, adOpenKeyset, adLockOptimistic);
    try {
        rs.AddNew();
        ADD_FAILURE() << "the second connection could write";
    } catch (const DbError&) {
    }
    EXPECT_EQ(rs.RecordCount(), 2);
    rs.Close();
    reader.Close();
    writer.Close();
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
