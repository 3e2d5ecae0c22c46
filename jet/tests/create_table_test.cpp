// New tables in existing databases: every column type, indexes, properties,
// the catalog row and permissions; rows written to them afterwards; refusals
// that leave the file as it was; many rows in one operation. Every file is
// checked by `jettool check` and read by mdbtools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "command_output.h"
#include "jet/schema/create_relationship.h"
#include "jet/writing/database_editor.h"
#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/catalog/property_encoder.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::checkFile;
using testing::commandOutput;
using testing::copyFixture;
using testing::fileBytes;
using testing::readRows;

// Function-local static built once, so every call returns the same vector, which the test compares
// with the stored definition position by position. The order therefore matters: the Text column 名称
// is at position 8, which the row checks read as values[8]. A true fourth field marks an
// autonumber column, and the Numeric column is given precision 18, with 4 as its sixth field.
const std::vector<ColumnSpec>& everyTypeColumns()
{
    static const std::vector<ColumnSpec> columns = {
        {"编号", ColumnType::Long, 0, true},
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
        {"Price", ColumnType::Numeric, 0, false, 18, 4},
        {"Row GUID", ColumnType::Guid, 0, true},
    };
    return columns;
}

// For each fixture, creates a table with every column type, two indexes and properties, then
// inserts three rows, renames the first, removes the third and has a fourth refused, so two rows
// must remain, with autonumbers 1 and 2.
TEST(CreateTableTest, EveryColumnTypeWithIndexesAndPropertiesThenRows)
{
    MORVIK_NEEDS_FIXTURES();
    // The same steps run on both fixtures; SCOPED_TRACE names the one a failure came from.
    for (const char* fixtureName : {"adox_jet4.mdb", "testV2000.mdb"}) {
        SCOPED_TRACE(fixtureName);
        auto file = copyFixture(fixtureName);
        ObjectProperties properties;
        setProperty(properties.object, "Description", std::string("客户的订单"));
        PropertyMap nameProperties;
        nameProperties.name = "名称";
        // The default is stored as expression text with its double quotes, the form
        // evaluateDefaultValue reads as a string literal.
        setProperty(nameProperties, "DefaultValue", std::string("\"无名\""));
        properties.columns.push_back(nameProperties);
        {
            // The editor lives only in this block, so it is gone before checkFile and the other
            // tools read the file.
            auto editor = DatabaseEditor::open(file);
            editor->createTable("订单", everyTypeColumns(),
                                {{"PrimaryKey", {"编号"}, true}, {"名称索引", {"名称", "When"}, false, true, true}},
                                properties);
            const CatalogObject* object = editor->database().catalog().findTable("订单");
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->kind, ObjectKind::UserTable);
            const TableDefinition& definition = editor->database().table("订单").definition();
            ASSERT_EQ(definition.columns.size(), everyTypeColumns().size());
            for (size_t i = 0; i < definition.columns.size(); ++i) {
                EXPECT_EQ(definition.columns[i].name, everyTypeColumns()[i].name);
                EXPECT_EQ(definition.columns[i].type, everyTypeColumns()[i].type);
            }
            ASSERT_EQ(definition.indexes.size(), 2u);
            EXPECT_TRUE(definition.indexes[0].isPrimaryKey());
            EXPECT_TRUE(definition.indexes[1].unique && definition.indexes[1].ignoreNulls);
            EXPECT_EQ(editor->database().properties(*object).object.value("Description"),
                      Value(std::string("客户的订单")));

            // Currency counts ten-thousandths, so 125000 is 12.5. The 3000-character Memo and the
            // 5000-byte Ole value are larger than a short inline value.
            RowId first = editor->insert("订单", {{"名称", std::string("张三")}, {"Money", Currency{125000}},
                                                  {"Notes", std::string(3000, 'm')}, {"Flag", true}});
            // Decimal{123456, 4, false} is the unscaled digits, the scale and the sign: 12.3456.
            editor->insert("订单", {{"名称", std::string("Ann")}, {"Price", Decimal{123456, 4, false}}});
            RowId third = editor->insert("订单", {{"Blob", Bytes(5000, 7)}});
            // After the rename, the unique index holds 李四 and Ann.
            editor->update("订单", first, {{"名称", std::string("李四")}});
            editor->remove("订单", third);
            // The first Ann also left When empty, so this key repeats that pair and the insert
            // throws, adding no row.
            EXPECT_THROW(editor->insert("订单", {{"名称", std::string("Ann")}, {"When", Null{}}}), Error)
                << "the unique index refuses a second Ann";
        }
        checkFile(file);
        auto rows = readRows(file, "订单");
        // Three inserted, one removed and one refused leaves two rows.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].values[0], Value(int32_t(1)));
        EXPECT_EQ(rows[0].values[8], Value(std::string("李四")));
        EXPECT_EQ(rows[1].values[8], Value(std::string("Ann")));
        // The removed third row took autonumber 3; the survivors keep 1 and 2.
        EXPECT_EQ(rows[1].values[0], Value(int32_t(2)));
        testing::expectMdbtoolsAgrees(file);
        // The path is single-quoted for the shell, and 2>&1 puts any error text into the failure
        // message.
        std::string schema = commandOutput("mdb-schema '" + file.string() + "' 2>&1");
        EXPECT_NE(schema.find("订单"), std::string::npos) << schema;
        EXPECT_NE(schema.find("名称"), std::string::npos) << schema;
        std::string props = commandOutput("mdb-prop '" + file.string() + "' 订单 2>&1");
        EXPECT_NE(props.find("客户的订单"), std::string::npos) << props;
    }
}

