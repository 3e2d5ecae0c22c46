// New empty databases made by the engine: what they hold is what the Jet
// provider put in the empty database it made (adox_jet4.mdb), or Access in
// its empty .accdb of the same version (accdb/empty2007.accdb ...), read at
// test time through our reader and through mdbtools; tables and rows written
// to them afterwards; targets and versions that are refused and leave nothing
// behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <regex>
#include <unistd.h>

#include "command_output.h"
#include "jet/schema/create_database.h"
#include "jet/catalog/catalog.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "fixtures.h"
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

struct AceVersion {
    const char* option;  // jettool create --version=
    const FileFormat* format;
    const char* accessFile;  // the empty database Access of that version made
};

const AceVersion kAceVersions[] = {
    {"2007", &kAce2007Format, "accdb/empty2007.accdb"},
    {"2010", &kAce2010Format, "accdb/empty2010.accdb"},
    {"2016", &kAce2016Format, "accdb/empty2016.accdb"},
};

// Access names a complex column's flat table, and an index of MSysResources,
// after a GUID that differs in every file.
std::string withoutGuids(const std::string& text)
{
    static const std::regex guid("[0-9A-F]{32}");
    return std::regex_replace(text, guid, "<GUID>");
}

std::vector<std::string> systemTableNames(const std::filesystem::path& file)
{
    std::vector<std::string> names;
    std::istringstream listing(output("mdb-tables -S -1 " + quoted(file)));
    for (std::string name; std::getline(listing, name);)
        names.push_back(name);
    return names;
}

// A table definition as Access's and ours should agree on: no pages, page
// maps, counters or unused bytes. Deliberate differences: a new file of
// Access 2010 on takes General - Legacy while the engine cannot write the
// keys of the newer General (create_database.h), so the version of the sort
// order is left out there; the locale of columns whose sort order nothing
// reads (every column but text) is left out too, as Access writes none on a
// flat table's two key columns.
TableDefinition comparable(TableDefinition definition, bool withSortOrderVersion)
{
    definition = withoutUnusedBytes(std::move(definition));
    definition.page = 0;
    definition.pages.clear();
    definition.rowCount = 0;
    definition.nextAutoNumber = 0;
    definition.ownedPages = definition.freeSpacePages = RowId{};
    definition.longValueMaps.clear();
    for (ColumnDefinition& column : definition.columns) {
        if (!isTextualType(column.type) && column.typeCode == uint8_t(column.type))
            column.sortOrder = column.sortOrderVersion = 0;
        else if (!withSortOrderVersion && column.typeCode == uint8_t(column.type))
            column.sortOrderVersion = 0;
    }
    for (IndexDefinition& index : definition.indexes)
        index.name = withoutGuids(index.name);
    for (RealIndex& real : definition.realIndexes) {
        real.ownedPagesPointer = 0;
        real.rootPage = 0;
        real.rowCount = 0;
    }
    return definition;
}

// The catalog's Flags of each system table, by name without its GUID.
std::map<std::string, uint32_t> catalogFlags(Database& database)
{
    std::map<std::string, uint32_t> flags;
    for (const CatalogObject& object : database.catalog().objects())
        if (object.isLocalTable())
            flags[withoutGuids(object.name)] = object.flags;
    return flags;
}

// One property of the database object as mdb-prop prints it ("\tBuild: 1150").
std::string databaseProperty(const std::filesystem::path& file, const std::string& name)
{
    std::istringstream printed(output("mdb-prop " + quoted(file) + " MSysDb"));
    for (std::string line; std::getline(printed, line);)
        if (line.starts_with("\t" + name + ":"))
            return line;
    return "(none)";
}

