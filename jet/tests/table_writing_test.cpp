// Insert, update and delete through the engine, on fixture copies and on a
// table of every column type that the tests build. After each scenario the
// structure check passes and our reader shows exactly the expected rows;
// the last test has mdbtools read every file the scenarios wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <set>

#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/storage/journal.h"
#include "jet/storage/page_allocator.h"
#include "jet/storage/page_source.h"
#include "jet/storage/page_transaction.h"
#include "jet/rows/row.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::checkFile;
using testing::everyTypeDatabase;
using testing::kEveryTypeTable;
using testing::readRows;


// Builds a sign-and-magnitude Decimal: the magnitude is the absolute value and the sign goes to
// the flag. For example, decimal(-5, 2) gives unscaled 5, scale 2 and negative true, which prints
// as -0.05.
Decimal decimal(int64_t unscaled, uint8_t scale)
{
    return Decimal{UInt128(unscaled < 0 ? -unscaled : unscaled), scale, unscaled < 0};
}

// Byte i is seed + i, wrapping at 256, so guid(1) holds 1..16 and guid(5) holds 5..20. Rows built
// from different seeds therefore get different GUIDs.
Guid guid(uint8_t seed)
{
    Guid g;
    for (size_t i = 0; i < 16; ++i)
        g.bytes[i] = uint8_t(seed + i);
    return g;
}

// Byte i is seed + 7i, truncated to a byte, so bytesOf(3, 1) is 1, 8, 15. The size sets the length
// a test needs, and the seed changes the content.
Bytes bytesOf(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// Cycles through lowercase letters starting at first and wraps after z, so textOf(4, 'y') is
// "yzab". The length can then be set exactly to probe column limits.
std::string textOf(size_t size, char first)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
        text += char('a' + (first - 'a' + i) % 26);
    return text;
}

// Column values of the every-type table, by name, without Id.
std::vector<ColumnValue> fullRow(uint8_t seed)
{
    // Every value is shifted by seed, so rows built from different seeds differ in each column
    // except Flag. Name is 5 characters, within Text 20, and Raw is exactly the 16 bytes that the
    // Binary column holds.
    return {{"Flag", true},
            {"Small", uint8_t(200 + seed)},
            {"Int", int16_t(-12345 + seed)},
            {"Big", int32_t(2000000000 + seed)},
            {"Money", Currency{-1234567890123 + seed}},
            {"Ratio", 1.5f + seed},
            {"Amount", -2.25e100 + seed},
            {"When", DateTime{45000.75 + seed}},
            {"Code", guid(seed)},
            {"Price", decimal(123456789012345678 + seed, 4)},
            {"Name", std::string("Zoë ") + char('a' + seed)},
            {"Raw", bytesOf(16, seed)},
            {"Notes", std::string("a short memo ") + char('a' + seed)},
            {"Blob", bytesOf(30, seed)}};
}

// Positions must match the column order that everyTypeDatabase creates, because readRows stores
// values by column index. An unknown name throws instead of returning a wrong index.
size_t column(const std::string& name)
{
    static const std::vector<std::string> names = {"Id", "Flag", "Small", "Int", "Big", "Money", "Ratio", "Amount",
                                                   "When", "Code", "Price", "Name", "Raw", "Notes", "Blob"};
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    throw std::runtime_error("no column " + name);
}

// Checks Id at position 0 and only the listed columns, so a partial list such as the all-null row
// leaves the other columns unchecked.
void expectRow(const testing::StoredRow& row, int32_t id, const std::vector<ColumnValue>& values)
{
    EXPECT_EQ(row.values[0], Value(id));
    for (const auto& value : values)
        EXPECT_EQ(row.values[column(value.column)], value.value) << value.column;
}