// One editor tries every bad definition; each must throw Error, and after the editor is closed the
// file must equal its bytes from before.
TEST(CreateTableTest, RefusalsLeaveTheFileAsItWas)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = copyFixture("testV2000.mdb");
    const std::vector<uint8_t> before = fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    struct Case {
        const char* why;
        std::string name;
        std::vector<ColumnSpec> columns;
        std::vector<IndexSpec> indexes;
    };
    const std::vector<Case> cases = {
        {"the name is in use (any case)", "table1", {{"A", ColumnType::Long}}, {}},
        {"no columns", "T", {}, {}},
        {"two columns of one name", "T", {{"A", ColumnType::Long}, {"a", ColumnType::Text}}, {}},
        {"a Text column of 256 characters", "T", {{"A", ColumnType::Text, 256}}, {}},
        {"an autonumber Text column", "T", {{"A", ColumnType::Text, 10, true}}, {}},
        {"a Decimal precision of 29", "T", {{"A", ColumnType::Numeric, 0, false, 29, 0}}, {}},
        {"a name with a dot", "T.x", {{"A", ColumnType::Long}}, {}},
        {"an index on a missing column", "T", {{"A", ColumnType::Long}}, {{"I", {"B"}}}},
        {"an index on a Memo column", "T", {{"A", ColumnType::Memo}}, {{"I", {"A"}}}},
        {"two primary keys", "T", {{"A", ColumnType::Long}}, {{"P1", {"A"}, true}, {"P2", {"A"}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(editor->createTable(c.name, c.columns, c.indexes), Error);
    }
    // Closing the editor first means that anything written on close would also show up in the
    // comparison.
    editor.reset();
    EXPECT_EQ(fileBytes(file), before);
}

// A list of 301 rows with one bad row must add none of them, and a refused batch must use up no
// autonumbers: the final id equals the row count.
TEST(InsertManyTest, OneOperationForAllRowsOrNone)
{
    MORVIK_NEEDS_FIXTURES();
    auto file = copyFixture("adox_jet4.mdb");
    auto editor = DatabaseEditor::open(file);
    editor->createTable("T", {{"Id", ColumnType::Long, 0, true}, {"Name", ColumnType::Text, 10}}, {{"PK", {"Id"}, true}});
    std::vector<std::vector<ColumnValue>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({{"Name", std::string("n" + std::to_string(i))}});
    EXPECT_EQ(editor->insertMany("T", rows).size(), 300u);
    // This name has 20 characters, twice the limit of the Text 10 column.
    rows.push_back({{"Name", std::string("far too long for ten")}});
    EXPECT_THROW(editor->insertMany("T", rows), Error);
    // Still 300 rows after the refused call.
    EXPECT_EQ(editor->database().table("T").rowCount(), 300u);

    // From a source, in batches of 64: the last batch is short.
    int produced = 0;
    // The callback fills the row it is given and returns false once 1000 rows are made; with
    // batches of 64 that is 15 full batches (960 rows) and one batch of 40.
    uint64_t count = editor->insertMany(
        "T",
        [&](std::vector<ColumnValue>& row) {
            if (produced == 1000)
                return false;
            row.push_back({"Name", std::string("s" + std::to_string(produced++))});
            return true;
        },
        64);
    EXPECT_EQ(count, 1000u);
    editor.reset();
    checkFile(file);
    auto stored = readRows(file, "T");
    ASSERT_EQ(stored.size(), 1300u);
    // 300 plus 1000 rows numbered with no gap end at 1300, so the refused call used up no
    // autonumbers.
    EXPECT_EQ(stored.back().values[0], Value(int32_t(1300)));
    testing::expectMdbtoolsAgrees(file);
}

}  // namespace
}  // namespace morvik::jet

