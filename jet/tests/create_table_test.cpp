// New tables in existing databases: every column type, indexes, properties,
// the catalog row and permissions; rows written to them afterwards; refusals
// that leave the file as it was; many rows in one operation. Every file is
// checked by `jettool check` and read by mdbtools.
#include <gtest/gtest.h>

#include <cstdlib>

#include "jet/database_editor.h"
#include "jet/error.h"
#include "jet/property_encoder.h"
#include "fixtures.h"
#include "mdbtools_agreement.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::checkFile;
using testing::copyFixture;
using testing::fileBytes;
using testing::readRows;


std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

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

TEST(CreateTableTest, EveryColumnTypeWithIndexesAndPropertiesThenRows)
{
    for (const char* fixtureName : {"adox_jet4.mdb", "testV2000.mdb"}) {
        SCOPED_TRACE(fixtureName);
        auto file = copyFixture(fixtureName);
        ObjectProperties properties;
        setProperty(properties.object, "Description", std::string("客户的订单"));
        PropertyMap nameProperties;
        nameProperties.name = "名称";
        setProperty(nameProperties, "DefaultValue", std::string("\"无名\""));
        properties.columns.push_back(nameProperties);
        {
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

            RowId first = editor->insert("订单", {{"名称", std::string("张三")}, {"Money", Currency{125000}},
                                                  {"Notes", std::string(3000, 'm')}, {"Flag", true}});
            editor->insert("订单", {{"名称", std::string("Ann")}, {"Price", Decimal{123456, 4, false}}});
            RowId third = editor->insert("订单", {{"Blob", Bytes(5000, 7)}});
            editor->update("订单", first, {{"名称", std::string("李四")}});
            editor->remove("订单", third);
            EXPECT_THROW(editor->insert("订单", {{"名称", std::string("Ann")}, {"When", Null{}}}), Error)
                << "the unique index refuses a second Ann";
        }
        checkFile(file);
        auto rows = readRows(file, "订单");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].values[0], Value(int32_t(1)));
        EXPECT_EQ(rows[0].values[8], Value(std::string("李四")));
        EXPECT_EQ(rows[1].values[8], Value(std::string("Ann")));
        EXPECT_EQ(rows[1].values[0], Value(int32_t(2)));
        testing::expectMdbtoolsAgrees(file);
        std::string schema = commandOutput("mdb-schema '" + file.string() + "' 2>&1");
        EXPECT_NE(schema.find("订单"), std::string::npos) << schema;
        EXPECT_NE(schema.find("名称"), std::string::npos) << schema;
        std::string props = commandOutput("mdb-prop '" + file.string() + "' 订单 2>&1");
        EXPECT_NE(props.find("客户的订单"), std::string::npos) << props;
    }
}

TEST(CreateTableTest, RefusalsLeaveTheFileAsItWas)
{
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
    editor.reset();
    EXPECT_EQ(fileBytes(file), before);
}

TEST(InsertManyTest, OneOperationForAllRowsOrNone)
{
    auto file = copyFixture("adox_jet4.mdb");
    auto editor = DatabaseEditor::open(file);
    editor->createTable("T", {{"Id", ColumnType::Long, 0, true}, {"Name", ColumnType::Text, 10}}, {{"PK", {"Id"}, true}});
    std::vector<std::vector<ColumnValue>> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({{"Name", std::string("n" + std::to_string(i))}});
    EXPECT_EQ(editor->insertMany("T", rows).size(), 300u);
    rows.push_back({{"Name", std::string("far too long for ten")}});
    EXPECT_THROW(editor->insertMany("T", rows), Error);
    EXPECT_EQ(editor->database().table("T").rowCount(), 300u);

    // From a source, in batches of 64: the last batch is short.
    int produced = 0;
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
    EXPECT_EQ(stored.back().values[0], Value(int32_t(1300)));
    testing::expectMdbtoolsAgrees(file);
}

}  // namespace
}  // namespace morvik::jet

namespace morvik::jet {
namespace {

// jettool demo: the demonstration database passes the check and mdbtools reads it alike.
TEST(DemoDatabaseTest, BuiltByTheEngineAndReadByMdbtools)
{
    auto folder = testing::copyFixture("adox_jet4.mdb").parent_path();
    auto demo = folder / "示例数据库.mdb";
    std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + JETTOOL_PATH + " demo '" + demo.string() +
                          "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(folder / "adox_jet4.mdb");
    EXPECT_FALSE(std::filesystem::exists(folder / "示例数据库.mdb.building"));
    checkFile(demo);
    EXPECT_EQ(readRows(demo, "客户").size(), 60u);
    EXPECT_EQ(readRows(demo, "订单").size(), 320u);
    testing::expectMdbtoolsAgrees(demo);
    EXPECT_NE(std::system(command.c_str()), 0) << "an existing file is not made anew";
}

}  // namespace
}  // namespace morvik::jet
