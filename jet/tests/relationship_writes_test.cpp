// Writes to tables joined by relationships that enforce referential
// integrity, on a copy of the Access-made indexTestV2000.mdb:
//   Table1.otherfk1 -> Table2.id (Table2Table1, cascading deletes)
//   Table1.otherfk2 -> Table3.id (Table3Table1, cascading updates)
// Table1 holds (id, otherfk1, otherfk2): (0,0,10) (1,1,11) (2,1,11) (3,2,13).
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>

#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/sql/sql_session.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::checkFile;
using testing::fileBytes;
using testing::readRows;
using testing::rowWithId;

std::vector<std::vector<Value>> columnsOf(const std::filesystem::path& file, const std::string& table,
                                          std::vector<size_t> columns)
{
    std::vector<std::vector<Value>> rows;
    for (const auto& row : readRows(file, table)) {
        std::vector<Value> picked;
        for (size_t column : columns)
            picked.push_back(row.values.at(column));
        rows.push_back(picked);
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a[0].toText() < b[0].toText(); });
    return rows;
}

// (id, otherfk1, otherfk2) of Table1, by id.
std::vector<std::vector<Value>> table1(const std::filesystem::path& file) { return columnsOf(file, "Table1", {0, 1, 2}); }

std::vector<Value> row(int32_t id, Value fk1, Value fk2) { return {Value(id), std::move(fk1), std::move(fk2)}; }

class RelationshipWrites : public ::testing::Test {
protected:
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        file = testing::copyFixture("indexTestV2000.mdb", "related.mdb");
        editor = DatabaseEditor::open(file);
    }

    // The operation is refused with a message naming `mentions`, and the file keeps every byte.
    void expectRefused(const std::function<void()>& operation, const std::string& mentions)
    {
        const auto before = fileBytes(file);
        try {
            operation();
            ADD_FAILURE() << "not refused; expected a message naming " << mentions;
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(mentions), std::string::npos) << error.what();
        }
        EXPECT_EQ(fileBytes(file), before);
    }

    void expectSound()
    {
        checkFile(file);
        testing::expectMdbtoolsAgrees(file);
    }

    std::filesystem::path file;
    std::unique_ptr<DatabaseEditor> editor;
};

TEST_F(RelationshipWrites, RowsMustReferToRecordsThatExist)
{
    expectRefused([&] { editor->insert("Table1", {{"id", 9}, {"otherfk1", 99}, {"otherfk2", 10}, {"data", "x"}}); },
                  "Table2Table1");
    expectRefused([&] { editor->update("Table1", rowWithId(*editor, "Table1", 0), {{"otherfk2", 14}}); },
                  "Table3Table1");
    // A reference with a null part refers to nothing and is not checked.
    editor->insert("Table1", {{"id", 9}, {"otherfk1", Null{}}, {"otherfk2", 12}, {"data", "x"}});
    editor->update("Table1", rowWithId(*editor, "Table1", 3), {{"otherfk1", 0}, {"otherfk2", Null{}}});
    auto expected = std::vector{row(0, 0, 10), row(1, 1, 11), row(2, 1, 11), row(3, 0, Null{}), row(9, Null{}, 12)};
    EXPECT_EQ(table1(file), expected);
    expectSound();
}

TEST_F(RelationshipWrites, ReferredRecordsAreKeptOrCascadeAsTheRelationshipSays)
{
    // Table3Table1 does not cascade deletes; Table2Table1 does not cascade updates.
    expectRefused([&] { editor->remove("Table3", rowWithId(*editor, "Table3", 10)); }, "Table3Table1");
    expectRefused([&] { editor->update("Table2", rowWithId(*editor, "Table2", 0), {{"id", 50}}); }, "Table2Table1");
    // A record nothing refers to goes, and a key nothing refers to changes.
    editor->remove("Table3", rowWithId(*editor, "Table3", 12));
    editor->insert("Table2", {{"id", 5}, {"data", "foo5"}});
    editor->update("Table2", rowWithId(*editor, "Table2", 5), {{"id", 20}});
    expectRefused([&] { editor->update("Table1", rowWithId(*editor, "Table1", 3), {{"otherfk1", 5}}); },
                  "Table2Table1");

    // Deleting Table2's record 1 deletes the two rows that refer to it.
    editor->remove("Table2", rowWithId(*editor, "Table2", 1));
    // The row that refers to Table3's record 13 takes its new key.
    editor->update("Table3", rowWithId(*editor, "Table3", 13), {{"id", 113}});
    auto expected = std::vector{row(0, 0, 10), row(3, 2, 113)};
    EXPECT_EQ(table1(file), expected);
    EXPECT_EQ(columnsOf(file, "Table2", {0}),
              (std::vector<std::vector<Value>>{{Value(0)}, {Value(2)}, {Value(20)}}));
    expectSound();
}

