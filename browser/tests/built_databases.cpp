/*
 * Builds the test tables in a database file. Each builder passes column definitions and records to
 * build. build first replaces the table's definition through rebuildTable, then opens an editor on
 * the same file and inserts the records in the order given. Every value a test later reads back
 * was therefore written through the engine.
 */
#include "built_databases.h"

#include "built_tables.h"
#include "jet/writing/database_editor.h"

namespace morvik::testing {

namespace {

using jet::ColumnType;
using jet::ColumnValue;

void build(const QString& file, const std::vector<jet::testing::NewColumn>& columns,
           const std::vector<std::vector<ColumnValue>>& records)
{
    // Each record names its columns, so those names must match the definitions passed here, which
    // replace the table's own before any insert.
    jet::testing::rebuildTable(file.toStdString(), kBuiltTable, columns);
    auto editor = jet::DatabaseEditor::open(file.toStdString());
    for (const auto& record : records)
        editor->insert(kBuiltTable, record);
}

jet::DateTime date(double daysSince1899) { return jet::DateTime{daysSince1899}; }

}  // namespace

void buildTypedTable(const QString& file)
{
    // jet::Currency holds the amount scaled by 10,000, so 35000 is the 3.5 that the header lists
    // for the first record.
    build(file,
          {{"A", ColumnType::Text, 50},
           {"B", ColumnType::Text, 100},
           {"C", ColumnType::Byte},
           {"D", ColumnType::Integer},
           {"E", ColumnType::Long},
           {"F", ColumnType::Double},
           {"G", ColumnType::DateTime},
           {"H", ColumnType::Currency},
           {"I", ColumnType::Boolean}},
          {{{"A", std::string("abcdefg")},
            {"B", std::string("hijklmnop")},
            {"C", uint8_t(2)},
            {"D", int16_t(222)},
            {"E", int32_t(333333333)},
            {"F", 444.555},
            {"G", date(27293)},  // 1974-09-21
            {"H", jet::Currency{35000}},
            {"I", true}},
           {{"A", std::string("a")},
            {"B", std::string("b")},
            {"C", uint8_t(0)},
            {"D", int16_t(0)},
            {"E", int32_t(0)},
            {"F", 0.0},
            {"G", date(29932)},  // 1981-12-12
            {"H", jet::Currency{0}},
            {"I", false}}});
}

void buildLongValueTable(const QString& file)
{
    build(file, {{"Name", ColumnType::Text, 30}, {"Picture", ColumnType::Ole}, {"Notes", ColumnType::Memo}},
          {{{"Name", std::string("first")},
            {"Picture", jet::Bytes(3000, 0xab)},
            {"Notes", std::string(3000, 'n')}}});
}

void buildOneFieldTable(const QString& file)
{
    build(file, {{"Name", ColumnType::Text, 30}}, {{{"Name", std::string("only")}}});
}

void buildCountingTable(const QString& file)
{
    std::vector<std::vector<ColumnValue>> records;
    // Name is built from the same number as N, so record 7 reads 7 and "record 7". A test can work
    // out any record's text from its N alone.
    for (int32_t n = 1; n <= 50; ++n)
        records.push_back({{"N", n}, {"Name", "record " + std::to_string(n)}});
    build(file, {{"N", ColumnType::Long}, {"Name", ColumnType::Text, 30}}, records);
}

}  // namespace morvik::testing
