// Compaction: every fixture, a table after many deletes and updates, and the
// refusals. Each compacted file is read back by our reader and compared with
// its source, checked with the structure check and read by mdbtools
// (compare_compacted.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "built_tables.h"
#include "jet/compaction/compaction.h"
#include "jet/compaction/catalog_id_columns.h"
#include "jet/compaction/index_builder.h"
#include "jet/compaction/output_pages.h"
#include "jet/compaction/staged_file.h"
#include "jet/rows/data_page.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/indexes/index_page.h"
#include "jet/indexes/index_key.h"
#include "jet/long_values/long_value.h"
#include "jet/storage/page_source.h"
#include "jet/rows/row_layout.h"
#include "jet/structure_check.h"
#include "jet/storage/usage_map.h"
#include "needs_fixtures.h"
#include "write_support.h"

using namespace morvik::jet;
using namespace morvik::jet::testing;

namespace {

// The .mdb fixtures the content test compacts; the .accdb fixtures from accdbFixtureNames are
// appended to them inside the test.
const char* const kFixtures[] = {
    "adox_jet4.mdb",          "compIndexTestV2000.mdb", "delTestV2000.mdb",
    "fixedNumericTestV2000.mdb", "indexTestV2000.mdb",  "overflowTestV2000.mdb",
    "test2V2000.mdb",         "testUnicodeCompV2003.mdb", "testV2000.mdb",
};

// The path beside file whose name is the stem followed by suffix, which carries its own extension:
// data/x.mdb with "_bak.mdb" gives data/x_bak.mdb.
std::filesystem::path besideWithSuffix(const std::filesystem::path& file, const std::string& suffix)
{
    return file.parent_path() / (file.stem().string() + suffix);
}

// The new id of each table: its id in the other file under the same name.
std::map<int32_t, int32_t> renumbering(Database& source, Database& target)
{
    // Only local tables are in the map; other objects keep their ids, which the renumber lambda in
    // expectSameContent falls back to.
    std::map<int32_t, int32_t> ids;
    for (const CatalogObject& object : source.catalog().objects())
        if (object.isLocalTable())
            ids[object.id] = target.catalog().findTable(object.name)->id;
    return ids;
}

// Compares the listed fields one by one, so any field not named here may differ; otherTablePage is
// looked up in the id map, so it must equal a source table's id or at() throws.
void expectSameDefinition(const TableDefinition& a, const TableDefinition& b, const std::map<int32_t, int32_t>& ids,
                          const std::string& where)
{
    EXPECT_EQ(a.tableType, b.tableType) << where;
    EXPECT_EQ(a.nextAutoNumber, b.nextAutoNumber) << where;
    ASSERT_EQ(a.columns.size(), b.columns.size()) << where;
    for (size_t i = 0; i < a.columns.size(); ++i) {
        const auto &x = a.columns[i], &y = b.columns[i];
        EXPECT_TRUE(x.name == y.name && x.typeCode == y.typeCode && x.number == y.number && x.length == y.length &&
                    x.flags == y.flags && x.extFlags == y.extFlags && x.precision == y.precision &&
                    x.scale == y.scale && x.sortOrder == y.sortOrder && x.fixedOffset == y.fixedOffset)
            << where << " column " << x.name;
    }
    ASSERT_EQ(a.indexes.size(), b.indexes.size()) << where;
    for (size_t i = 0; i < a.indexes.size(); ++i) {
        const auto &x = a.indexes[i], &y = b.indexes[i];
        EXPECT_TRUE(x.name == y.name && x.realIndex == y.realIndex && x.kind == y.kind && x.unique == y.unique &&
                    x.ignoreNulls == y.ignoreNulls && x.required == y.required && x.columns.size() == y.columns.size())
            << where << " index " << x.name;
        // Both sides must agree on having a foreign key before its fields are read.
        ASSERT_EQ(x.foreignKey.has_value(), y.foreignKey.has_value()) << where << " index " << x.name;
        if (x.foreignKey) {
            EXPECT_EQ(ids.at(int32_t(x.foreignKey->otherTablePage)), int32_t(y.foreignKey->otherTablePage))
                << where << " index " << x.name;
            EXPECT_EQ(x.foreignKey->otherIndexNumber, y.foreignKey->otherIndexNumber);
            EXPECT_EQ(x.foreignKey->cascadeDeletes, y.foreignKey->cascadeDeletes);
        }
    }
}

// Every object, definition, property and row of the source, with table ids
// renumbered, is in the target; the header page is the same.
void expectSameContent(const std::filesystem::path& sourceFile, const std::filesystem::path& targetFile)
{
    auto source = Database::open(sourceFile);
    auto target = Database::open(targetFile);
    const std::string file = sourceFile.filename().string();
    // Page 0 is compared as raw bytes, so any field compaction rewrote there would fail here.
    EXPECT_EQ(*source->channel().readPage(0), *target->channel().readPage(0)) << file << ": the header page";
    ASSERT_EQ(source->catalog().objects().size(), target->catalog().objects().size()) << file;
    const auto ids = renumbering(*source, *target);
    // Ids the map does not hold, those of objects that are not local tables, stay as they are.
    auto renumber = [&](int32_t id) { return ids.count(id) ? ids.at(id) : id; };
    // Objects are paired by position, so the target must list the catalog objects in the source's
    // order.
    for (size_t i = 0; i < source->catalog().objects().size(); ++i) {
        const CatalogObject& a = source->catalog().objects()[i];
        const CatalogObject& b = target->catalog().objects()[i];
        EXPECT_TRUE(a.name == b.name && a.kind == b.kind && a.flags == b.flags && renumber(a.id) == b.id &&
                    renumber(a.parentId) == b.parentId)
            << file << " object " << a.name;
        // Property blobs must match raw, with no renumbering.
        EXPECT_EQ(source->catalog().propertyBlob(a), target->catalog().propertyBlob(b)) << file << " " << a.name;
        if (!a.isLocalTable())
            continue;
        Table x = source->table(a), y = target->table(b);
        const std::string where = file + " " + a.name;
        expectSameDefinition(x.definition(), y.definition(), ids, where);
        // The columns catalogIdColumns returns for this table get their int32 values renumbered
        // before comparing; a null in them is compared as it is.
        std::vector<size_t> idColumns = catalogIdColumns(a.name, x.definition());
        std::vector<RowId> rowsX = x.rowIds(), rowsY = y.rowIds();
        ASSERT_EQ(rowsX.size(), rowsY.size()) << where;
        // The target's stored row count must equal the rows actually found in it.
        EXPECT_EQ(y.rowCount(), rowsY.size()) << where;
        // Rows are paired by position in rowIds order, so compaction must keep rows in their
        // order.
        for (size_t r = 0; r < rowsX.size(); ++r) {
            Row rowX = x.row(rowsX[r]), rowY = y.row(rowsY[r]);
            for (size_t c = 0; c < x.columns().size(); ++c) {
                Value expected = rowX.value(c);
                if (std::count(idColumns.begin(), idColumns.end(), c) && expected.is<int32_t>())
                    expected = renumber(expected.as<int32_t>());
                ASSERT_EQ(expected, rowY.value(c)) << where << " row " << r << " column " << x.columns()[c].name;
            }
        }
    }
}

// Each long value of a column with page maps of its own starts on a
// long-value page its map lists.
void expectLongValuesInTheirColumnsMaps(Database& db)
{
    for (const CatalogObject& object : db.catalog().objects()) {
        if (!object.isLocalTable())
            continue;
        Table table = db.table(object);
        for (const LongValueMaps& maps : table.definition().longValueMaps) {
            PagePtr holder;
            // The owned-pages map is itself stored in a row that ownedPages points to; holder
            // receives the page that raw row is read from.
            UsageMap owned = UsageMap::read(db.channel(), readRawRow(db.channel(), maps.ownedPages, holder));
            for (PageNumber page : owned.pages())
                EXPECT_EQ(DataPage(db.channel().readPage(page), page).owner(), 0x4c41564cu) << object.name;
            const ColumnDefinition* column = nullptr;
            for (const auto& candidate : table.columns())
                if (candidate.number == maps.columnNumber)
                    column = &candidate;
            ASSERT_NE(column, nullptr) << object.name;
            for (RowId id : table.rowIds()) {
                Row row = table.row(id);
                auto field = RowLayout(row.bytes(), table.definition()).fieldBytes(*column);
                // Null fields, and fields too short to hold a long-value header, have nothing to
                // check.
                if (!field || field->size() < kLongValueHeaderSize)
                    continue;
                LongValueHeader header = readLongValueHeader(*field);
                // Inline values live in the row itself; only values stored outside it have a first
                // page to look up.
                if (header.storage != LongValueStorage::Inline) {
                    EXPECT_TRUE(owned.contains(rowIdFromPointer(header.firstRowPointer).page))
                        << object.name << " column " << column->name << " row " << id.toString();
                }
            }
        }
    }
}

// The structure check, the long values' page maps and the size.
void expectSoundCompaction(const std::filesystem::path& source, const std::filesystem::path& target)
{
    auto db = Database::open(target);
    StructureReport report = checkStructure(*db);
    // The report must say the free page map was checked, not skipped.
    EXPECT_TRUE(report.freePageMapChecked);
    expectLongValuesInTheirColumnsMaps(*db);
    // Compaction must never grow a file; equal sizes pass, for a file with no dead space.
    EXPECT_LE(std::filesystem::file_size(target), std::filesystem::file_size(source)) << source;
}

int compareWithMdbtools(const std::vector<std::filesystem::path>& files)
{
    // The script gets jettool's path and then each file in single quotes.
    std::string command = std::string(PYTHON3_PATH) + " " + COMPARE_COMPACTED + " " + JETTOOL_PATH;
    for (const auto& file : files)
        command += " '" + file.string() + "'";
    // Output is discarded; only the status from system counts, and the tests expect zero.
    return std::system((command + " > /dev/null").c_str());
}

int compareWithMdbtools(const std::filesystem::path& file)
{
    return compareWithMdbtools(std::vector{file});
}

size_t filesIn(const std::filesystem::path& folder)
{
    // Counts every entry in the folder, files and folders alike, so a failed compaction that left
    // anything behind shows up.
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

}  // namespace

// The header page is copied whole, so an .accdb copy keeps its version
// byte, engine name and sort order with everything else.
TEST(Compaction, EveryFixtureKeepsItsContentAndLosesItsDeadSpace)
{
    MORVIK_NEEDS_FIXTURES();
    std::vector<std::string> names(std::begin(kFixtures), std::end(kFixtures));
    // The .accdb fixtures go through the same checks, each target keeping its source's extension.
    for (const std::string& name : accdbFixtureNames())
        names.push_back(name);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto source = copyFixture(name);
        const std::string extension = source.extension().string();
        const std::vector<uint8_t> before = fileBytes(source);
        auto target = besideWithSuffix(source, "_bak" + extension);
        CompactionReport report = compactDatabase(source, target);
        // The source is read before and after; compaction must not write to it.
        EXPECT_EQ(fileBytes(source), before) << "the source changed";
        // The report's page count times 4096 must be the file's size, so every page written is
        // counted.
        EXPECT_EQ(report.targetPages * 4096, std::filesystem::file_size(target));
        // Formats are compared by address: both files must resolve to the same format object, not
        // merely an equal one.
        EXPECT_EQ(&Database::open(target)->format(), &Database::open(source)->format());
        expectSoundCompaction(source, target);
        expectSameContent(source, target);
        // Compacting the compacted file changes nothing but the ids, which are already in place.
        auto again = besideWithSuffix(source, "_again" + extension);
        // Compacting the target again must give identical bytes; a second pass that still moved
        // rows or pages would fail here.
        compactDatabase(target, again);
        EXPECT_EQ(fileBytes(again), fileBytes(target)) << "a second compaction is not a fixed point";
        // The fixture's folder is removed with all the files compacted into it, so the next
        // fixture starts clean.
        std::filesystem::remove_all(source.parent_path());
    }
}

