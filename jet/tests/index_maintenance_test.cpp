// Index maintenance through the table writer. A table with a primary key, a
// text index, a unique text index that ignores nulls and a compound index
// with a descending column is built on a fixture copy; each scenario runs
// thousands of random inserts, updates (of key and non-key columns) and
// deletes in batches, splitting pages and emptying them. Afterwards the
// structure check (every index against the rows) passes, the ordered walk
// of every index equals the rows sorted by the key as a model computes it,
// a lookup by key finds each row, and mdbtools reads the file as we do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "indexed_tables.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/indexes/index_reader.h"
#include "jet/sql/sql_session.h"
#include "jet/structure_check.h"
#include "jet/writing/table_writer.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

constexpr const char* kTable = "test";


std::filesystem::path ordersDatabase()
{
    auto file = testing::copyFixture("fixedNumericTestV2000.mdb", "orders.mdb");
    testing::rebuildIndexedTable(file, kTable,
                                 {{"Id", ColumnType::Long},
                                  {"Name", ColumnType::Text, 120},
                                  {"Code", ColumnType::Text, 20},
                                  {"Amount", ColumnType::Double},
                                  {"When", ColumnType::DateTime},
                                  {"Note", ColumnType::Text, 60}},
                                 {{"PrimaryKey", {{"Id"}}, true},
                                  {"Name", {{"Name"}}},
                                  {"Code", {{"Code"}}, false, true, true},
                                  {"AmountWhen", {{"Amount", false}, {"When"}}}});
    return file;
}

// What the test expects of a row; names and codes use lowercase letters and
// digits only, which the General sort order keeps in their plain order.
struct ModelRow {
    int32_t id = 0;
    std::string name;
    std::optional<std::string> code;
    double amount = 0;
    double when = 0;
    std::string note;

    std::vector<ColumnValue> values() const
    {
        return {{"Id", id},
                {"Name", name},
                {"Code", code ? Value(*code) : Value(Null{})},
                {"Amount", amount},
                {"When", DateTime{when}},
                {"Note", note}};
    }
};

using Model = std::map<RowId, ModelRow>;

std::vector<RowId> sortedRows(const Model& model, const std::function<bool(const ModelRow&, const ModelRow&)>& less,
                              const std::function<bool(const ModelRow&)>& held = {})
{
    std::vector<RowId> rows;
    for (const auto& [id, row] : model)
        if (!held || held(row))
            rows.push_back(id);
    std::stable_sort(rows.begin(), rows.end(),
                     [&](RowId a, RowId b) { return less(model.at(a), model.at(b)); });  // ties: row id order
    return rows;
}

void expectIndexesMatch(const std::filesystem::path& file, const Model& model)
{
    ASSERT_NO_THROW(testing::checkFile(file));
    auto db = Database::open(file);
    Table table = db->table(kTable);
    const TableDefinition& definition = table.definition();
    auto walk = [&](const char* index) { return rowsInIndexOrder(db->channel(), definition, index); };
    EXPECT_EQ(walk("PrimaryKey"), sortedRows(model, [](auto& a, auto& b) { return a.id < b.id; }));
    EXPECT_EQ(walk("Name"), sortedRows(model, [](auto& a, auto& b) { return a.name < b.name; }));
    EXPECT_EQ(walk("Code"), sortedRows(model, [](auto& a, auto& b) { return *a.code < *b.code; },
                                       [](auto& row) { return row.code.has_value(); }));
    EXPECT_EQ(walk("AmountWhen"), sortedRows(model, [](auto& a, auto& b) {
                  return a.amount != b.amount ? a.amount > b.amount : a.when < b.when;
              }));
    // Lookups by key find exactly the row (a sample).
    size_t sampled = 0;
    for (const auto& [id, row] : model) {
        if (sampled++ % 97 != 0)
            continue;
        EXPECT_EQ(findRowsByKey(db->channel(), definition, "PrimaryKey", {row.id}), std::vector<RowId>{id});
        auto named = findRowsByKey(db->channel(), definition, "Name", {row.name});
        EXPECT_NE(std::find(named.begin(), named.end(), id), named.end());
    }
    EXPECT_EQ(table.rowCount(), model.size());
}

struct Scenario {
    const char* what;
    unsigned seed;
    size_t inserts;         // first, in random order of ids
    size_t mixed;           // then random inserts, updates and deletes
    size_t deleteBefore;    // deletes, before the mixed part (empties pages)
    size_t nameLength;      // long names make deep trees sooner
    bool ascendingIds;
};

class Workload {
public:
    Workload(const Scenario& scenario) : scenario_(scenario), random_(scenario.seed) {}

    std::string word(size_t length)
    {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += letters[random_() % 36];
        return text;
    }

