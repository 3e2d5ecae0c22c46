// Reading the fixture databases through the engine API: catalog, definitions,
// rows in stored order with stable ids, long values, properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "jet/database.h"
#include "jet/error.h"
#include "jet/long_values/long_value.h"
#include "jet/rows/row_layout.h"
#include "needs_fixtures.h"

namespace morvik::jet {
namespace {

using testing::fixture;

// Every value is turned into text, in rowIds order.
std::vector<std::string> columnValues(const Table& table, const std::string& column)
{
    std::vector<std::string> values;
    for (RowId id : table.rowIds())
        values.push_back(table.row(id).value(column).toText());
    return values;
}

TEST(CatalogTest, TellsObjectKindsApart)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("indexTestV2000.mdb"));
    // This returns the kind of the first catalog object whose name matches exactly. A missing name
    // records a failure and gives Other, so the test goes on.
    auto kindOf = [&](const std::string& name) {
        for (const auto& object : db->catalog().objects())
            if (object.name == name)
                return object.kind;
        ADD_FAILURE() << "no object " << name;
        return ObjectKind::Other;
    };
    EXPECT_EQ(kindOf("Table1"), ObjectKind::UserTable);
    EXPECT_EQ(kindOf("MSysObjects"), ObjectKind::SystemTable);
    EXPECT_EQ(kindOf("Tables"), ObjectKind::Container);
    // Only user tables are listed, so system tables and containers do not appear.
    EXPECT_EQ(db->userTableNames(), (std::vector<std::string>{"Table1", "Table2", "Table3"}));
    EXPECT_EQ(db->table("table1").name(), "Table1");  // names match regardless of case
    // An unknown table name throws instead of returning an empty table.
    EXPECT_THROW(db->table("NoSuchTable"), Error);
}

TEST(CatalogTest, KindsFromTypeAndFlags)
{
    struct Case {
        int16_t type;
        uint32_t flags;
        ObjectKind kind;
    };
    // A type-1 object becomes a system table through either flag, 0x80000000 or 0x00000002. The
    // same 0x80000000 flag does not change a query (type 5).
    const Case cases[] = {
        {1, 0, ObjectKind::UserTable},
        {1, 0x80000000, ObjectKind::SystemTable},
        {1, 0x00000002, ObjectKind::SystemTable},
        {6, 0, ObjectKind::LinkedTable},
        {4, 0, ObjectKind::LinkedOdbcTable},
        {5, 0, ObjectKind::Query},
        {5, 0x80000000, ObjectKind::Query},
        {8, 0, ObjectKind::Relationship},
        {3, 0, ObjectKind::Container},
        {-32768, 0, ObjectKind::Form},
        {-32764, 0, ObjectKind::Report},
        {-32766, 0, ObjectKind::Macro},
        {-32761, 0, ObjectKind::Module},
        {99, 0, ObjectKind::Other},
    };
    // Both type and flags are printed on failure, so the failing case can be found.
    for (const auto& c : cases)
        EXPECT_EQ(objectKindFor(c.type, c.flags), c.kind) << c.type << " " << c.flags;
}

TEST(CatalogTest, OleDbTableTypes)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("delTestV2000.mdb"));
    std::map<std::string, std::string> types;
    for (const auto& object : db->catalog().objects())
        types[object.name] = oleDbTableType(object);
    EXPECT_EQ(types["Table"], "TABLE");
    EXPECT_EQ(types["MSysObjects"], "SYSTEM TABLE");
    EXPECT_EQ(types["MSysAccessObjects"], "ACCESS TABLE");
    // Containers get an empty type string.
    EXPECT_EQ(types["Tables"], "");
    // This object is built by hand with only its kind set, to show that the kind alone decides
    // "VIEW".
    CatalogObject query;
    query.kind = ObjectKind::Query;
    EXPECT_EQ(oleDbTableType(query), "VIEW");
}

TEST(CatalogTest, EmptyDatabaseHasOnlySystemTables)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("adox_jet4.mdb"));
    EXPECT_TRUE(db->userTableNames().empty());
    // These are the header values as stored in this fixture.
    EXPECT_EQ(db->header().codePage, 1252);
    EXPECT_EQ(db->header().sortOrder, 0x409);
}

TEST(TableReadingTest, RowCountComesFromTheDefinitionAndMatchesTheRows)
{
    MORVIK_NEEDS_FIXTURES();
    for (const char* name : {"testV2000.mdb", "delTestV2000.mdb", "overflowTestV2000.mdb", "indexTestV2000.mdb"}) {
        auto db = Database::open(fixture(name));
        for (const auto& tableName : db->userTableNames()) {
            Table table = db->table(tableName);
            // The read counter is taken before the count, to show that rowCount reads no pages.
            uint64_t readsBefore = db->channel().sourceReads();
            uint32_t count = table.rowCount();
            EXPECT_EQ(db->channel().sourceReads(), readsBefore) << "counting rows read pages";
            // The stored count must agree with the rows that are actually found live.
            EXPECT_EQ(count, table.rowIds().size()) << name << " " << tableName;
        }
    }
}

