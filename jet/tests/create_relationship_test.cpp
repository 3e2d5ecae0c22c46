// Relationships written by the engine. indexTestV2000.mdb's tables, made
// again in a new database, get the two relationships Access made there: the
// MSysRelationships rows and the foreign-key indexes of all three table
// definitions (decoded, and their stored entries) come out as Access wrote
// them, mdbtools lists them, and the engine's writers enforce them
// afterwards. On Access's own file, bad requests are refused with the file
// byte-identical, and a relationship added to it is enforced at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "command_output.h"
#include "jet/schema/create_database.h"
#include "jet/schema/create_relationship.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/catalog/stored_definition.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::checkFile;
using testing::commandOutput;
using testing::fileBytes;
using testing::readRows;
using testing::rowWithId;

// The foreign keys mdb-schema's postgres dialect prints for the table.
std::string mdbSchemaRelationships(const std::filesystem::path& file, const std::string& table)
{
    return commandOutput("mdb-schema --relations -T '" + table + "' '" + file.string() +
                    "' postgres 2>/dev/null | grep 'FOREIGN KEY'");
}

void relate(const std::filesystem::path& file, const NewRelationship& relationship)
{
    auto editor = DatabaseEditor::open(file);
    editor->applyChange([&](PageTransaction& pages) {
        createRelationship(pages, editor->database(), relationship, currentJetTime());
    });
}

// A logical index as text, the other table of a relationship by name.
// Access named the referenced side's index ".rC" where ".rB" was free (it
// had made one before), so only the ".r" of such names is kept.
std::string described(Database& db, const TableDefinition& table, const IndexDefinition& index)
{
    std::string text = index.name.rfind(".r", 0) == 0 ? ".r?" : index.name;
    text += " #" + std::to_string(index.number) + " kind " + std::to_string(int(index.kind)) + " on real " +
            std::to_string(index.realIndex) + " flags " + std::to_string(table.realIndexes[index.realIndex].flags);
    for (const IndexColumn& column : index.columns)
        text += " " + column.columnName;
    if (const auto& reference = index.foreignKey) {
        std::string other = "?";
        for (const CatalogObject& object : db.catalog().objects())
            if (object.isLocalTable() && object.definitionPage() == reference->otherTablePage)
                other = object.name;
        text += std::string(reference->primaryTable ? " referenced by " : " refers to ") + other + " #" +
                std::to_string(reference->otherIndexNumber) + (reference->cascadeUpdates ? " cascading updates" : "") +
                (reference->cascadeDeletes ? " cascading deletes" : "");
    }
    return text;
}

// The 28-byte logical index entries of the table's definition as stored,
// each without the other table's page (a table's page differs from file to
// file).
std::vector<std::vector<uint8_t>> logicalEntries(Database& db, const std::string& table)
{
    const TableDefinition& definition = db.table(table).definition();
    PageTransaction pages(db.channel());
    const std::vector<uint8_t> bytes = StoredDefinition(pages, definition).bytes();
    size_t at = 63 + 12 * definition.realIndexes.size() + 25 * definition.columns.size();
    for (size_t i = 0; i < definition.columns.size(); ++i)
        at += 2 + size_t(bytes[at] | bytes[at + 1] << 8);
    at += 52 * definition.realIndexes.size();
    std::vector<std::vector<uint8_t>> entries;
    for (size_t i = 0; i < definition.indexes.size(); ++i, at += 28) {
        entries.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + 28));
        std::fill(entries.back().begin() + 17, entries.back().begin() + 21, 0);
    }
    return entries;
}

std::vector<std::string> indexesOf(Database& db, const std::string& table)
{
    const TableDefinition& definition = db.table(table).definition();
    std::vector<std::string> out;
    for (const IndexDefinition& index : definition.indexes)
        out.push_back(described(db, definition, index));
    return out;
}