    ModelRow newRow()
    {
        ModelRow row;
        do
            row.id = scenario_.ascendingIds ? nextId_++ : int32_t(random_() % 2000000) - 1000000;
        while (ids_.count(row.id));
        ids_.insert(row.id);
        row.name = word(1 + random_() % scenario_.nameLength);
        if (random_() % 4 != 0)
            row.code = freshCode();
        row.amount = double(int(random_() % 50) - 25) * 1.5;  // many ties
        row.when = 40000 + double(random_() % 100000) / 8;
        row.note = word(1 + random_() % 40);  // mdbtools shows no zero-length text
        return row;
    }

    std::string freshCode()
    {
        std::string code;
        do
            code = word(3 + random_() % 10);
        while (codes_.count(code));
        codes_.insert(code);
        return code;
    }

    // One change to the table and the model; false when nothing was left to change.
    void step(TableWriter& writer, Model& model, int kind)
    {
        if (kind == 0 || model.empty()) {
            ModelRow row = newRow();
            RowId id = writer.insert(row.values());
            model[id] = row;
            return;
        }
        auto at = model.begin();
        std::advance(at, long(random_() % model.size()));
        RowId id = at->first;
        ModelRow& row = at->second;
        switch (kind) {
        case 1: {  // a key column, or several
            std::vector<ColumnValue> changes;
            if (random_() % 2) {
                row.name = word(1 + random_() % scenario_.nameLength);
                changes.push_back({"Name", row.name});
            }
            if (random_() % 2) {
                if (row.code)
                    codes_.erase(*row.code);
                row.code = random_() % 3 ? std::optional(freshCode()) : std::nullopt;
                changes.push_back({"Code", row.code ? Value(*row.code) : Value(Null{})});
            }
            if (random_() % 2) {
                ids_.erase(row.id);
                int32_t id2;
                do
                    id2 = int32_t(random_() % 2000000) - 1000000;
                while (ids_.count(id2));
                ids_.insert(row.id = id2);
                changes.push_back({"Id", row.id});
            }
            row.amount = double(int(random_() % 50) - 25) * 1.5;
            changes.push_back({"Amount", row.amount});
            writer.update(id, changes);
            return;
        }
        case 2:  // a column no index uses
            row.note = word(1 + random_() % 59);
            writer.update(id, {{"Note", row.note}});
            return;
        default:
            ids_.erase(row.id);
            if (row.code)
                codes_.erase(*row.code);
            writer.remove(id);
            model.erase(at);
        }
    }

    std::mt19937& random() { return random_; }

private:
    const Scenario& scenario_;
    std::mt19937 random_;
    int32_t nextId_ = 1;
    std::set<int32_t> ids_;
    std::set<std::string> codes_;
};

// Runs count steps in batches, each batch one journaled operation.
void runSteps(DatabaseEditor& editor, Workload& workload, Model& model, size_t count,
              const std::function<int()>& kind)
{
    constexpr size_t kBatch = 250;
    for (size_t done = 0; done < count; done += kBatch) {
        editor.applyChange([&](PageTransaction& pages) {
            Table table = editor.database().table(kTable);
            ObjectProperties properties = editor.database().properties(*editor.database().catalog().findTable(kTable));
            TableWriter writer(pages, table.definition(), properties, kTable, 45000);
            for (size_t i = done; i < std::min(count, done + kBatch); ++i)
                workload.step(writer, model, kind());
        });
    }
}

TEST(IndexMaintenance, RandomWritesKeepEveryIndexExact)
{
    MORVIK_NEEDS_FIXTURES();
    const Scenario scenarios[] = {
        {"ascending ids appended, short names", 1, 2000, 1000, 0, 12, true},
        {"random ids, long names: several levels of pages", 2, 1000, 1000, 0, 110, false},
        {"nearly everything deleted (pages emptied), then refilled", 3, 1500, 600, 1400, 60, false},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.what);
        auto file = ordersDatabase();
        Model model;
        Workload workload(scenario);
        auto editor = DatabaseEditor::open(file);
        runSteps(*editor, workload, model, scenario.inserts, [] { return 0; });
        runSteps(*editor, workload, model, scenario.deleteBefore, [] { return 3; });
        runSteps(*editor, workload, model, scenario.mixed, [&] { return int(workload.random()() % 4); });
        editor.reset();
        expectIndexesMatch(file, model);
        if (::testing::Test::HasFailure())
            return;
        testing::expectMdbtoolsAgrees(file);
    }
}