TEST(TableWritingTest, EveryTypeInsertsUpdatesAndNullsRoundTrip)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = everyTypeDatabase("every_type_round_trip.mdb");
    RowId first, second;
    {
        auto editor = DatabaseEditor::open(file);
        first = editor->insert(kEveryTypeTable, fullRow(1));
        second = editor->insert(kEveryTypeTable, {});  // every column left out: nulls, Flag false
    }
    checkFile(file);
    auto rows = readRows(file, kEveryTypeTable);
    ASSERT_EQ(rows.size(), 2u);
    // AutoNumber gives the first insert Id 1 and the second Id 2, which the two expectRow calls
    // below depend on.
    EXPECT_EQ(rows[0].id, first);
    expectRow(rows[0], 1, fullRow(1));
    expectRow(rows[1], 2, {{"Flag", false}, {"Small", Null{}}, {"Name", Null{}}, {"Notes", Null{}}, {"Blob", Null{}}});

    // Each column to a new value of its type, then the first row's columns to null.
    {
        auto editor = DatabaseEditor::open(file);
        // One update per column, so each type's write path runs on its own against a row that held
        // only nulls.
        for (const auto& value : fullRow(5))
            editor->update(kEveryTypeTable, second, {value});
        std::vector<ColumnValue> nulls;
        for (const auto& value : fullRow(1))
            if (value.column != "Flag")
                nulls.push_back({value.column, Null{}});
        // Flag is set to false rather than null; the loop below expects false for Flag and null
        // for every other column except Id.
        nulls.push_back({"Flag", false});
        editor->update(kEveryTypeTable, first, nulls);
    }
    checkFile(file);
    rows = readRows(file, kEveryTypeTable);
    ASSERT_EQ(rows.size(), 2u);
    expectRow(rows[1], 2, fullRow(5));
    // Starts at 1 to skip Id, which the updates leave unchanged.
    for (size_t i = 1; i < rows[0].values.size(); ++i)
        EXPECT_EQ(rows[0].values[i], i == column("Flag") ? Value(false) : Value(Null{})) << i;
    // A freshly opened Database must report the same row count as the rows just read.
    EXPECT_EQ(Database::open(file)->table(kEveryTypeTable).rowCount(), 2u);
    testing::expectMdbtoolsAgrees(file);
}

// Memo and OLE values through all three storage forms and back; the pages
// a freed value leaves are taken again by the next one.
TEST(TableWritingTest, LongValuesMoveBetweenInlineSingleRowAndChainedStorage)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = everyTypeDatabase("long_values.mdb");
    auto editor = DatabaseEditor::open(file);
    RowId id = editor->insert(kEveryTypeTable, {{"Notes", std::string("tiny")}, {"Blob", bytesOf(10, 1)}});
    uintmax_t sizeAfterFirstRound = 0;
    for (int round = 0; round < 2; ++round) {
        // The sizes rise, fall and rise again, including 0, 1 and two adjacent sizes. Each value
        // therefore moves between storage forms in both directions within one round.
        for (size_t size : {60u, 3000u, 20000u, 4076u, 4077u, 9000u, 0u, 1u}) {
            std::string memo = textOf(size, 'a');
            // The blob seed is the size truncated to a byte, so successive blobs differ in content
            // as well as length.
            Bytes blob = bytesOf(size, uint8_t(size));
            editor->update(kEveryTypeTable, id, {{"Notes", memo}, {"Blob", blob}});
            // Reads back through the editor's own database, so each update is checked before the
            // editor is closed.
            Row row = editor->database().table(kEveryTypeTable).row(id);
            ASSERT_EQ(row.value("Notes"), Value(memo)) << size;
            ASSERT_EQ(row.value("Blob"), Value(blob)) << size;
            checkFile(file);
        }
        // Round two repeats the same sizes. An unchanged file size after it shows that the pages
        // freed in round one were taken again.
        if (round == 0)
            sizeAfterFirstRound = std::filesystem::file_size(file);
    }
    EXPECT_EQ(std::filesystem::file_size(file), sizeAfterFirstRound);
    editor->update(kEveryTypeTable, id, {{"Notes", textOf(9000, 'k')}, {"Blob", bytesOf(5000, 3)}});
    // Closes the editor before readRows and checkFile open the file on their own.
    editor.reset();
    auto rows = readRows(file, kEveryTypeTable);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].values[column("Notes")], Value(textOf(9000, 'k')));
    EXPECT_EQ(rows[0].values[column("Blob")], Value(bytesOf(5000, 3)));
    checkFile(file);
    testing::expectMdbtoolsAgrees(file);
}