TEST(TableReadingTest, MovedRowsKeepTheirPlaceAndTheirId)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("overflowTestV2000.mdb"));
    Table table = db->table("Table1");
    // The list holds the slots that point to moved rows, not the places the rows were moved to.
    std::vector<RowId> ids = table.rowIds();
    ASSERT_EQ(ids.size(), 7u);
    // Rows 3 and 5 were moved to other pages; they are still listed in place,
    // under the id of the slot that points to them.
    std::vector<std::string> firstText;
    for (RowId id : ids) {
        Row row = table.row(id);
        EXPECT_EQ(row.id(), id);
        // data1 and data3 are joined, and the first four characters of the result tell which row
        // this is.
        std::string text = row.value("data1").toText() + row.value("data3").toText();
        firstText.push_back(text.substr(0, 4));
    }
    EXPECT_EQ(firstText, (std::vector<std::string>{"row1", "row2", "row3", "row4", "row5", "row6", "row7"}));
    EXPECT_EQ(table.row(ids[2]).value("data9").toText(), "row3col9");
    // Row 3's bytes do not lie next to row 2's, which shows that reading followed the move.
    EXPECT_NE(table.row(ids[2]).bytes().data(), table.row(ids[1]).bytes().data());
}

TEST(TableReadingTest, DeletedRowsAreSkippedAndRefused)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("delTestV2000.mdb"));
    Table table = db->table("Table");
    std::vector<RowId> live = table.rowIds();
    EXPECT_EQ(live.size(), 2u);
    // Any slot on the table's pages that is not listed is a deleted row.
    bool sawDeleted = false;
    for (PageNumber page : table.ownedPages().pages()) {
        // Slots 0 to 63 of each owned page are tried. Each slot that is not listed must be refused
        // with NotFound, whether it held a deleted row or nothing.
        for (uint16_t slot = 0; slot < 64; ++slot) {
            RowId id{page, slot};
            if (std::find(live.begin(), live.end(), id) != live.end())
                continue;
            try {
                table.row(id);
                ADD_FAILURE() << "row " << id.toString() << " should be refused";
            } catch (const Error& error) {
                EXPECT_EQ(error.kind(), ErrorKind::NotFound);
                sawDeleted |= std::string(error.what()).find("deleted") != std::string::npos;
            }
        }
    }
    // At least one refusal must name a deleted row, so the fixture's deletions are actually seen.
    EXPECT_TRUE(sawDeleted);
}

TEST(TableReadingTest, ValuesOfEveryFixedType)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("testV2000.mdb"));
    Table table = db->table("Table1");
    Row row = table.row(table.rowIds().at(0));
    EXPECT_EQ(row.value("A").as<std::string>(), "abcdefg");
    EXPECT_EQ(row.value("C").as<uint8_t>(), 2);
    EXPECT_EQ(row.value("D").as<int16_t>(), 222);
    EXPECT_EQ(row.value("E").as<int32_t>(), 333333333);
    // The same literal is converted on both sides, so an exact double comparison holds.
    EXPECT_EQ(row.value("F").as<double>(), 444.555);
    EXPECT_EQ(row.value("G").as<DateTime>().toString(), "1974-09-21 00:00:00");
    EXPECT_EQ(row.value("H").as<Currency>().units, 35000);
    EXPECT_EQ(row.value("I").as<bool>(), true);
    // Reading by position 0 and reading by the name "A" give the same value.
    EXPECT_EQ(row.value(size_t(0)), row.value("A"));
}

TEST(TableReadingTest, DecimalAndGuidColumns)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("fixedNumericTestV2000.mdb"));
    Table table = db->table("test");
    Row row = table.row(table.rowIds().at(0));
    EXPECT_EQ(row.value("col6").as<Decimal>().toString(), "-1");
    const ColumnDefinition* col6 = table.definition().findColumn("col6");
    ASSERT_NE(col6, nullptr);
    // Precision 18 and scale 0 are read from the column definition, not from the stored value.
    EXPECT_EQ(col6->precision, 18);
    EXPECT_EQ(col6->scale, 0);
}

TEST(TableReadingTest, LongValuesInEveryStorage)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("test2V2000.mdb"));
    Table table = db->table("MSP_PROJECTS");
    Row row = table.row(table.rowIds().at(0));
    // This value, 22970 bytes long, is read whole.
    EXPECT_EQ(row.value("RESERVED_BINARY_DATA").as<Bytes>().size(), 22970u);

    // Find one value of each storage kind among the fixtures' memo and OLE
    // columns, and check that each reads completely.
    std::set<LongValueStorage> seen;
    for (const char* name : {"testV2000.mdb", "test2V2000.mdb", "testUnicodeCompV2003.mdb"}) {
        auto other = Database::open(fixture(name));
        for (const auto& tableName : other->userTableNames()) {
            Table t = other->table(tableName);
            for (RowId id : t.rowIds()) {
                Row r = t.row(id);
                RowLayout layout(r.bytes(), t.definition());
                for (const auto& column : t.columns()) {
                    if (!isLongValueType(column.type))
                        continue;
                    auto field = layout.fieldBytes(column);
                    if (!field)
                        continue;
                    LongValueHeader header = readLongValueHeader(*field);
                    seen.insert(header.storage);
                    // Every value read must be as long as its header states.
                    EXPECT_EQ(readLongValue(other->channel(), *field).size(), header.length);
                }
            }
        }
    }
    // All three storage kinds together must appear across the three fixtures.
    EXPECT_EQ(seen.size(), 3u) << "the fixtures should hold inline, single-row and chained long values";
}