TEST_F(RelationshipWrites, StatementsCascadeAndAreRefusedWhole)
{
    sql::SqlSession session(*editor);
    EXPECT_EQ(session.run("DELETE FROM Table2 WHERE id = 1").changes, 1);
    EXPECT_EQ(session.run("UPDATE Table3 SET id = id + 100").changes, 4);
    auto expected = std::vector{row(0, 0, 110), row(3, 2, 113)};
    EXPECT_EQ(table1(file), expected);
    // Record 110 is still referred to: the statement deletes nothing at all.
    expectRefused([&] { session.run("DELETE FROM Table3"); }, "Table3Table1");
    expectSound();
}

}  // namespace
}  // namespace morvik::jet

namespace morvik::jet {
namespace {

// Random writes on all three tables, each either refused or applied with its
// cascades: afterwards no row refers to a record that is missing, and the
// file is sound.
TEST_F(RelationshipWrites, RandomWritesNeverLeaveARowReferringToNothing)
{
    std::mt19937 random(7);
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    auto idOrNull = [&](int from, int to) { return pick(0, 9) == 0 ? Value(Null{}) : Value(int32_t(pick(from, to))); };
    auto anyRow = [&](const std::string& table) -> std::optional<RowId> {
        std::vector<RowId> ids = editor->database().table(table).rowIds();
        if (ids.empty())
            return std::nullopt;
        return ids[size_t(pick(0, int(ids.size()) - 1))];
    };
    int applied = 0, refused = 0;
    for (int step = 0; step < 400; ++step) {
        try {
            switch (pick(0, 6)) {
            case 0:
                editor->insert("Table2", {{"id", pick(0, 8)}, {"data", "p"}});
                break;
            case 1:
                editor->insert("Table3", {{"id", pick(10, 18)}, {"data", "q"}});
                break;
            case 2:
            case 3:
                editor->insert("Table1", {{"id", pick(20, 400)}, {"otherfk1", idOrNull(0, 8)},
                                          {"otherfk2", idOrNull(10, 18)}, {"data", "c"}});
                break;
            case 4: {
                const std::string parent = pick(0, 1) ? "Table2" : "Table3";
                if (auto row = anyRow(parent))
                    editor->remove(parent, *row);
                break;
            }
            case 5: {
                if (auto row = anyRow("Table3"))
                    editor->update("Table3", *row, {{"id", pick(10, 18)}});
                break;
            }
            case 6: {
                if (auto row = anyRow("Table1"))
                    editor->update("Table1", *row, {{"otherfk1", idOrNull(0, 8)}});
                break;
            }
            }
            ++applied;
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Unsupported) << error.what();
            ++refused;
        }
    }
    EXPECT_GT(applied, 100);
    EXPECT_GT(refused, 20);

    std::set<int32_t> parents2, parents3;
    for (const auto& r : columnsOf(file, "Table2", {0}))
        parents2.insert(r[0].as<int32_t>());
    for (const auto& r : columnsOf(file, "Table3", {0}))
        parents3.insert(r[0].as<int32_t>());
    for (const auto& r : table1(file)) {
        if (!r[1].isNull()) {
            EXPECT_TRUE(parents2.count(r[1].as<int32_t>())) << "row " << r[0].toText() << " refers to Table2 "
                                                            << r[1].toText();
        }
        if (!r[2].isNull()) {
            EXPECT_TRUE(parents3.count(r[2].as<int32_t>())) << "row " << r[0].toText() << " refers to Table3 "
                                                            << r[2].toText();
        }
    }
    expectSound();
}

}  // namespace
}  // namespace morvik::jet