TEST(Compaction, ATableAfterManyDeletesAndGrownRows)
{
    MORVIK_NEEDS_FIXTURES();
    auto source = everyTypeDatabase("deletes.mdb");
    {
        auto editor = DatabaseEditor::open(source);
        std::vector<RowId> ids;
        // 300 rows: Notes cycles through 20, 900 and 9000 characters by i % 3, and Blob holds i*7
        // % 200 bytes, 0 for row 0 and 140 for row 20.
        for (int i = 0; i < 300; ++i) {
            // Memo values inline, in one long-value row and in a chain; OLE values of several sizes.
            std::string notes(size_t(i % 3 == 0 ? 20 : i % 3 == 1 ? 900 : 9000), char('a' + i % 26));
            ids.push_back(editor->insert(kEveryTypeTable, {{"Name", std::string("row ") + std::to_string(i)},
                                                           {"Big", int32_t(i)},
                                                           {"Notes", notes},
                                                           {"Blob", Bytes(size_t(i * 7 % 200), uint8_t(i))}}));
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            // Rows with i % 3 == 0 are deleted, 100 of 300, leaving the 200 checked below; of the
            // rest, rows with i % 5 == 0 are grown, so 5, 10, 20 and 25 grow, while 15 was already
            // deleted.
            if (i % 3 == 0)
                editor->remove(kEveryTypeTable, ids[i]);
            else if (i % 5 == 0)  // grows past its page: the row moves and leaves a pointer
                editor->update(kEveryTypeTable, ids[i], {{"Raw", Bytes(16, 0xee)}, {"Name", std::string(20, 'x')},
                                                         {"Notes", std::string(3000, 'n')}});
        }
    }
    // Compacted after the editor above is closed by its scope, since a file still open by a writer
    // is refused.
    auto target = besideWithSuffix(source, "_bak.mdb");
    compactDatabase(source, target);
    expectSoundCompaction(source, target);
    expectSameContent(source, target);
    // Strictly smaller here: the deleted and moved rows left dead space that compaction drops.
    EXPECT_LT(std::filesystem::file_size(target), std::filesystem::file_size(source));
    EXPECT_EQ(readRows(target, kEveryTypeTable).size(), 200u);
    // The script is given the edited source file; its status must be zero.
    EXPECT_EQ(compareWithMdbtools(source), 0);
}