TEST(TableReadingTest, UnicodeCompressedText)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("testUnicodeCompV2003.mdb"));
    Table table = db->table("Table");
    bool sawNonAscii = false;
    for (const auto& column : table.columns()) {
        if (!isTextualType(column.type))
            continue;
        for (const auto& text : columnValues(table, column.name))
            sawNonAscii |= std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
    }
    EXPECT_TRUE(sawNonAscii);
}

TEST(TableDefinitionTest, DefinitionSpanningSeveralPages)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("test2V2000.mdb"));
    Table table = db->table("MSP_PROJECTS");
    // The definition spans more than one page, and all 74 columns must still be read in order.
    EXPECT_GT(table.definition().pages.size(), 1u);
    EXPECT_EQ(table.columns().size(), 74u);
    EXPECT_EQ(table.columns().front().name, "PROJ_ID");
}

TEST(TableDefinitionTest, RealAndLogicalIndexes)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("indexTestV2000.mdb"));
    const auto& indexes = db->table("Table1").definition().indexes;
    // Unlike kindOf, a missing index throws here, which ends the test.
    auto find = [&](const std::string& name) -> const IndexDefinition& {
        for (const auto& index : indexes)
            if (index.name == name)
                return index;
        throw std::runtime_error("no index " + name);
    };
    const IndexDefinition& primary = find("PrimaryKey");
    EXPECT_TRUE(primary.isPrimaryKey());
    EXPECT_TRUE(primary.unique);
    ASSERT_EQ(primary.columns.size(), 1u);
    EXPECT_EQ(primary.columns[0].columnName, "id");
    // An index named "id" is not unique.
    EXPECT_FALSE(find("id").unique);

    const IndexDefinition& foreign = find("Table2Table1");
    ASSERT_TRUE(foreign.foreignKey.has_value());
    EXPECT_EQ(foreign.columns.at(0).columnName, "otherfk1");
    EXPECT_FALSE(foreign.foreignKey->primaryTable);
    // This relationship cascades deletes but not updates; sql_write_test relies on that when it
    // expects UPDATE Table2 SET id to be refused.
    EXPECT_TRUE(foreign.foreignKey->cascadeDeletes);
    EXPECT_FALSE(foreign.foreignKey->cascadeUpdates);

    // The catalog's own index: unique over two columns.
    const auto& catalogIndexes = db->catalog().systemTable().definition().indexes;
    // ParentIdName is unique over ParentId and Name but is not a primary key.
    auto parentIdName = std::find_if(catalogIndexes.begin(), catalogIndexes.end(),
                                     [](const auto& i) { return i.name == "ParentIdName"; });
    ASSERT_NE(parentIdName, catalogIndexes.end());
    EXPECT_TRUE(parentIdName->unique);
    EXPECT_FALSE(parentIdName->isPrimaryKey());
    ASSERT_EQ(parentIdName->columns.size(), 2u);
    EXPECT_EQ(parentIdName->columns[0].columnName, "ParentId");
    EXPECT_EQ(parentIdName->columns[1].columnName, "Name");

    const auto& relationships = db->table("MSysRelationships").definition().indexes;
    auto szObject = std::find_if(relationships.begin(), relationships.end(),
                                 [](const auto& i) { return i.name == "szObject"; });
    ASSERT_NE(szObject, relationships.end());
    // szObject leaves null keys out of the index and allows duplicates.
    EXPECT_TRUE(szObject->ignoreNulls);
    EXPECT_FALSE(szObject->unique);

    auto descending = Database::open(fixture("compIndexTestV2000.mdb"))->table("Table1").definition().indexes;
    ASSERT_EQ(descending.size(), 1u);
    // The only index of this table sorts its first column in descending order.
    EXPECT_FALSE(descending[0].columns.at(0).ascending);
}

TEST(PropertiesTest, TableAndColumnProperties)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture("testV2000.mdb"));
    const CatalogObject* object = db->catalog().findTable("Table1");
    ASSERT_NE(object, nullptr);
    ObjectProperties properties = db->properties(*object);
    // Properties are read as text, whatever type they are stored as.
    EXPECT_EQ(properties.object.value("DefaultView").toText(), "2");
    EXPECT_EQ(properties.column("H").value("Format").toText(), "$#,##0.00;($#,##0.00)");
    EXPECT_EQ(properties.column("c").value("DefaultValue").toText(), "0");
    EXPECT_EQ(properties.column("A").value("UnicodeCompression").as<bool>(), true);
    // Asking for an unknown column gives an empty set of properties rather than throwing.
    EXPECT_TRUE(properties.column("NoSuchColumn").properties.empty());
}

}  // namespace
}  // namespace morvik::jet