// The MSysRelationships rows of relationships whose referring table is `table`.
std::vector<std::map<std::string, std::string>> relationshipRows(const std::filesystem::path& file,
                                                                 const std::string& table)
{
    auto db = Database::open(file);
    Table rows = db->table("MSysRelationships");
    std::vector<std::map<std::string, std::string>> out;
    for (RowId id : rows.rowIds()) {
        std::map<std::string, std::string> fields;
        for (size_t c = 0; c < rows.columns().size(); ++c)
            fields[rows.columns()[c].name] = rows.row(id).value(c).toText();
        if (fields["szObject"] == table)
            out.push_back(fields);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Table (id, otherfk1, otherfk2) columns of Table1, by id.
std::vector<std::string> table1(const std::filesystem::path& file)
{
    std::vector<std::string> rows;
    for (const auto& row : readRows(file, "Table1"))
        rows.push_back(row.values[0].toText() + "," + row.values[1].toText() + "," + row.values[2].toText());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Makes the fixture's table again in `editor`'s database: its columns, its
// indexes but the relationships' and its rows.
void copyTable(Database& access, const std::filesystem::path& accessFile, DatabaseEditor& editor,
               const std::string& name)
{
    const TableDefinition& definition = access.table(name).definition();
    std::vector<ColumnSpec> columns;
    for (const ColumnDefinition& column : definition.columns)
        columns.push_back({.name = column.name, .type = column.type, .length = uint16_t(column.maxLength())});
    std::vector<IndexSpec> indexes;
    for (const IndexDefinition& index : definition.indexes) {
        if (index.foreignKey)
            continue;
        IndexSpec spec{index.name, {}, index.isPrimaryKey(), index.unique, index.ignoreNulls, index.required};
        for (const IndexColumn& column : index.columns)
            spec.columns.push_back(column.columnName);
        indexes.push_back(spec);
    }
    editor.createTable(name, columns, indexes);
    std::vector<std::vector<ColumnValue>> rows;
    for (const auto& row : readRows(accessFile, name)) {
        rows.emplace_back();
        for (size_t c = 0; c < definition.columns.size(); ++c)
            rows.back().push_back({definition.columns[c].name, row.values[c]});
    }
    editor.insertMany(name, rows);
}

TEST(CreateRelationshipTest, WritesTheRowsAndIndexesAccessWroteAndTheyAreEnforced)
{
    MORVIK_NEEDS_FIXTURES();
    const auto accessFile = testing::fixture("indexTestV2000.mdb");
    auto access = Database::open(accessFile);
    const auto folder = testing::copyFixture("adox_jet4.mdb").parent_path();
    std::filesystem::remove(folder / "adox_jet4.mdb");
    const auto file = folder / "related.mdb";
    createDatabase(file);
    {
        auto editor = DatabaseEditor::open(file);
        for (const char* table : {"Table1", "Table2", "Table3"})
            copyTable(*access, accessFile, *editor, table);
    }
    relate(file, {.referencedTable = "Table2",
                  .referencedColumns = {"id"},
                  .referencingTable = "Table1",
                  .referencingColumns = {"otherfk1"},
                  .cascadeDeletes = true});
    relate(file, {.referencedTable = "table3",  // names are found in any case, stored as the table spells them
                  .referencedColumns = {"ID"},
                  .referencingTable = "Table1",
                  .referencingColumns = {"otherfk2"},
                  .cascadeUpdates = true});

    auto ours = Database::open(file);
    for (const char* table : {"Table1", "Table2", "Table3"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(indexesOf(*ours, table), indexesOf(*access, table));
        EXPECT_EQ(logicalEntries(*ours, table), logicalEntries(*access, table));
    }
    EXPECT_EQ(relationshipRows(file, "Table1"), relationshipRows(accessFile, "Table1"));
    checkFile(file);
    testing::expectMdbtoolsAgrees(file);
    const std::string schema = mdbSchemaRelationships(file, "Table1");
    EXPECT_NE(schema.find("FOREIGN KEY (\"otherfk1\") REFERENCES \"Table2\"(\"id\") ON DELETE CASCADE "),
              std::string::npos)
        << schema;
    EXPECT_NE(schema.find("FOREIGN KEY (\"otherfk2\") REFERENCES \"Table3\"(\"id\") ON UPDATE CASCADE "),
              std::string::npos)
        << schema;

    // Enforced as Access's own are (relationship_writes_test.cpp), after the file is opened again.
    auto editor = DatabaseEditor::open(file);
    const auto before = fileBytes(file);
    try {
        editor->remove("Table3", rowWithId(*editor, "Table3", 10));
        ADD_FAILURE() << "a record rows refer to was deleted";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("Table3Table1"), std::string::npos) << error.what();
    }
    EXPECT_EQ(fileBytes(file), before);
    editor->update("Table3", rowWithId(*editor, "Table3", 11), {{"id", int32_t(21)}});
    editor->remove("Table2", rowWithId(*editor, "Table2", 1));
    EXPECT_EQ(table1(file), (std::vector<std::string>{"0,0,10", "3,2,13"}));
    EXPECT_THROW(editor->insert("Table1", {{"id", int32_t(9)}, {"otherfk1", int32_t(7)}}), Error);
    editor.reset();
    checkFile(file);
    testing::expectMdbtoolsAgrees(file);
}

TEST(CreateRelationshipTest, RefusesBadRequestsUnchangedThenEnforcesANewOne)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = testing::copyFixture("indexTestV2000.mdb", "refused.mdb");
    const auto original = fileBytes(file);
    // Table1.otherfk3 holds 0 in every row: Table2 has that id, Table3 not.
    auto request = [](std::string referenced, std::vector<std::string> keys, std::string referencing,
                      std::vector<std::string> columns, std::string name = "") {
        return NewRelationship{.name = std::move(name),
                               .referencedTable = std::move(referenced),
                               .referencedColumns = std::move(keys),
                               .referencingTable = std::move(referencing),
                               .referencingColumns = std::move(columns)};
    };
    NewRelationship cascadeWithoutIntegrity = request("Table2", {"id"}, "Table1", {"otherfk3"});
    cascadeWithoutIntegrity.enforceIntegrity = false;
    cascadeWithoutIntegrity.cascadeDeletes = true;
    const struct {
        NewRelationship request;
        const char* mentions;
    } cases[] = {
        {request("Nowhere", {"id"}, "Table1", {"otherfk3"}), "Nowhere"},
        {request("Table2", {"id"}, "Table1", {"nofk"}), "has no column nofk"},
        {request("Table2", {"data"}, "Table1", {"otherfk3"}), "different types"},
        {request("Table2", {"id"}, "Table1", {"otherfk3", "otherfk1"}), "1 to 10 columns"},
        {request("Table2", {"id", "id"}, "Table1", {"otherfk3", "otherfk1"}), "named twice"},
        {request("Table2", {}, "Table1", {}), "1 to 10 columns"},
        {request("Table1", {"otherfk1"}, "Table2", {"id"}), "no primary key or unique index over (otherfk1)"},
        {request("Table3", {"id"}, "Table1", {"otherfk3"}), "refers to a record of table Table3 that does not exist"},
        {request("Table2", {"id"}, "Table1", {"otherfk3"}, "Table3Table1"), "taken"},
        {request("Table2", {"id"}, "Table1", {"otherfk3"}, "PrimaryKey"), "taken"},
        {request("Table2", {"id"}, "Table1", {"otherfk3"}, "bad.name"), "may not hold"},
        {request("Table1", {"id"}, "Table1", {"otherfk3"}), "to itself"},
        {request("MSysObjects", {"Id"}, "Table1", {"otherfk3"}), "MSysObjects"},
        {cascadeWithoutIntegrity, "only a relationship that enforces integrity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mentions);
        try {
            relate(file, c.request);
            ADD_FAILURE() << "not refused";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
        }
        EXPECT_EQ(fileBytes(file), original);
    }

    // Without integrity the rows may refer to nothing and no index changes.
    relate(file, {.referencedTable = "Table3",
                  .referencedColumns = {"id"},
                  .referencingTable = "Table1",
                  .referencingColumns = {"otherfk3"},
                  .enforceIntegrity = false});
    // The name Access would give is taken by the relationship above: a number follows it.
    relate(file, {.referencedTable = "Table2",
                  .referencedColumns = {"id"},
                  .referencingTable = "Table1",
                  .referencingColumns = {"otherfk3"}});
    auto db = Database::open(file);
    auto access = Database::open(testing::fixture("indexTestV2000.mdb"));
    EXPECT_EQ(db->table("Table3").definition().indexes, access->table("Table3").definition().indexes);
    std::map<std::string, std::string> flags;
    for (const auto& row : relationshipRows(file, "Table1"))
        flags[row.at("szRelationship")] = row.at("grbit");
    EXPECT_EQ(flags, (std::map<std::string, std::string>{
                         {"Table2Table1", "4096"}, {"Table3Table1", "256"}, {"Table2Table11", "0"}, {"Table3Table11", "2"}}));
    checkFile(file);
    testing::expectMdbtoolsAgrees(file);

    // Every row of Table1 now refers to Table2's record 0, which stays.
    auto editor = DatabaseEditor::open(file);
    const auto before = fileBytes(file);
    try {
        editor->remove("Table2", rowWithId(*editor, "Table2", 0));
        ADD_FAILURE() << "a record rows refer to was deleted";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("Table2Table11"), std::string::npos) << error.what();
    }
    EXPECT_EQ(fileBytes(file), before);
    editor->update("Table1", rowWithId(*editor, "Table1", 3), {{"otherfk3", int32_t(2)}});
    EXPECT_THROW(editor->update("Table1", rowWithId(*editor, "Table1", 3), {{"otherfk3", int32_t(5)}}), Error);
    editor.reset();
    checkFile(file);
}

}  // namespace
}  // namespace morvik::jet
