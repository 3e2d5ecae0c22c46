// New empty databases made by the engine: what they hold is what the Jet
// provider put in the empty database it made (adox_jet4.mdb), read at test
// time through our reader and through mdbtools; tables and rows written to
// them afterwards; targets that are refused and leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "command_output.h"
#include "jet/schema/create_database.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::checkFile;
using testing::readRows;

const char* const kSystemTables[] = {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"};

// A fresh folder of its own for each test, removed afterwards.
class NewFolder {
public:
    NewFolder()
    {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("morvik-newdb-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~NewFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }
    size_t fileCount() const { return size_t(std::distance(std::filesystem::directory_iterator(path_), {})); }

private:
    std::filesystem::path path_;
};

// Standard output only: mdbtools reports what it skips on standard error, in
// an order that varies.
std::string output(const std::string& command)
{
    return testing::commandOutput(command + " 2>/dev/null");
}

std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// The dates of catalog rows differ by nature; everything else must not.
std::string withoutDates(const std::string& rows)
{
    static const std::regex dates(R"re("Date(Create|Update)":"[^"]*")re");
    return std::regex_replace(rows, dates, "\"Date$1\":-");
}

// Our reader's and mdbtools' view of a database's system objects, as text.
std::string systemObjectsSeenBy(const std::string& reader, const std::filesystem::path& file)
{
    const std::string jettool = JETTOOL_PATH;
    std::string seen;
    if (reader == "jettool") {
        seen += output(jettool + " tables " + quoted(file));
        for (const char* table : kSystemTables)
            for (const char* command : {"schema", "indexes", "props", "dump"})
                seen += output(jettool + " " + command + " " + quoted(file) + " " + table);
        for (const char* object : {"MSysDb", "Tables", "Databases", "Relationships"})
            seen += output(jettool + " props " + quoted(file) + " " + object);
    } else {
        seen += output("mdb-tables -S -1 " + quoted(file));
        for (const char* table : kSystemTables) {
            seen += output("mdb-schema --no-not-null -T " + std::string(table) + " " + quoted(file));
            seen += output("mdb-json " + quoted(file) + " " + table);
            seen += output("mdb-prop " + quoted(file) + " " + table);
        }
        seen += output("mdb-prop " + quoted(file) + " MSysDb");
    }
    return withoutDates(seen);
}

// A table definition as it bears on reading and writing: Jet leaves
// uninitialised bytes where a variable-length column's fixed offset would be.
TableDefinition withoutUnusedBytes(TableDefinition definition)
{
    for (ColumnDefinition& column : definition.columns)
        if (!column.isFixedLength())
            column.fixedOffset = 0;
    return definition;
}

TEST(CreateDatabaseTest, HoldsWhatTheJetProviderPutsInAnEmptyDatabase)
{
    MORVIK_NEEDS_FIXTURES();
    NewFolder folder;
    const auto file = folder.path() / "新数据库.mdb";
    const auto provider = testing::fixture("adox_jet4.mdb");
    ASSERT_EQ(output(std::string(JETTOOL_PATH) + " create " + quoted(file)), file.string() + "\n");
    checkFile(file);

    for (const char* reader : {"jettool", "mdbtools"}) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(systemObjectsSeenBy(reader, file), systemObjectsSeenBy(reader, provider));
    }

    // The same pages in the same places: definitions, page maps, index roots
    // and data pages where Jet puts them.
    auto ours = Database::open(file);
    auto theirs = Database::open(provider);
    EXPECT_EQ(std::filesystem::file_size(file), std::filesystem::file_size(provider));
    for (const char* table : kSystemTables) {
        SCOPED_TRACE(table);
        EXPECT_EQ(withoutUnusedBytes(ours->table(table).definition()),
                  withoutUnusedBytes(theirs->table(table).definition()));
    }
    const DatabaseHeader& header = ours->header();
    EXPECT_EQ(header.codePage, theirs->header().codePage);
    EXPECT_EQ(header.sortOrder, theirs->header().sortOrder);
    EXPECT_EQ(header.sortOrderVersion, theirs->header().sortOrderVersion);
    EXPECT_LT(std::abs(header.creationDate - currentJetTime()), 1.0 / 24) << "created now";
}

TEST(CreateDatabaseTest, TablesOfEveryColumnTypeAndTheirRows)
{
    NewFolder folder;
    const auto file = folder.path() / "orders.mdb";
    createDatabase(file);
    {
        auto editor = DatabaseEditor::open(file);
        editor->createTable("订单",
                            {{"编号", ColumnType::Long, 0, true},
                             {"Flag", ColumnType::Boolean},
                             {"Small", ColumnType::Byte},
                             {"Int", ColumnType::Integer},
                             {"Money", ColumnType::Currency},
                             {"Ratio", ColumnType::Single},
                             {"Amount", ColumnType::Double},
                             {"When", ColumnType::DateTime},
                             {"名称", ColumnType::Text, 40},
                             {"Notes", ColumnType::Memo},
                             {"Raw", ColumnType::Binary, 16},
                             {"Blob", ColumnType::Ole},
                             {"Code", ColumnType::Guid},
                             {"Price", ColumnType::Numeric, 0, false, 18, 4}},
                            {{"PrimaryKey", {"编号"}, true}, {"名称", {"名称", "When"}, false, true}});
        editor->createTable("Second", {{"Key", ColumnType::Text, 10}}, {{"Key", {"Key"}, false, true, false, true}});
        std::vector<RowId> ids;
        for (int i = 0; i < 200; ++i)
            ids.push_back(editor->insert("订单", {{"名称", std::string("客户 ") + std::to_string(i)},
                                                  {"Flag", i % 2 == 0},
                                                  {"Small", uint8_t(i)},
                                                  {"Int", int16_t(-i)},
                                                  {"Money", Currency{i * 12345}},
                                                  {"Ratio", float(i) / 4},
                                                  {"Amount", i * 1.5},
                                                  {"When", DateTime{45000.0 + i}},
                                                  {"Notes", std::string(size_t(i % 3 == 0 ? 3000 : 10), 'n')},
                                                  {"Raw", Bytes(16, uint8_t(i))},
                                                  {"Blob", Bytes(size_t(i * 40), 0xab)},
                                                  {"Code", Guid{}},
                                                  {"Price", Decimal{uint64_t(i) * 10001, 4, false}}}));
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i % 4 == 0)
                editor->remove("订单", ids[i]);
            else if (i % 5 == 0)
                editor->update("订单", ids[i], {{"名称", std::string("改名 ") + std::to_string(i)}, {"Notes", Null{}}});
        }
        editor->insert("Second", {{"Key", std::string("a")}});
        EXPECT_THROW(editor->insert("Second", {{"Key", std::string("A")}}), Error) << "the unique index";
    }
    checkFile(file);
    auto rows = readRows(file, "订单");
    ASSERT_EQ(rows.size(), 150u);
    EXPECT_EQ(rows[0].values[0], Value(int32_t(2)));
    EXPECT_EQ(rows[3].values[8], Value(std::string("改名 5")));
    EXPECT_EQ(readRows(file, "Second").size(), 1u);
    auto db = Database::open(file);
    EXPECT_EQ(db->catalog().findTable("订单")->id, int32_t(db->table("订单").definition().page));

    // mdbtools reads every table, system tables included, as our reader does.
    std::string command = std::string(PYTHON3_PATH) + " " + COMPARE_WITH_MDBTOOLS + " " + JETTOOL_PATH + " " +
                          quoted(folder.path());
    EXPECT_EQ(std::system(("ASAN_OPTIONS=detect_leaks=0 " + command + " >/dev/null 2>&1").c_str()), 0)
        << "mdbtools reads the file differently; run: " << command;
    EXPECT_NE(output("mdb-json " + quoted(file) + " 订单").find("改名 5"), std::string::npos);
}

TEST(CreateDatabaseTest, RefusedTargetsLeaveNothingBehind)
{
    NewFolder folder;
    const auto existing = folder.path() / "existing.mdb";
    std::ofstream(existing) << "keep me";
    const struct {
        const char* what;
        std::filesystem::path target;
    } cases[] = {
        {"the target exists", existing},
        {"the folder is missing", folder.path() / "missing" / "new.mdb"},
        {"the folder is a file", existing / "new.mdb"},
        {"the folder takes no new files (whoever asks)", "/proc/morvik-new.mdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            createDatabase(c.target);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Io) << error.what();
        }
        EXPECT_EQ(folder.fileCount(), 1u) << "a file was left behind";
        EXPECT_EQ(testing::fileBytes(existing), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    }
    EXPECT_FALSE(std::filesystem::exists("/proc/morvik-new.mdb"));
}

}  // namespace
}  // namespace morvik::jet
