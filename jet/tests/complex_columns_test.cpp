// Complex columns (attachments, multi-value fields, version history): each
// kind read from files Access made, an attachment's size from its wrapper,
// deleting a row together with its values (and the refusal when a flat
// table cannot be kept exact), and compaction keeping every value with its
// row. Every file written is checked and read by mdbtools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "jet/compaction/compaction.h"
#include "jet/complex/attachment_data.h"
#include "jet/complex/complex_columns.h"
#include "jet/complex/complex_values.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/indexes/index_key.h"
#include "jet/sql/sql_session.h"
#include "jet/writing/database_editor.h"
#include "command_output.h"
#include "needs_fixtures.h"
#include "write_support.h"

using namespace morvik::jet;
using namespace morvik::jet::testing;

namespace {

const char* const kComplexData = "accdb/complexDataTestV2010.accdb";
const char* const kResources = "MSysResources";

// One field's entries as text: files as "name size", versions as their texts
// oldest first, values as their text; joined by ", ".
std::string entriesText(const ComplexEntries& entries)
{
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    for (const AttachedFile& file : entries.files)
        add(file.name + " " + (file.size ? std::to_string(*file.size) : "?"));
    for (const SavedVersion& version : entries.versions)
        add(version.text);
    for (const Value& value : entries.values)
        add(value.toText());
    return text;
}

// Every row's complex fields, "column: entries" in column order, by the text
// of the row's `key` column.
std::map<std::string, std::vector<std::string>> complexContent(const std::filesystem::path& file,
                                                               const std::string& tableName, const std::string& key)
{
    auto db = Database::open(file);
    Table table = db->table(tableName);
    std::vector<ComplexValueReader> readers;
    for (ComplexColumn& column : findComplexColumns(*db, table))
        readers.emplace_back(*db, std::move(column));
    std::map<std::string, std::vector<std::string>> content;
    for (RowId id : table.rowIds()) {
        Row row = table.row(id);
        auto& fields = content[row.value(key).toText()];
        for (const ComplexValueReader& reader : readers)
            fields.push_back(reader.column().name + ": " + entriesText(reader.of(row.value(reader.column().position))));
    }
    return content;
}

std::string flatTableOf(const std::filesystem::path& file, const std::string& table, const std::string& column)
{
    auto db = Database::open(file);
    for (const ComplexColumn& complex : findComplexColumns(*db, db->table(table)))
        if (complex.name == column)
            return complex.flatTableName;
    return {};
}

// The values mdbtools reads in an integer column, sorted.
std::vector<int> mdbtoolsIntegers(const std::filesystem::path& file, const std::string& table,
                                  const std::string& column)
{
    const std::string printed = commandOutput("mdb-json '" + file.string() + "' '" + table + "'");
    const std::regex field("\"" + column + "\":(-?[0-9]+)");
    std::vector<int> values;
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), field); it != std::sregex_iterator(); ++it)
        values.push_back(std::stoi((*it)[1]));
    std::sort(values.begin(), values.end());
    return values;
}

void putU32(Bytes& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

TEST(ComplexColumns, EachKindReadsAsAccessStoredIt)
{
    MORVIK_NEEDS_FIXTURES();
    auto db = Database::open(fixture(kComplexData));
    std::vector<std::pair<std::string, ComplexKind>> columns;
    for (const ComplexColumn& column : findComplexColumns(*db, db->table("Table1")))
        columns.emplace_back(column.name, column.kind);
    const std::vector<std::pair<std::string, ComplexKind>> expectedColumns = {
        {"VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880", ComplexKind::VersionHistory},
        {"multi-value-data", ComplexKind::MultiValue},
        {"attach-data", ComplexKind::Attachment}};
    EXPECT_EQ(columns, expectedColumns);

    const std::string history = "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880: ";
    const std::map<std::string, std::vector<std::string>> expected = {
        {"row1", {history, "multi-value-data: ", "attach-data: "}},
        {"row2", {history + "row2-memo", "multi-value-data: value1, value4",
                  "attach-data: test_data.txt 38, test_data2.txt 43"}},
        {"row3", {history + "row3-memo, row3-memo-revised, row3-memo-again",
                  "multi-value-data: value1, value2, value3, value4", "attach-data: "}},
        {"row4", {history + "row4-memo", "multi-value-data: ", "attach-data: test_data2.txt 43"}},
    };
    EXPECT_EQ(complexContent(fixture(kComplexData), "Table1", "id"), expected);
    EXPECT_EQ(complexContent(fixture(kComplexData), kResources, "Name"),
              (std::map<std::string, std::vector<std::string>>{{"Office Theme", {"Data: Office Theme.thmx 3096"}}}));
}

TEST(ComplexColumns, ATemplateOfAnotherShapeIsReadAsUnknown)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = fixture("accdb/unsupportedFieldsTestV2007.accdb");
    auto db = Database::open(file);
    auto columns = findComplexColumns(*db, db->table("Test"));
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].kind, ComplexKind::Unknown);
    // Its values are of a type this reader does not know; each still counts.
    ComplexValueReader reader(*db, columns[0]);
    EXPECT_EQ(reader.of(Value(int32_t(1))).size(), 1u);
    EXPECT_EQ(reader.of(Value(int32_t(2))).size(), 2u);
    EXPECT_EQ(reader.of(Value(int32_t(3))).size(), 0u);
    EXPECT_EQ(reader.of(Value(Null{})).size(), 0u);
}