TEST(Compaction, EveryFixtureAgreesWithMdbtools)
{
    MORVIK_NEEDS_FIXTURES();
    // The fixture folder goes in as one argument, then the .accdb fixtures as a list of files.
    EXPECT_EQ(compareWithMdbtools(fixturesDir()), 0);
    std::vector<std::filesystem::path> accdbFiles;
    for (const std::string& name : accdbFixtureNames())
        accdbFiles.push_back(fixture(name));
    // Without any .accdb fixtures the second run would pass having checked nothing.
    ASSERT_FALSE(accdbFiles.empty());
    EXPECT_EQ(compareWithMdbtools(accdbFiles), 0);
}

TEST(Compaction, ProgressCoversTheWork)
{
    MORVIK_NEEDS_FIXTURES();
    auto source = copyFixture("testV2000.mdb");
    std::vector<CompactionProgress> heard;
    compactDatabase(source, besideWithSuffix(source, "_bak.mdb"), [&](const CompactionProgress& p) { heard.push_back(p); });
    // Progress must start at zero done on MSysObjects, never go back, and end with done equal to
    // total.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().done, 0u);
    EXPECT_EQ(heard.front().table, "MSysObjects");
    for (size_t i = 1; i < heard.size(); ++i)
        EXPECT_GE(heard[i].done, heard[i - 1].done);
    EXPECT_EQ(heard.back().done, heard.back().total);
}