// Rows fill a page and new pages are allocated; a row that outgrows its full
// page moves and keeps its id; deleted rows give their room to later inserts.
TEST(TableWritingTest, RowsFillPagesMoveWhenTheyGrowAndDeletedSpaceIsReused)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = everyTypeDatabase("fill_move_reuse.mdb");
    auto editor = DatabaseEditor::open(file);
    std::vector<RowId> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(editor->insert(kEveryTypeTable, {{"Name", textOf(20, char('a' + i % 20))}, {"Blob", bytesOf(64, uint8_t(i))}}));
    std::set<PageNumber> pages;
    for (RowId id : ids)
        pages.insert(id.page);
    // Forty rows spread over at least two pages shows that a page filled and a new one was
    // allocated.
    EXPECT_GE(pages.size(), 2u);
    checkFile(file);

    // The first page is full: a grown row moves, and comes back when it shrinks.
    RowId grown = ids.front();
    // Adds a 60-character memo and 16 raw bytes to a row on the full first page. The test then
    // finds it under the same RowId.
    editor->update(kEveryTypeTable, grown, {{"Notes", textOf(60, 'q')}, {"Raw", bytesOf(16, 9)}});
    checkFile(file);
    {
        auto rows = readRows(file, kEveryTypeTable);
        ASSERT_EQ(rows.size(), 40u);
        auto moved = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == grown; });
        ASSERT_NE(moved, rows.end());
        EXPECT_EQ(moved->values[column("Notes")], Value(textOf(60, 'q')));
        // Row 0's untouched Name, textOf(20, 'a'), must survive the move.
        EXPECT_EQ(moved->values[column("Name")], Value(textOf(20, 'a')));
    }
    // Nulls the grown columns and Blob, shrinking the row again. It must still be readable by its
    // id.
    editor->update(kEveryTypeTable, grown, {{"Notes", Null{}}, {"Raw", Null{}}, {"Blob", Null{}}});
    EXPECT_EQ(editor->database().table(kEveryTypeTable).row(grown).value("Blob"), Value(Null{}));
    checkFile(file);

    // Taken before deleting all rows. Forty inserts of the same sizes afterwards must fit without
    // growing the file.
    uintmax_t size = std::filesystem::file_size(file);
    for (RowId id : ids)
        editor->remove(kEveryTypeTable, id);
    EXPECT_EQ(editor->database().table(kEveryTypeTable).rowCount(), 0u);
    // A deleted row's id no longer resolves and throws Error.
    EXPECT_THROW(editor->database().table(kEveryTypeTable).row(ids[3]), Error);
    for (int i = 0; i < 40; ++i)
        editor->insert(kEveryTypeTable, {{"Name", textOf(20, 'z')}, {"Blob", bytesOf(64, uint8_t(i))}});
    EXPECT_EQ(std::filesystem::file_size(file), size);
    editor.reset();
    auto rows = readRows(file, kEveryTypeTable);
    ASSERT_EQ(rows.size(), 40u);
    // AutoNumber keeps counting past deleted rows: 40 first inserts plus 40 new ones make the last
    // Id 80.
    EXPECT_EQ(rows.back().values[column("Id")], Value(int32_t(80)));
    checkFile(file);
    testing::expectMdbtoolsAgrees(file);
}