TEST(ComplexColumns, AnAttachmentsSizeComesFromItsWrapper)
{
    // Header: its length, a u32, the extension's character count and text.
    Bytes header;
    putU32(header, 16);
    putU32(header, 1);
    putU32(header, 2);
    for (uint8_t unit : {uint8_t('x'), uint8_t(0), uint8_t(0), uint8_t(0)})
        header.push_back(unit);
    auto wrapped = [&](uint32_t form, uint32_t length, const Bytes& rest) {
        Bytes bytes;
        putU32(bytes, form);
        putU32(bytes, length);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    Bytes stored = header;
    stored.insert(stored.end(), {1, 2, 3, 4, 5});
    struct Case {
        const char* what;
        Bytes data;
        std::optional<uint64_t> size;
    };
    const Case cases[] = {
        {"stored as it is", wrapped(0, 21, stored), 5},
        {"an empty file", wrapped(0, 16, header), 0},
        {"a form Access does not write", wrapped(2, 21, stored), std::nullopt},
        {"a header longer than the content", wrapped(0, 10, stored), std::nullopt},
        {"no header", wrapped(0, 21, {}), std::nullopt},
        {"a damaged deflate stream", wrapped(1, 21, stored), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attachmentFileSize(c.data), c.size) << c.what;
}

// The resources of this Access 2007 file are attachments whose tables this
// engine keeps exact.
TEST(ComplexColumns, DeletingARowDeletesItsAttachments)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = copyFixture("accdb/odbcLinkerTestV2007.accdb");
    const std::string flat = flatTableOf(file, kResources, "Data");
    auto before = complexContent(file, kResources, "Id");
    ASSERT_EQ(before.at("8"), std::vector<std::string>{"Data: Resource.png 1375"});
    ASSERT_EQ(mdbtoolsIntegers(file, flat, "_Data"), (std::vector<int>{2, 5, 8, 11, 18, 137}));
    {
        auto editor = DatabaseEditor::open(file);
        Table table = editor->database().table(kResources);
        for (RowId id : table.rowIds())
            if (table.row(id).value("Id") == Value(int32_t(8)))
                editor->remove(kResources, id);
    }
    before.erase("8");
    EXPECT_EQ(complexContent(file, kResources, "Id"), before);
    checkFile(file);
    EXPECT_EQ(mdbtoolsIntegers(file, kResources, "Data"), (std::vector<int>{2, 5, 11, 18, 137}));
    EXPECT_EQ(mdbtoolsIntegers(file, flat, "_Data"), (std::vector<int>{2, 5, 11, 18, 137}));
    std::filesystem::remove_all(file.parent_path());
}

// Access's own test table: its complex column's values are of a type whose
// index keys this engine cannot build, so a row holding some cannot go,
// however it is deleted; a row holding none can.
TEST(ComplexColumns, ARowWhoseValuesCannotBeKeptExactIsRefusedWhole)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = copyFixture("accdb/unsupportedFieldsTestV2007.accdb");
    const std::vector<uint8_t> original = fileBytes(file);
    const std::string flat = flatTableOf(file, "Test", "UnknownComplex");
    {
        auto editor = DatabaseEditor::open(file);
        Table table = editor->database().table("Test");
        for (RowId id : table.rowIds())
            if (table.row(id).value("ID") == Value(int32_t(2))) {
                try {
                    editor->remove("Test", id);
                    ADD_FAILURE() << "the delete was not refused";
                } catch (const Error& error) {
                    EXPECT_EQ(error.kind(), ErrorKind::Unsupported);
                    EXPECT_NE(std::string(error.what()).find("\"Value\""), std::string::npos) << error.what();
                }
            }
        sql::SqlSession session(*editor);
        EXPECT_NE(errorOf(session, "DELETE FROM Test WHERE ID = 2"), "no error");
        EXPECT_EQ(fileBytes(file), original);
        EXPECT_EQ(session.run("DELETE FROM Test WHERE ID = 3").changes, 1);
    }
    checkFile(file);
    EXPECT_EQ(mdbtoolsIntegers(file, "Test", "ID"), (std::vector<int>{1, 2}));
    EXPECT_EQ(mdbtoolsIntegers(file, flat, "_UnknownComplex"), (std::vector<int>{1, 2, 2}));
    std::filesystem::remove_all(file.parent_path());
}