namespace morvik::jet {
namespace {

// Linear scan of every row id, returning the first row whose column equals the value, or throwing
// NotFound.
RowId rowWhere(DatabaseEditor& editor, const std::string& table, const std::string& column, int32_t value)
{
    Table t = editor.database().table(table);
    for (RowId id : t.rowIds())
        if (t.row(id).value(column) == Value(value))
            return id;
    throw Error(ErrorKind::NotFound, table + " has no row with " + column + " " + std::to_string(value));
}

// Returns the Error message, or "not refused" so a find on it fails with readable output;
// exceptions of other types pass through.
std::string refusal(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const Error& error) {
        return error.what();
    }
    return "not refused";
}

// jettool demo: the demonstration database passes the check and mdbtools
// reads it alike; its orders refer to customers and products through
// relationships that the engine enforces.
TEST(DemoDatabaseTest, BuiltByTheEngineAndReadByMdbtools)
{
    MORVIK_NEEDS_FIXTURES();
    // The folder of a fixture copy serves as the working directory for the demo file.
    auto folder = testing::copyFixture("adox_jet4.mdb").parent_path();
    auto demo = folder / "示例数据库.mdb";
    // Leak detection is turned off for the child process and its output is discarded; the path is
    // single-quoted for the shell.
    std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + JETTOOL_PATH + " demo '" + demo.string() +
                          "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(folder / "adox_jet4.mdb");
    // A successful build leaves no file with the .building suffix.
    EXPECT_FALSE(std::filesystem::exists(folder / "示例数据库.mdb.building"));
    checkFile(demo);
    EXPECT_EQ(readRows(demo, "客户").size(), 60u);
    EXPECT_EQ(readRows(demo, "订单").size(), 320u);
    testing::expectMdbtoolsAgrees(demo);
    // A second run onto the existing file must fail.
    EXPECT_NE(std::system(command.c_str()), 0) << "an existing file is not made anew";

    // Only the FOREIGN KEY lines are kept: one relationship with no cascade, one with ON UPDATE
    // CASCADE.
    const std::string relations =
        commandOutput("mdb-schema --relations '" + demo.string() + "' postgres 2>/dev/null | grep 'FOREIGN KEY'");
    EXPECT_NE(relations.find("FOREIGN KEY (\"客户编号\") REFERENCES \"客户\"(\"客户编号\") DEFERRABLE"), std::string::npos)
        << relations;
    EXPECT_NE(relations.find("FOREIGN KEY (\"产品编号\") REFERENCES \"产品\"(\"产品编号\") ON UPDATE CASCADE DEFERRABLE"),
              std::string::npos)
        << relations;

    auto editor = DatabaseEditor::open(demo);
    // The snapshot is taken after opening; the two refused changes below must leave exactly these
    // bytes.
    const auto unchanged = fileBytes(demo);
    const RowId customer = rowWhere(*editor, "客户", "客户编号", 1);
    // Customer 1 has orders, so removing it is refused, and the message names the relationship.
    EXPECT_NE(refusal([&] { editor->remove("客户", customer); }).find("(relationship 客户订单)"), std::string::npos);
    EXPECT_NE(refusal([&] {
                  // This tries to tie 订单.客户编号 to 产品.产品编号; at least one order's customer number
                  // matches no product, so the check refuses it.
                  editor->applyChange([&](PageTransaction& pages) {
                      createRelationship(pages, editor->database(),
                                         {.referencedTable = "产品",
                                          .referencedColumns = {"产品编号"},
                                          .referencingTable = "订单",
                                          .referencingColumns = {"客户编号"}},
                                         currentJetTime());
                  });
              }).find("refers to a record of table 产品 that does not exist"),
              std::string::npos);
    EXPECT_EQ(fileBytes(demo), unchanged);

    // A product given a new number takes its orders along; an order for a
    // product that does not exist is refused.
    const RowId order = rowWhere(*editor, "订单", "产品编号", 3);
    // Renumbering product 3 to 103 cascades into the order that referred to it.
    editor->update("产品", rowWhere(*editor, "产品", "产品编号", 3), {{"产品编号", int32_t(103)}});
    EXPECT_EQ(editor->database().table("订单").row(order).value("产品编号"), Value(int32_t(103)));
    // Product 3 no longer exists, so pointing the order back to it is refused.
    EXPECT_NE(refusal([&] { editor->update("订单", order, {{"产品编号", int32_t(3)}}); }).find("relationship 产品订单"),
              std::string::npos);
    editor.reset();
    checkFile(demo);
    testing::expectMdbtoolsAgrees(demo);
}

}  // namespace
}  // namespace morvik::jet