// A table whose new page lies past the reach of its inline page maps: the
// maps become maps of bitmap pages, and every reader still finds the rows.
TEST(TableWritingTest, TablesGrowPastTheReachOfAnInlinePageMap)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = everyTypeDatabase("far_pages.mdb");
    std::vector<RowId> ids;
    {
        // The table's first data page lies low in the file.
        auto editor = DatabaseEditor::open(file);
        ids.push_back(editor->insert(kEveryTypeTable, {{"Name", textOf(20, 'f')}, {"Blob", bytesOf(64, 1)}}));
        // The first row must start on a low page for the later pages to lie far from it.
        ASSERT_LT(ids.back().page, 100u);
    }
    {
        // No free page inside the file, and the file's end far past page 512.
        auto db = Database::openSource(std::make_unique<FilePageSource>(file, OpenMode::ReadWrite));
        PageTransaction pages(db->channel());
        // Clears the free-page map bit for pages 1 to 4095, so no existing page counts as free.
        for (PageNumber page = 1; page < 4096; ++page)
            setUsageMapBit(pages, kFreePageMapRow, page, false);
        // Appends zeroed pages until the file holds 600 pages, so new data pages can only come
        // from page 600 on.
        while (pages.pageCount() < 600)
            pages.append(Page(pages.pageSize(), 0));
        commitPages(file, db->channel(), pages, {});
    }
    auto editor = DatabaseEditor::open(file);
    // Inserts until a row lands on page 600 or later, which forces the table's map past its inline
    // reach.
    while (ids.back().page < 600)
        ids.push_back(editor->insert(kEveryTypeTable, {{"Name", textOf(20, 'f')}, {"Blob", bytesOf(64, 1)}}));
    // Removes the row on the low first page, so the delete path works through the converted map as
    // well.
    editor->remove(kEveryTypeTable, ids.front());
    editor.reset();
    checkFile(file);
    auto rows = readRows(file, kEveryTypeTable);
    ASSERT_EQ(rows.size(), ids.size() - 1);
    // The reader must still reach the row on the far page.
    EXPECT_EQ(rows.back().id, ids.back());
    testing::expectMdbtoolsAgrees(file);
}

// A fixture whose rows Access moved: they are updated and deleted in place of
// their original ids.
TEST(TableWritingTest, RowsMovedByAccessCanBeUpdatedAndDeleted)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = testing::copyFixture("overflowTestV2000.mdb");
    auto before = readRows(file, "Table1");
    ASSERT_EQ(before.size(), 7u);
    {
        auto editor = DatabaseEditor::open(file);
        // Changes one column, nulls another and leaves the rest; after[2].values[1] checks that
        // the untouched column kept its value.
        editor->update("Table1", before[2].id, {{"data4", std::string("now three")}, {"data9", Null{}}});
        editor->update("Table1", before[4].id, {{"data10", textOf(50, 'a')}, {"data8", textOf(50, 'b')}});
        editor->remove("Table1", before[5].id);
        editor->insert("Table1", {{"data1", std::string("row8col1")}});
    }
    checkFile(file);
    auto after = readRows(file, "Table1");
    // Still 7 rows: one was removed and one inserted.
    ASSERT_EQ(after.size(), 7u);
    EXPECT_EQ(after[2].id, before[2].id);
    EXPECT_EQ(after[2].values[2], Value(std::string("now three")));
    EXPECT_EQ(after[2].values[7], Value(Null{}));
    EXPECT_EQ(after[2].values[1], Value(std::string("row3col3")));
    EXPECT_EQ(after[4].values[8], Value(textOf(50, 'a')));
    // before[5] was removed, so position 5 now holds the row that was sixth, row7col1, and the new
    // row comes last.
    EXPECT_EQ(after[5].values[0], Value(std::string("row7col1")));
    EXPECT_EQ(after[6].values[0], Value(std::string("row8col1")));
    testing::expectMdbtoolsAgrees(file);
}