// MSysComplexColumns, with the catalog ids it holds replaced by the names of
// the tables they stand for.
std::vector<std::string> complexColumns(const std::filesystem::path& file)
{
    auto database = Database::open(file);
    auto nameOf = [&](const Value& id) {
        for (const CatalogObject& object : database->catalog().objects())
            if (Value(object.id) == id)
                return withoutGuids(object.name);
        return std::string("?");
    };
    std::vector<std::string> rows;
    for (const auto& row : readRows(file, "MSysComplexColumns")) {
        const TableDefinition& definition = database->table("MSysComplexColumns").definition();
        std::string text;
        for (size_t i = 0; i < row.values.size(); ++i) {
            const std::string& column = definition.columns[i].name;
            text += column + "=" +
                    (column.ends_with("ID") && column != "ComplexID" ? nameOf(row.values[i])
                                                                      : row.values[i].toText()) +
                    " ";
        }
        rows.push_back(text);
    }
    return rows;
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

TEST(CreateDatabaseTest, AccdbHoldsWhatAccessPutsInAnEmptyDatabaseOfItsVersion)
{
    MORVIK_NEEDS_FIXTURES();
    NewFolder folder;
    for (const AceVersion& version : kAceVersions) {
        SCOPED_TRACE(version.option);
        const auto file = folder.path() / ("新数据库" + std::string(version.option) + ".accdb");
        const auto access = testing::fixture(version.accessFile);
        ASSERT_EQ(output(std::string(JETTOOL_PATH) + " create --format=accdb --version=" + version.option + " " +
                         quoted(file)),
                  file.string() + "\n");
        checkFile(file);

        // mdbtools names the version as Access's file and lists the same
        // system tables in the same order, with the same columns.
        EXPECT_EQ(output("mdb-ver " + quoted(file)), output("mdb-ver " + quoted(access)));
        const std::vector<std::string> tables = systemTableNames(file);
        std::vector<std::string> expected;
        for (const std::string& name : systemTableNames(access))
            expected.push_back(withoutGuids(name));
        std::vector<std::string> ours;
        for (const std::string& name : tables)
            ours.push_back(withoutGuids(name));
        EXPECT_EQ(ours, expected);
        for (size_t i = 0; i < tables.size() && i < expected.size(); ++i) {
            const std::string theirName = systemTableNames(access)[i];
            EXPECT_EQ(withoutGuids(output("mdb-schema --no-not-null -T '" + tables[i] + "' " + quoted(file))),
                      withoutGuids(output("mdb-schema --no-not-null -T '" + theirName + "' " + quoted(access))))
                << tables[i];
        }

        // Our reader: the same header settings, definitions, and catalog
        // flags (what marks a table hidden or Access's own).
        auto ours_ = Database::open(file);
        auto theirs = Database::open(access);
        EXPECT_EQ(&ours_->format(), version.format);
        EXPECT_EQ(ours_->header().codePage, theirs->header().codePage);
        EXPECT_EQ(ours_->header().sortOrder, theirs->header().sortOrder);
        const SortOrder written = newDatabaseSortOrder(*version.format);
        EXPECT_EQ(ours_->header().sortOrderVersion >> 8, written.version);
        const bool sameSortOrder = written.version == version.format->defaultSortOrder.version;
        for (size_t i = 0; i < tables.size() && i < expected.size(); ++i) {
            SCOPED_TRACE(tables[i]);
            EXPECT_EQ(comparable(ours_->table(tables[i]).definition(), sameSortOrder),
                      comparable(theirs->table(systemTableNames(access)[i]).definition(), sameSortOrder));
        }
        EXPECT_EQ(catalogFlags(*ours_), catalogFlags(*theirs));
        EXPECT_EQ(complexColumns(file), complexColumns(access));
        // Which Access made the file, as Access stamps it (of its other
        // database properties, Access adds its own when it opens the file).
        for (const char* property : {"AccessVersion", "Build", "ProjVer"})
            EXPECT_EQ(databaseProperty(file, property), databaseProperty(access, property)) << property;
        EXPECT_LT(std::abs(ours_->header().creationDate - currentJetTime()), 1.0 / 24) << "created now";
    }
    // mdbtools reads every system table as our reader does.
    std::string command = std::string(PYTHON3_PATH) + " " + COMPARE_WITH_MDBTOOLS + " " + JETTOOL_PATH + " " +
                          quoted(folder.path());
    EXPECT_EQ(std::system(("ASAN_OPTIONS=detect_leaks=0 " + command + " >/dev/null 2>&1").c_str()), 0)
        << "mdbtools reads the files differently; run: " << command;
}

TEST(CreateDatabaseTest, AccdbTakesTablesRowsAndEditsAfterwards)
{
    NewFolder folder;
    for (const AceVersion& version : kAceVersions) {
        SCOPED_TRACE(version.option);
        const auto file = folder.path() / ("orders" + std::string(version.option) + ".accdb");
        createDatabase(file, *version.format);
        {
            auto editor = DatabaseEditor::open(file);
            editor->createTable("客户", {{"编号", ColumnType::Long, 0, true},
                                         {"名称", ColumnType::Text, 40},
                                         {"Notes", ColumnType::Memo},
                                         {"When", ColumnType::DateTime}},
                                {{"PrimaryKey", {"编号"}, true}, {"名称", {"名称"}}});
            std::vector<RowId> ids;
            for (int i = 0; i < 60; ++i)
                ids.push_back(editor->insert("客户", {{"名称", std::string("客户 ") + std::to_string(i)},
                                                      {"Notes", std::string(size_t(i % 2 ? 2000 : 5), 'n')},
                                                      {"When", DateTime{45000.0 + i}}}));
            editor->remove("客户", ids[3]);
            editor->update("客户", ids[7], {{"名称", std::string("改名")}});
        }
        checkFile(file);
        auto rows = readRows(file, "客户");
        ASSERT_EQ(rows.size(), 59u);
        EXPECT_EQ(rows[6].values[1], Value(std::string("改名")));
        EXPECT_EQ(&Database::open(file)->format(), version.format) << "still the version it was made as";
        const std::string exported = output("mdb-json " + quoted(file) + " 客户");
        EXPECT_NE(exported.find("改名"), std::string::npos);
        EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 59);
        EXPECT_NE(output("mdb-tables -1 " + quoted(file)).find("客户"), std::string::npos);
    }
    std::string command = std::string(PYTHON3_PATH) + " " + COMPARE_WITH_MDBTOOLS + " " + JETTOOL_PATH + " " +
                          quoted(folder.path());
    EXPECT_EQ(std::system(("ASAN_OPTIONS=detect_leaks=0 " + command + " >/dev/null 2>&1").c_str()), 0)
        << "mdbtools reads the files differently; run: " << command;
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
    for (const FileFormat* format : {&kJet4Format, &kAce2016Format}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format->name) + ": " + c.what);
            try {
                createDatabase(c.target, *format);
                ADD_FAILURE() << "no error";
            } catch (const Error& error) {
                EXPECT_EQ(error.kind(), ErrorKind::Io) << error.what();
            }
            EXPECT_EQ(folder.fileCount(), 1u) << "a file was left behind";
            EXPECT_EQ(testing::fileBytes(existing), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
        }
    }
    EXPECT_FALSE(std::filesystem::exists("/proc/morvik-new.mdb"));
}