// The rules of unique, primary-key and required indexes: each refused write
// names the index and leaves the file as it was.
TEST(IndexUniqueness, DuplicatesAndNullsAreRefusedWithNothingChanged)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = ordersDatabase();
    RowId first, second;
    {
        auto editor = DatabaseEditor::open(file);
        first = editor->insert(kTable, {{"Id", 1}, {"Name", std::string("ann")}, {"Code", std::string("abc")}});
        second = editor->insert(kTable, {{"Id", 2}, {"Name", std::string("ann")}, {"Code", Null{}}});
        // Nulls in a unique index that ignores them: no entry, no conflict.
        editor->insert(kTable, {{"Id", 3}, {"Name", std::string("bob")}, {"Code", Null{}}});
    }
    const auto before = testing::fileBytes(file);
    struct Refusal {
        const char* what;
        std::function<void(DatabaseEditor&)> write;
        const char* message;
    };
    const Refusal refusals[] = {
        {"a second row with primary key 1", [](DatabaseEditor& e) { e.insert(kTable, {{"Id", 1}, {"Name", std::string("x")}}); },
         "in index PrimaryKey of table test, which allows each key once"},
        {"an update onto primary key 1", [&](DatabaseEditor& e) { e.update(kTable, second, {{"Id", 1}}); },
         "in index PrimaryKey"},
        {"a null primary key", [](DatabaseEditor& e) { e.insert(kTable, {{"Name", std::string("x")}}); },
         "index PrimaryKey of table test requires a value in column Id"},
        {"a code differing only in case", [](DatabaseEditor& e) { e.insert(kTable, {{"Id", 9}, {"Code", std::string("ABC")}}); },
         "in index Code of table test"},
        {"an update onto that code", [&](DatabaseEditor& e) { e.update(kTable, second, {{"Code", std::string("Abc")}}); },
         "in index Code"},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        auto editor = DatabaseEditor::open(file);
        try {
            refusal.write(*editor);
            ADD_FAILURE() << "accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos) << error.what();
        }
        editor.reset();
        EXPECT_EQ(testing::fileBytes(file), before);
    }
    // Updating a row onto its own key, or a non-key column, is no conflict.
    {
        auto editor = DatabaseEditor::open(file);
        EXPECT_NO_THROW(editor->update(kTable, first, {{"Code", std::string("ABC")}, {"Note", std::string("n")}}));
    }
    auto db = Database::open(file);
    const TableDefinition& definition = db->table(kTable).definition();
    EXPECT_EQ(rowsInIndexOrder(db->channel(), definition, "Code"), std::vector<RowId>{first});
    EXPECT_EQ(findRowsByKey(db->channel(), definition, "Code", {std::string("abc")}), std::vector<RowId>{first});
    EXPECT_NO_THROW(testing::checkFile(file));
}