// Values a column cannot take are refused with an error naming the column,
// and the file stays byte for byte as it was.
TEST(TableWritingTest, ValuesTheColumnCannotTakeAreRefusedAndChangeNothing)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = everyTypeDatabase("refused_values.mdb");
    RowId id;
    {
        auto editor = DatabaseEditor::open(file);
        id = editor->insert(kEveryTypeTable, fullRow(1));
    }
    // Snapshot taken after the valid insert. Every refused write below must leave these bytes
    // exactly as they are.
    const auto original = testing::fileBytes(file);
    struct Case {
        ColumnValue value;
        std::string message;
    };
    // Each case pairs a value with part of the expected error text. An empty message marks a value
    // that must be accepted.
    const std::vector<Case> cases = {
        {{"Small", std::string("12")}, "column Small (Byte): cannot take text"},
        {{"Small", int32_t(256)}, "outside the column's range"},
        {{"Small", int16_t(-1)}, "outside the column's range"},
        {{"Int", int32_t(40000)}, "column Int"},
        {{"Big", 3e9}, "column Big"},
        {{"Money", 1e18}, "outside the range of Currency"},
        {{"Ratio", 1e39}, "outside the range of Single"},
        {{"Price", decimal(1, 0) /* fine */}, ""},
        {{"Price", Decimal{UInt128(100000000000000), 0, false}}, "more than 18 digits"},
        {{"Name", textOf(21, 'a')}, "the text has 21 characters; the column holds 20"},
        {{"Raw", bytesOf(17, 0)}, "the column holds 16"},
        {{"When", std::string("yesterday")}, "column When"},
        {{"Code", int32_t(5)}, "column Code"},
        {{"Notes", bytesOf(3, 0)}, "column Notes"},
        {{"Id", int32_t(7)}, "AutoNumber"},
        {{"Nope", int32_t(7)}, "no column named Nope"},
    };
    auto editor = DatabaseEditor::open(file);
    for (const auto& c : cases) {
        if (c.message.empty()) {
            EXPECT_NO_THROW(editor->update(kEveryTypeTable, id, {c.value}));
            // Restores Price to fullRow(1)'s value, 123456789012345678 + 1 at scale 4, so the
            // final byte comparison still holds.
            editor->update(kEveryTypeTable, id, {{"Price", decimal(123456789012345679, 4)}});
            continue;
        }
        // Each value is tried as an update and as an insert. The update also carries a valid Name
        // change, which must not be applied either.
        for (bool insert : {false, true}) {
            try {
                if (insert)
                    editor->insert(kEveryTypeTable, {c.value});
                else
                    editor->update(kEveryTypeTable, id, {{"Name", std::string("changed")}, c.value});
                ADD_FAILURE() << c.value.column << " was accepted";
            } catch (const Error& error) {
                EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            }
        }
    }
    // Slot 99 on the row's page holds no row, so the update must throw.
    EXPECT_THROW(editor->update(kEveryTypeTable, RowId{id.page, 99}, {{"Small", uint8_t(1)}}), Error);
    editor.reset();
    // Refused writes, including their valid companions, and the reverted Price change together
    // leave the file byte for byte as it was.
    EXPECT_EQ(testing::fileBytes(file), original);
}

// jettool insert, set and delete take values in the form dump prints them.
TEST(TableWritingTest, JettoolInsertsSetsAndDeletesRows)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = testing::copyFixture("delTestV2000.mdb");
    auto run = [&](const std::string& arguments) {
        // Output is discarded; only the exit status is checked.
        std::string command = std::string(JETTOOL_PATH) + " " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str());
    };
    // Single quotes keep the path as one shell word.
    const std::string name = "'" + file.string() + "'";
    EXPECT_EQ(run("insert " + name + R"( Table '{"a": "caf\u00e9", "b": null}')"), 0);
    EXPECT_EQ(run("set " + name + R"( Table 0 '{"b": "set"}')"), 0);
    EXPECT_EQ(run("delete " + name + " Table 1"), 0);
    // Must fail with a nonzero status, and the check below confirms the file is still sound after
    // the refusal.
    EXPECT_NE(run("set " + name + R"( Table 0 '{"a": 12}')"), 0);  // a number into a text column
    EXPECT_EQ(run("check " + name), 0);
    auto rows = readRows(file, "Table");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].values, std::vector<Value>({std::string("z"), std::string("set")}));
    // The inserted row reads back last, with null in b.
    EXPECT_EQ(rows[1].values, std::vector<Value>({std::string("café"), Null{}}));
}

TEST(TableWritingTest, OneWriterAtATimeAndReadOnlyFilesAreRefused)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = testing::copyFixture("delTestV2000.mdb");
    {
        auto writer = DatabaseEditor::open(file);
        try {
            // A second editor on the same file must fail while the first is open.
            DatabaseEditor::open(file);
            ADD_FAILURE() << "a second writer opened the file";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("the file is in use"), std::string::npos) << error.what();
        }
        // A reader may open the file while a writer holds it.
        EXPECT_NO_THROW(Database::open(file));  // readers are welcome
    }
    // The first writer's scope has ended, so a new editor opens.
    EXPECT_NO_THROW(DatabaseEditor::open(file));  // the lock ended with the writer

    // Leaves only owner read permission, so opening for writing must fail with a read-only error.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    try {
        DatabaseEditor::open(file);
        ADD_FAILURE() << "a read-only file was opened for writing";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace morvik::jet