TEST(CreateDatabaseTest, UnknownFormatsAndVersionsAreRefusedByName)
{
    NewFolder folder;
    const struct {
        std::string options;
        std::string message;
    } cases[] = {
        {"--format=xlsx", "unknown format \"xlsx\" (mdb or accdb)"},
        {"--format=accdb --version=2013", "unknown Access version \"2013\" (2007, 2010 or 2016)"},
        {"--format=accdb --version=", "unknown Access version \"\" (2007, 2010 or 2016)"},
        {"--format=mdb --version=2016", "--version=2016 applies to --format=accdb; an .mdb is always Jet 4"},
        {"--password=x", "unknown option --password=x (create takes --format and --version)"},
    };
    const auto file = folder.path() / "new.accdb";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        int status = 0;
        const std::string printed = testing::commandOutput(
            std::string(JETTOOL_PATH) + " create " + c.options + " " + quoted(file) + " 2>&1", &status);
        EXPECT_NE(status, 0);
        EXPECT_EQ(printed, "jettool: " + file.string() + ": " + c.message + "\n");
        EXPECT_EQ(folder.fileCount(), 0u) << "a file was left behind";
    }
    // Formats the engine reads but does not make.
    for (const FileFormat* format : {&kJet3Format, &kAce2019Format}) {
        try {
            createDatabase(folder.path() / "other.accdb", *format);
            ADD_FAILURE() << "no error for " << format->name;
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Unsupported);
            EXPECT_EQ(std::string(error.what()),
                      "new databases are made as Access 2000-2003 (Jet 4), Access 2007 (ACE), Access 2010 (ACE), "
                      "Access 2016 (ACE), not as " +
                          std::string(format->name));
        }
        EXPECT_EQ(folder.fileCount(), 0u) << "a file was left behind";
    }

    // Without --format the name says which; the option may come after the file.
    const auto byName = folder.path() / "by-name.accdb";
    ASSERT_EQ(output(std::string(JETTOOL_PATH) + " create " + quoted(byName) + " --version=2010"),
              byName.string() + "\n");
    EXPECT_EQ(&Database::open(byName)->format(), &kAce2010Format);
    const auto defaultVersion = folder.path() / "default.accdb";
    output(std::string(JETTOOL_PATH) + " create --format=accdb " + quoted(defaultVersion));
    EXPECT_EQ(&Database::open(defaultVersion)->format(), &kAce2016Format);
    const auto plain = folder.path() / "plain.mdb";
    output(std::string(JETTOOL_PATH) + " create " + quoted(plain));
    EXPECT_EQ(&Database::open(plain)->format(), &kJet4Format);
}

}  // namespace
}  // namespace morvik::jet
