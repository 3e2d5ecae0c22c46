// The structure check: every fixture passes, and copies damaged in one
// structure each fail with a reason naming it. The damage is made in memory
// from fixture bytes, located through the reader itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "jet/rows/column_type.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/rows/row_layout.h"
#include "jet/structure_check.h"
#include "needs_fixtures.h"

namespace {

using namespace morvik::jet;
using morvik::jet::testing::fixture;
using morvik::jet::testing::fixtureBytes;
using morvik::jet::testing::accdbFixtureNames;

using Bytes8 = std::vector<uint8_t>;

// Every file offset in this file is page number times this size; for example, page 24 starts at
// byte 98304, and the row count that the damages change sits 16 bytes further on, at 98320.
constexpr size_t kPageSize = 4096;

// Reads four bytes with the lowest first; for example, bytes 01 02 00 00 give 0x0201, which is
// 513.
uint32_t getU32(const Bytes8& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Writes the value lowest byte first, so getU32 at the same offset returns it.
void putU32(Bytes8& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// Where in the file the bytes of a (not moved) row start.
size_t fileOffsetOfRow(Database& db, RowId id)
{
    // readRawRow fills holder with the page the row lies on, and the row's bytes point into that
    // page's data.
    PagePtr holder;
    auto row = readRawRow(db.channel(), id, holder);
    // The row's distance from the start of its page is added to where the page begins; for
    // example, a row 100 bytes into page 3 lies at 3 * 4096 + 100 = 12388.
    return size_t(id.page) * kPageSize + size_t(row.data() - holder->data());
}

// Marks page in the inline usage map stored in row mapRow.
void addToInlineMap(Database& db, Bytes8& bytes, RowId mapRow, PageNumber page)
{
    size_t map = fileOffsetOfRow(db, mapRow);
    // A map whose first byte is not 0 is some other kind of map, and this helper cannot edit it.
    ASSERT_EQ(bytes[map], 0) << "not an inline map";
    // Bytes 1 to 4 of the map hold the page that its first bit stands for.
    uint32_t start = getU32(bytes, map + 1);
    ASSERT_GE(page, start);
    // The bitmap begins at byte 5, with one bit per page counted from start; for example, start 0
    // and page 10 set bit 2 (mask 0x04) of byte map + 6. Pages below start fail the assertion
    // above instead of wrapping around.
    bytes.at(map + 5 + (page - start) / 8) |= uint8_t(1u << ((page - start) % 8));
}

PageNumber firstDataPage(Database& db, const std::string& table)
{
    // This is the first page in the table's owned-pages list; at() throws if the table owns no
    // page.
    return db.table(table).ownedPages().pages().at(0);
}

// The first long value of a table stored as a chain of rows: where its field
// lies in the file and the row of its first link.
struct ChainedValue {
    // This is the absolute file offset of the row's long-value field, where its header begins.
    size_t fieldOffset = 0;
    // This is the row holding the first piece of the chain, taken from the header's row pointer.
    RowId firstLink;
};

// Rows are scanned in rowIds order and columns in definition order, and the first long value
// stored as a row chain is returned. Values stored inline or in a single row are passed over.
ChainedValue findChainedValue(Database& db, const std::string& tableName)
{
    Table table = db.table(tableName);
    for (RowId id : table.rowIds()) {
        PagePtr holder;
        auto rowBytes = readRawRow(db.channel(), id, holder);
        RowLayout layout(rowBytes, table.definition());
        for (const auto& column : table.columns()) {
            if (!isLongValueType(column.type))
                continue;
            auto field = layout.fieldBytes(column);
            // An absent field, such as a null value, has no header to read and is skipped.
            if (!field || readLongValueHeader(*field).storage != LongValueStorage::RowChain)
                continue;
            // The offset is worked out the same way as in fileOffsetOfRow, but for the field
            // rather than the row.
            size_t offset = size_t(id.page) * kPageSize + size_t(field->data() - holder->data());
            return {offset, rowIdFromPointer(readLongValueHeader(*field).firstRowPointer)};
        }
    }
    // This is reached only when no row of the table holds a chained value.
    throw std::runtime_error("no chained long value in " + tableName);
}

// The bytes are taken by value, so each caller's buffer is opened as a separate database. Only
// Error is caught, so any other exception escapes the test.
std::string failureOf(Bytes8 bytes)
{
    try {
        auto db = Database::openBytes(std::move(bytes));
        checkStructure(*db);
    } catch (const Error& error) {
        return error.what();
    }
    // This marker never contains the expected reasons, so a damage that goes undetected fails the
    // find in the test.
    return "(passed)";
}

TEST(StructureCheckTest, EveryFixturePasses)
{
    MORVIK_NEEDS_FIXTURES();
    // Every file in this list is a Jet 4 fixture.
    for (const char* name : {"adox_jet4.mdb", "compIndexTestV2000.mdb", "delTestV2000.mdb",
                             "fixedNumericTestV2000.mdb", "indexTestV2000.mdb", "overflowTestV2000.mdb",
                             "test2V2000.mdb", "testUnicodeCompV2003.mdb", "testV2000.mdb"}) {
        SCOPED_TRACE(name);
        auto db = Database::open(fixture(name));
        StructureReport report;
        ASSERT_NO_THROW(report = checkStructure(*db));
        // The report must have exactly one TableCheck for each catalog object that counts as a
        // local table.
        EXPECT_EQ(report.tables.size(), size_t(std::count_if(db->catalog().objects().begin(),
                                                              db->catalog().objects().end(),
                                                              [](const auto& o) { return o.isLocalTable(); })));
        EXPECT_TRUE(report.freePageMapChecked);
        // Notes are allowed for system tables only; a note about any user table fails the test.
        for (const auto& note : report.notes)
            EXPECT_EQ(note.rfind("system table ", 0), 0u) << note;
    }
}

// Every table of every Access 2007 and later file, every index included.
// Access may leave a table's row count behind (calcFieldTestV2010: 3 counted,
// 4 live, the index list agreeing with the 3): that is a note. So is the one
// index whose keys cannot be built: unsupportedFieldsTestV2007's hidden table
// of an unknown complex type keys a column of a type no Access version names.
TEST(StructureCheckTest, EveryAccdbFixturePasses)
{
    MORVIK_NEEDS_FIXTURES();
    for (const std::string& name : accdbFixtureNames()) {
        SCOPED_TRACE(name);
        auto db = Database::open(fixture(name));
        StructureReport report;
        ASSERT_NO_THROW(report = checkStructure(*db));
        for (const auto& note : report.notes) {
            // Notes about system tables are accepted without looking at their text.
            if (note.rfind("system table ", 0) == 0)
                continue;
            // This is the one index, named in the comment above the test, whose keys cannot be
            // built; its note is accepted for that file only.
            if (name == "accdb/unsupportedFieldsTestV2007.accdb" &&
                note.find("IdxFKPrimaryScalar: only its rows were compared") != std::string::npos)
                continue;
            // Any other note must be exactly the stale row count of Table1 (3 counted, 4 live).
            EXPECT_EQ(note, "table Table1: the definition counts 3 rows, 4 are live (the index list counts the "
                                "same; Access left both behind)");
        }
    }
}

TEST(StructureCheckTest, ReportsWhatItChecked)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("compIndexTestV2000.mdb"));
    StructureReport report = checkStructure(*db);
    auto table1 = std::find_if(report.tables.begin(), report.tables.end(),
                               [](const TableCheck& t) { return t.name == "Table1"; });
    ASSERT_NE(table1, report.tables.end());
    // The 512 rows of Table1 lie on 4 data pages.
    EXPECT_EQ(table1->rows, 512u);
    EXPECT_EQ(table1->dataPages, 4u);

    // A file Access and another tool both wrote: the engine's own table of
    // permissions carries a stale row count. It is reported, not refused.
    auto written = Database::open(fixture("testV2000.mdb"));
    // Exactly one note is expected, about the system table; the test fails on any further note.
    EXPECT_EQ(checkStructure(*written).notes,
              std::vector<std::string>{"system table MSysACEs: the definition counts 61 rows, 64 are live"});
}

// apply edits the bytes, finding positions through a database opened on the undamaged bytes.
// reason is worked out from that same undamaged database, so it names pages and rows as they were
// before the damage.
struct Damage {
    const char* what;
    const char* fixture;
    std::function<void(Database&, Bytes8&)> apply;
    std::function<std::string(Database&)> reason;  // expected in the error message
};

TEST(StructureCheckTest, DamagedCopiesFailWithTheReason)
{
    MORVIK_NEEDS_FIXTURES();
    const Damage damages[] = {
        {"a data page of one table put in another table's map", "indexTestV2000.mdb",
         [](Database& db, Bytes8& bytes) {
             // Table1's first data page is added to Table2's owned-pages map, so two tables claim
             // the same page.
             addToInlineMap(db, bytes, db.table("Table2").definition().ownedPages, firstDataPage(db, "Table1"));
         },
         [](Database& db) {
             // Page 24 is Table1's definition page, the owner recorded in the header of the page
             // that was moved.
             return "table Table2: its owned-pages map names page " + std::to_string(firstDataPage(db, "Table1")) +
                    ", whose header names the table at page 24";
         }},
        {"two catalog entries sharing one table's pages", "indexTestV2000.mdb",
         [](Database& db, Bytes8& bytes) {
             // Table2's catalog row is read through the catalog's own definition, so that its Id
             // field can be found inside the row.
             const CatalogObject& table2 = *db.catalog().findTable("Table2");
             PagePtr holder;
             auto row = readRawRow(db.channel(), table2.row, holder);
             const auto& catalog = db.catalog().systemTable().definition();
             auto id = RowLayout(row, catalog).fieldBytes(*catalog.findColumn("Id"));
             ASSERT_TRUE(id);
             size_t at = size_t(table2.row.page) * kPageSize + size_t(id->data() - holder->data());
             // Table2's catalog Id is overwritten with Table1's, so both catalog entries lead to
             // the pages of one table.
             putU32(bytes, at, uint32_t(db.catalog().findTable("Table1")->id));
         },
         [](Database& db) {
             return "table Table2: page " + std::to_string(firstDataPage(db, "Table1")) +
                    " is owned by this table and by table Table1";
         }},
        {"a table definition page in a table's map", "indexTestV2000.mdb",
         [](Database& db, Bytes8& bytes) {
             // Page 24 is Table1's definition page (type 2), which a data-page map must not name.
             addToInlineMap(db, bytes, db.table("Table1").definition().ownedPages, 24);
         },
         [](Database&) { return std::string("table Table1: its owned-pages map names page 24, which is not a data page (type 2)"); }},
        {"a page in use on the free-page map", "indexTestV2000.mdb",
         [](Database& db, Bytes8& bytes) { addToInlineMap(db, bytes, RowId{1, 0}, firstDataPage(db, "Table3")); },
         [](Database& db) {
             // The damage above marks Table3's first data page in the map stored at row 0 of page
             // 1, the free-page map.
             return "table Table3: it owns page " + std::to_string(firstDataPage(db, "Table3")) +
                    ", which the free-page map lists as free";
         }},
        {"a row count off by one", "indexTestV2000.mdb",
         [](Database&, Bytes8& bytes) { putU32(bytes, 24 * kPageSize + 16, getU32(bytes, 24 * kPageSize + 16) + 1); },
         [](Database&) { return std::string("table Table1: the definition counts 5 rows, 4 are live"); }},
        {"a long-value chain that loops", "test2V2000.mdb",
         [](Database& db, Bytes8& bytes) {
             // The first link row of the chain is found in the undamaged database.
             ChainedValue value = findChainedValue(db, "MSP_PROJECTS");
             // The first four bytes of the link row are set to the link's own pointer, so
             // following the chain comes back to the row it started from.
             putU32(bytes, fileOffsetOfRow(db, value.firstLink), pointerFromRowId(value.firstLink));
         },
         [](Database& db) {
             return "the long-value chain loops back to row " +
                    findChainedValue(db, "MSP_PROJECTS").firstLink.toString();
         }},
        {"a long-value chain shorter than its stated length", "test2V2000.mdb",
         [](Database& db, Bytes8& bytes) {
             // This is the start of the field header, where the stated length lies.
             size_t at = findChainedValue(db, "MSP_PROJECTS").fieldOffset;
             // Raising the stated length by one leaves the stored chain one byte short of what the
             // header claims.
             putU32(bytes, at, getU32(bytes, at) + 1);
         },
         [](Database&) { return std::string("bytes, its header says"); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // Each damage starts from fresh fixture bytes, so one damage never carries over into the
        // next.
        Bytes8 bytes = fixtureBytes(damage.fixture);
        // Opened before apply runs, this database still describes the file as it was before the
        // damage.
        auto original = Database::openBytes(bytes);
        damage.apply(*original, bytes);
        std::string failure = failureOf(bytes);
        // Only part of the message has to match, and the full text is printed when it does not.
        EXPECT_NE(failure.find(damage.reason(*original)), std::string::npos) << failure;
    }
}

TEST(StructureCheckTest, JettoolCheckPrintsWhatItCheckedOrTheReason)
{
    MORVIK_NEEDS_FIXTURES();
    auto run = [](const std::filesystem::path& file, std::string& out, std::string& err) {
        // The process id keeps these temporary names apart when tests run at the same time.
        auto base = std::filesystem::temp_directory_path() / ("structure_check_test_" + std::to_string(::getpid()));
        // The paths are placed in single quotes for the shell, and stdout and stderr each go to
        // their own file.
        std::string command = std::string(JETTOOL_PATH) + " check '" + file.string() + "' >'" + base.string() +
                              ".out' 2>'" + base.string() + ".err'";
        int raw = std::system(command.c_str());
        // Each output file is read whole and then removed, so no files are left behind.
        auto slurp = [](const std::string& path) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            std::filesystem::remove(path);
            return text.str();
        };
        out = slurp(base.string() + ".out");
        err = slurp(base.string() + ".err");
        // A normal exit returns its status, while a run ended by a signal returns -1.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    std::string out, err;
    EXPECT_EQ(run(fixture("indexTestV2000.mdb"), out, err), 0) << err;
    // This is the per-table line for an undamaged file: definition page, data pages, rows, long
    // values and index totals.
    EXPECT_NE(out.find("table Table1 (definition at page 24): 1 data page, 4 rows, 0 long values, "
                       "4 indexes (16 entries on 4 pages)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ok: 13 tables"), std::string::npos) << out;

    Bytes8 bytes = fixtureBytes("indexTestV2000.mdb");
    // Table1's row count at page 24, offset 16, is set to 3 while 4 rows are live.
    putU32(bytes, 24 * kPageSize + 16, 3);
    auto damaged = std::filesystem::temp_directory_path() / ("structure_check_test_" + std::to_string(::getpid()) + ".mdb");
    std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Exit status 1 means the check refused the file.
    EXPECT_EQ(run(damaged, out, err), 1);
    std::filesystem::remove(damaged);
    EXPECT_NE(err.find("table Table1: the definition counts 3 rows, 4 are live"), std::string::npos) << err;
    // A refused file prints no "ok:" summary.
    EXPECT_EQ(out.find("ok:"), std::string::npos) << out;
}

}  // namespace
