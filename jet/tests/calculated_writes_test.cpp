// Writing a table with calculated columns (calcFieldTestV2010.accdb): the
// stored results follow every insert and update, a calculated column cannot
// be set, and a table whose expressions the engine cannot evaluate is not
// written at all. Every written file passes the structure check and is read
// by mdbtools.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "fixtures.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/writing/database_editor.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::checkFile;
using testing::copyFixture;
using testing::fileBytes;

constexpr const char* kCalcFixture = "accdb/calcFieldTestV2010.accdb";

std::string text(Database& db, RowId id, const char* column)
{
    return db.table("Table1").row(id).value(column).toText();
}

TEST(CalculatedWritesTest, ResultsFollowInsertsAndUpdates)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = copyFixture(kCalcFixture);
    RowId bart, ann;
    {
        auto editor = DatabaseEditor::open(file);
        bart = editor->database().table("Table1").rowIds()[1];
        editor->update("Table1", bart, {{"FirstName", std::string("Lisa")}, {"Salary", Currency{12000000000}}});
        ann = editor->insert("Table1", {{"FirstName", std::string("Ann")},
                                        {"LastName", std::string("Lee")},
                                        {"Salary", int32_t(52)},
                                        {"Popularity", int32_t(2)}});
    }
    checkFile(file);
    testing::expectMdbtoolsAgrees(file);

    auto db = Database::open(file);
    struct Expected {
        RowId* row;
        const char* column;
        const char* value;
    };
    const Expected expected[] = {
        {&bart, "LastFirst", "Simpson, Lisa"},  // [LastName] & ", " & [FirstName]
        {&bart, "LastFirstLen", "13"},          // Len([LastFirst]): another result
        {&bart, "MonthlySalary", "100000.0000"},
        {&bart, "IsRich", "true"},
        {&bart, "AllNames", "Simpson, Lisa=Simpson, Lisa"},  // a long text result
        {&ann, "LastFirst", "Lee, Ann"},
        {&ann, "MonthlySalary", "4.3333"},  // [Salary]/12 as Currency
        {&ann, "WeeklySalary", "1"},
        {&ann, "IsRich", "false"},
        {&ann, "BoolTest", "true"},
        {&ann, "FloatTest", "3.38"},  // [Salary]*0.13/[DecimalTest], a Single
        {&ann, "BigNumTest", "3844.54256400817"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(text(*db, *e.row, e.column), e.value) << e.column;

    // The next change recomputes from the stored values again.
    {
        auto editor = DatabaseEditor::open(file);
        editor->update("Table1", ann, {{"LastName", Null{}}});
    }
    db = Database::open(file);
    EXPECT_EQ(text(*db, ann, "LastFirstLen"), "");
    checkFile(file);
}

TEST(CalculatedWritesTest, RefusesToSetACalculatedColumn)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = copyFixture(kCalcFixture);
    const auto before = fileBytes(file);
    auto editor = DatabaseEditor::open(file);
    const RowId first = editor->database().table("Table1").rowIds()[0];
    for (const char* column : {"LastFirst", "IsRich", "AllNames"}) {
        try {
            editor->update("Table1", first, {{column, std::string("x")}});
            ADD_FAILURE() << column << " was set";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), ErrorKind::Unsupported);
            EXPECT_NE(std::string(error.what()).find("column " + std::string(column) + " is calculated"),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_THROW(editor->insert("Table1", {{"LastFirstLen", int32_t(3)}}), Error);
    editor.reset();
    EXPECT_EQ(fileBytes(file), before);
}

// Len() renamed to a function the engine does not have, in the copy's
// stored expression: the table is then read, not written.
TEST(CalculatedWritesTest, AnExpressionTheEngineCannotEvaluateKeepsTheTableReadOnly)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = copyFixture(kCalcFixture);
    auto bytes = fileBytes(file);
    const std::u16string from = u"Len([LastFirst])", to = u"X";
    const std::string fromBytes(reinterpret_cast<const char*>(from.data()), from.size() * 2);
    // Access left older copies of the properties in the file too.
    std::string all(bytes.begin(), bytes.end());
    size_t patched = 0;
    for (size_t at = all.find(fromBytes); at != std::string::npos; at = all.find(fromBytes, at + 1), ++patched)
        bytes[at] = uint8_t(to[0]);
    ASSERT_GT(patched, 0u);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    auto editor = DatabaseEditor::open(file);
    const RowId first = editor->database().table("Table1").rowIds()[0];
    try {
        editor->update("Table1", first, {{"City", std::string("Metropolis")}});
        ADD_FAILURE() << "the table was written";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), ErrorKind::Unsupported);
        EXPECT_NE(std::string(error.what()).find("LastFirstLen"), std::string::npos) << error.what();
    }
    editor.reset();
    EXPECT_EQ(fileBytes(file), bytes);
    // Still read as before.
    EXPECT_EQ(text(*Database::open(file), first, "LastFirstLen"), "12");
}

}  // namespace
}  // namespace morvik::jet