// A compaction that cannot finish leaves no target and no temporary file,
// and never touches the source or a file already at the target.
TEST(Compaction, AFailureLeavesNoTarget)
{
    MORVIK_NEEDS_FIXTURES();
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& source, const std::filesystem::path& target)> prepare;
        CompactionProgressCallback progress;
        ErrorKind kind;
    };
    // Each case spoils the source or target, or stops the work through the progress callback, and
    // names the error kind expected.
    const Case cases[] = {
        {"the target exists", [](auto&, auto& target) { std::ofstream(target) << "keep me"; }, {}, ErrorKind::Io},
        {"the source is not a database", [](auto& source, auto&) { std::ofstream(source) << "plain text, not pages"; },
         {}, ErrorKind::NotJetFile},
        {"the source is missing", [](auto& source, auto&) { std::filesystem::remove(source); }, {}, ErrorKind::Io},
        {"the source is cut short",
         [](auto& source, auto&) { std::filesystem::resize_file(source, std::filesystem::file_size(source) / 2); },
         {}, ErrorKind::Truncated},
        {"the work stops half way", [](auto&, auto&) {},
         [](const CompactionProgress& p) {
             // The first report past half way throws, so the failure comes from inside compaction
             // after work has begun.
             if (p.done * 2 > p.total)
                 throw Error(ErrorKind::Io, "stopped");
         },
         ErrorKind::Io},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = copyFixture("testV2000.mdb");
        auto target = besideWithSuffix(source, "_bak.mdb");
        // The state is recorded after prepare, so the checks below compare against what compaction
        // started from.
        c.prepare(source, target);
        const bool hadSource = std::filesystem::exists(source);
        const std::vector<uint8_t> before = hadSource ? fileBytes(source) : std::vector<uint8_t>{};
        const bool hadTarget = std::filesystem::exists(target);
        // Entries in the folder before the attempt; any temporary or target file left behind would
        // raise the count.
        const size_t files = filesIn(source.parent_path());
        try {
            compactDatabase(source, target, c.progress);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
        EXPECT_EQ(filesIn(source.parent_path()), files) << "a file was left behind";
        EXPECT_EQ(std::filesystem::exists(target), hadTarget);
        if (hadTarget) {
            // A target that was there already must keep the bytes prepare wrote.
            EXPECT_EQ(fileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
        }
        if (hadSource) {
            EXPECT_EQ(fileBytes(source), before);
        }
        std::filesystem::remove_all(source.parent_path());
    }
}

TEST(Compaction, ADatabaseInUseByAWriterIsRefused)
{
    MORVIK_NEEDS_FIXTURES();
    // While this editor holds the source open, compaction must refuse it and create nothing at the
    // target.
    auto source = copyFixture("testV2000.mdb");
    auto editor = DatabaseEditor::open(source);
    auto target = besideWithSuffix(source, "_bak.mdb");
    EXPECT_THROW(compactDatabase(source, target), Error);
    EXPECT_FALSE(std::filesystem::exists(target));
}

namespace {

// Walks an index tree depth first from the root, gathering leaf entries in order, the leaf pages
// in left-to-right order and every depth a leaf was found at.
struct TreeWalk {
    PageChannel* channel;
    std::vector<IndexEntry> entries;
    std::vector<PageNumber> leaves;
    std::set<int> leafDepths;

    // Returns the last entry beneath the page.
    IndexEntry visit(PageNumber number, int depth)
    {
        IndexPage page = decodeIndexPage(*channel->readPage(number), number);
        // Every page must name table 77, the number the test passes to buildIndex.
        EXPECT_EQ(page.table, 77u);
        if (page.leaf) {
            leaves.push_back(number);
            leafDepths.insert(depth);
            // Leaves have no tail child; they are linked to their siblings through previous and
            // next instead.
            EXPECT_EQ(page.tail, 0u);
            entries.insert(entries.end(), page.entries.begin(), page.entries.end());
            // The leaf's last entry goes up so the parent can check its separator; an empty leaf
            // returns an empty entry.
            return page.entries.empty() ? IndexEntry{} : page.entries.back();
        }
        // An inner page's children are its entries' child pages plus the tail when it is not zero.
        const size_t children = page.entries.size() + (page.tail != 0);
        // A page with one child holds it as an entry with no tail; a page with more children keeps
        // its last child in the tail.
        EXPECT_TRUE(children == 1 ? page.tail == 0 : page.tail != 0) << "page " << number;
        IndexEntry last;
        for (size_t child = 0; child < children; ++child) {
            last = visit(child < page.entries.size() ? page.entries[child].child : page.tail, depth + 1);
            if (child < page.entries.size()) {
                // Each inner entry repeats the key and row of the last leaf entry beneath its
                // child, so it is the largest entry on that side.
                EXPECT_EQ(page.entries[child].key, last.key);
                EXPECT_EQ(page.entries[child].row, last.row);
            }
        }
        return last;
    }
};

}  // namespace

// Large indexes get several levels; every level is filled, linked and
// consistent with the leaves, and the leaves hold every entry in order.
TEST(CompactionIndexBuilder, BuildsTreesOfEverySize)
{
    // No entries, one entry, enough for a few leaves, and 200000, enough for more levels.
    for (size_t count : {size_t(0), size_t(1), size_t(150), size_t(200000)}) {
        SCOPED_TRACE(count);
        std::vector<IndexEntry> entries;
        for (size_t i = 0; i < count; ++i) {
            std::string text = "customer " + std::to_string(1000000 + i * 7);
            // Keys ascend: 1000000 + i*7 stays at seven digits for every i here, so byte order is
            // numeric order; rows go fifty per page from page 10, so entry 120 is page 12, slot
            // 20.
            entries.push_back({std::vector<uint8_t>(text.begin(), text.end()), RowId{PageNumber(10 + i / 50), uint16_t(i % 50)}, 0});
        }
        auto folder = std::filesystem::path(::testing::TempDir()) / ("index-" + std::to_string(count));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        BuiltIndex built;
        {
            StagedFile file(folder / "index.mdb");
            OutputPages out(file, 4096, 1);
            built = buildIndex(entries, 77, out);
            // Committed inside the braces so the StagedFile is closed before the channel below
            // opens the file.
            file.commit();
        }
        PageChannel channel(std::make_unique<FilePageSource>(folder / "index.mdb", OpenMode::ReadOnly), kJet4Format);
        TreeWalk walk{&channel, {}, {}, {}};
        walk.visit(built.root, 0);
        // The leaves in tree order must hold exactly the entries given, in the same order.
        EXPECT_EQ(walk.entries, entries);
        // Every leaf sits at the same depth, so the tree is balanced.
        EXPECT_EQ(walk.leafDepths.size(), 1u);
        // Every page of the file but one is an index page that buildIndex reported.
        EXPECT_EQ(built.pages.size(), channel.pageCount() - 1);
        for (size_t i = 0; i < walk.leaves.size(); ++i) {
            IndexPage leaf = decodeIndexPage(*channel.readPage(walk.leaves[i]), walk.leaves[i]);
            // Leaves form a doubly linked list in left-to-right order, with 0 at both ends.
            EXPECT_EQ(leaf.previous, i > 0 ? walk.leaves[i - 1] : 0u);
            EXPECT_EQ(leaf.next, i + 1 < walk.leaves.size() ? walk.leaves[i + 1] : 0u);
        }
        if (count == 200000) {
            // Leaves at depth 2 from the root mean three levels.
            EXPECT_EQ(*walk.leafDepths.begin(), 2) << "three levels expected";
            EXPECT_LE(walk.leaves.size(), count * 21 / 3616 + 2) << "leaves are filled";
        }
        std::filesystem::remove_all(folder);
    }
}