// Every kind at once, deleted by SQL; the table's text key is in the
// General sort order of Access 2010, so this runs once the engine builds
// its keys.
TEST(ComplexColumns, DeletingRowsDeletesTheirValuesOfEveryKind)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = copyFixture(kComplexData);
    {
        auto db = Database::open(file);
        if (std::string reason = indexKeysUnsupportedReason(db->table("Table1").definition()); !reason.empty())
            GTEST_SKIP() << reason;
    }
    auto before = complexContent(file, "Table1", "id");
    {
        auto editor = DatabaseEditor::open(file);
        sql::SqlSession session(*editor);
        EXPECT_EQ(session.run("DELETE FROM Table1 WHERE id IN ('row2', 'row3')").changes, 2);
    }
    before.erase("row2");
    before.erase("row3");
    EXPECT_EQ(complexContent(file, "Table1", "id"), before);
    checkFile(file);
    // What row 4 holds is all that is left: one version, one attachment.
    EXPECT_EQ(mdbtoolsIntegers(file, flatTableOf(file, "Table1", "attach-data"), "_attach-data"),
              std::vector<int>{4});
    EXPECT_EQ(mdbtoolsIntegers(file, flatTableOf(file, "Table1", "multi-value-data"), "_multi-value-data"),
              std::vector<int>{});
    const std::string history = "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880";
    EXPECT_EQ(mdbtoolsIntegers(file, flatTableOf(file, "Table1", history), "_" + history), std::vector<int>{4});
    std::filesystem::remove_all(file.parent_path());
}

// The tables each file's complex columns belong to, by the column that names their rows.
struct CompactedFile {
    const char* name;
    std::vector<std::pair<std::string, std::string>> tables;
};

void expectCompactionKeepsComplexValues(const CompactedFile& c)
{
    SCOPED_TRACE(c.name);
    const auto source = copyFixture(c.name);
    const auto target = source.parent_path() / "compacted.accdb";
    compactDatabase(source, target);
    checkFile(target);
    // The complex columns are found again through the renumbered catalog ids.
    for (const auto& [table, key] : c.tables)
        EXPECT_EQ(complexContent(target, table, key), complexContent(source, table, key)) << table;
    const std::string command = std::string(PYTHON3_PATH) + " " + COMPARE_COMPACTED + " " + JETTOOL_PATH + " '" +
                                source.string() + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << "mdbtools reads the compacted file differently: " << command;
    std::filesystem::remove_all(source.parent_path());
}

TEST(ComplexColumns, CompactionKeepsEveryValueWithItsRow)
{
    MORVIK_NEEDS_FIXTURES();
    expectCompactionKeepsComplexValues({"accdb/odbcLinkerTestV2007.accdb", {{kResources, "Id"}}});
    expectCompactionKeepsComplexValues(
        {"accdb/unsupportedFieldsTestV2007.accdb", {{"Test", "ID"}, {kResources, "Name"}}});
}

// The catalog's names are keyed in the General sort order of Access 2010, so
// this runs once the engine builds those keys.
TEST(ComplexColumns, CompactionKeepsValuesOfEveryKind)
{
    MORVIK_NEEDS_FIXTURES();
    {
        auto db = Database::open(fixture(kComplexData));
        if (std::string reason = indexKeysUnsupportedReason(db->table("MSysObjects").definition()); !reason.empty())
            GTEST_SKIP() << reason;
    }
    const auto source = copyFixture(kComplexData);
    const auto target = source.parent_path() / "compacted.accdb";
    compactDatabase(source, target);
    checkFile(target);
    for (const auto& [table, key] : {std::pair{"Table1", "id"}, std::pair{kResources, "Name"}})
        EXPECT_EQ(complexContent(target, table, key), complexContent(source, table, key)) << table;
    // mdbtools finds every value under the same row id in the copy.
    for (const char* column : {"attach-data", "multi-value-data"}) {
        const std::string owner = std::string("_") + column;
        EXPECT_EQ(mdbtoolsIntegers(target, flatTableOf(target, "Table1", column), owner),
                  mdbtoolsIntegers(source, flatTableOf(source, "Table1", column), owner))
            << column;
    }
    std::filesystem::remove_all(source.parent_path());
}