// Access 2010 and later key text in the newer form of the General sort
// order. On a copy of an Access 2010 file, a unique index over a text column
// Access made (in that form) is kept exact through inserts, updates and
// deletes of text in several scripts, including a delete that cascades over
// a relationship; a duplicate (differing only in case) is refused.
TEST(IndexMaintenance, Access2010TextKeysStayExactThroughWrites)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = testing::copyFixture("accdb/indexTestV2010.accdb");
    const std::string pieces[] = {"r\u00e9sum\u00e9", "Stra\u00dfe",    "na\u00efve",  "\u65e5\u672c\u8a9e",
                                  "\u30ab\u30bf\u30ab\u30ca", "\uff76\uff80\uff76\uff85", "a-b", "\u00c6r\u00f8",
                                  "\u0391\u03b8\u03ae\u03bd\u03b1", "\u041c\u043e\u0441\u043a\u0432\u0430",
                                  "\u33a3",          "x\u06d6"};
    auto text = [&](size_t i) { return pieces[i % std::size(pieces)] + " " + std::to_string(i); };
    std::map<int32_t, std::string> expected;  // Table2: id -> data
    {
        auto editor = DatabaseEditor::open(file);
        const ColumnDefinition* data = editor->database().table("Table2").definition().findColumn("data");
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->sortOrderVersion, kGeneralSortOrder2010.version);
        sql::SqlSession(*editor).run("CREATE UNIQUE INDEX ByData ON Table2 (data)");
        for (const auto& row : testing::readRows(file, "Table2"))
            expected[row.values[0].as<int32_t>()] = row.values[1].as<std::string>();

        std::map<int32_t, RowId> rows;
        for (int32_t id = 100; id < 400; ++id) {
            rows[id] = editor->insert("Table2", {{"id", id}, {"data", text(size_t(id))}});
            expected[id] = text(size_t(id));
        }
        for (int32_t id = 100; id < 400; id += 7) {
            editor->update("Table2", rows[id], {{"data", text(size_t(id) + 1000)}});
            expected[id] = text(size_t(id) + 1000);
        }
        for (int32_t id = 101; id < 400; id += 5) {
            editor->remove("Table2", rows[id]);
            expected.erase(id);
        }
        // Table1 rows 1 and 2 refer to Table2 row 1, and go with it.
        editor->remove("Table2", testing::rowWithId(*editor, "Table2", 1));
        expected.erase(1);
    }
    const auto before = testing::fileBytes(file);
    {
        auto editor = DatabaseEditor::open(file);
        try {
            editor->insert("Table2", {{"id", 999}, {"data", std::string("R\u00c9SUM\u00c9 108")}});
            ADD_FAILURE() << "a duplicate was accepted";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("in index ByData"), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(testing::fileBytes(file), before);

    ASSERT_NO_THROW(testing::checkFile(file));
    std::map<int32_t, std::string> stored;
    for (const auto& row : testing::readRows(file, "Table2"))
        stored[row.values[0].as<int32_t>()] = row.values[1].as<std::string>();
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(testing::readRows(file, "Table1").size(), 2u);
    // A search by text, as a filter runs it, ignores case and finds the row.
    auto db = Database::open(file);
    const TableDefinition& table2 = db->table("Table2").definition();
    EXPECT_EQ(findRowsByKey(db->channel(), table2, "ByData", {std::string("STRASSE 109")}).size(), 1u);
    EXPECT_EQ(rowsInIndexOrder(db->channel(), table2, "ByData").size(), expected.size());
    testing::expectMdbtoolsAgrees(file);
}

// A table made by this program takes the database's sort order for its text
// columns: the legacy form in an Access 2007 file, the newer one in an
// Access 2010 file, whose keys Access would build for such a column.
TEST(IndexMaintenance, NewTextColumnsTakeTheDatabasesFormOfGeneral)
{
    MORVIK_NEEDS_FIXTURES();
    const std::pair<const char*, SortOrder> cases[] = {{"accdb/indexTestV2007.accdb", kGeneralLegacySortOrder},
                                                       {"accdb/indexTestV2010.accdb", kGeneralSortOrder2010}};
    for (const auto& [fixture, order] : cases) {
        SCOPED_TRACE(fixture);
        auto file = testing::copyFixture(fixture);
        {
            auto editor = DatabaseEditor::open(file);
            sql::SqlSession session(*editor);
            session.run("CREATE TABLE Streets (Id LONG, Name TEXT(50))");
            session.run("CREATE UNIQUE INDEX ByName ON Streets (Name)");
            for (const char* row : {"1, 'Stra\u00dfe'", "2, '\u65e5\u672c'", "3, 'na\u00efve'"})
                session.run(std::string("INSERT INTO Streets (Id, Name) VALUES (") + row + ")");
            EXPECT_NE(testing::errorOf(session, "INSERT INTO Streets (Id, Name) VALUES (4, 'STRASSE')").find("ByName"),
                      std::string::npos);
        }
        auto db = Database::open(file);
        const ColumnDefinition* name = db->table("Streets").definition().findColumn("Name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->sortOrder, order.locale);
        EXPECT_EQ(name->sortOrderVersion, order.version);
        EXPECT_EQ(db->table("Streets").rowCount(), 3u);
        EXPECT_NO_THROW(testing::checkFile(file));
        testing::expectMdbtoolsAgrees(file);
    }
}

// A text index in a sort order whose keys this engine cannot build: the
// table reads as before, every write is refused naming the index, and the
// structure check compares only the rows that index points to.
TEST(IndexUniqueness, UnknownTextSortOrderLeavesTheTableReadOnly)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = ordersDatabase();
    PageNumber definitionPage = 0;
    {
        auto editor = DatabaseEditor::open(file);
        editor->insert(kTable, {{"Id", 1}, {"Name", std::string("ann")}});
        definitionPage = editor->database().table(kTable).definition().page;
    }
    {
        // Column 1 (Name) of the definition testing::rebuildIndexedTable wrote:
        // after 63 header bytes, 4 real-index blocks of 12 and one column of 25.
        std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(std::streamoff(definitionPage) * 4096 + 63 + 4 * 12 + 25 + 11);
        const char chinesePinyin[2] = {0x04, 0x08};
        bytes.write(chinesePinyin, 2);
    }
    const auto before = testing::fileBytes(file);
    EXPECT_EQ(testing::readRows(file, kTable).size(), 1u);
    auto editor = DatabaseEditor::open(file);
    try {
        editor->insert(kTable, {{"Id", 2}, {"Name", std::string("bob")}});
        ADD_FAILURE() << "accepted";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("index Name"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("can be read but not changed"), std::string::npos) << error.what();
    }
    EXPECT_THROW(editor->update(kTable, RowId{0, 0}, {{"Note", std::string("x")}}), Error);
    editor.reset();
    EXPECT_EQ(testing::fileBytes(file), before);
    auto db = Database::open(file);
    StructureReport report = checkStructure(*db);
    EXPECT_NE(std::find_if(report.notes.begin(), report.notes.end(),
                           [](const std::string& note) { return note.find("index Name") != std::string::npos; }),
              report.notes.end());
}

}  // namespace
}  // namespace morvik::jet
