// Complex fields of Access 2007 and later files through a Recordset: the
// text the grid shows for each kind, the refusal of an edit, and a delete
// that cannot keep a field's values, followed by what a user does next.
#include "dbconn/ado_types.h"
#include "dbconn/complex_text.h"
#include "dbconn/connection.h"
#include "dbconn/recordset.h"

#include "fixtures.h"
#include "needs_fixtures.h"
#include "record_access_support.h"

#include <QStringList>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using namespace morvik;
using morvik::testing::errorOf;
using morvik::testing::printedLines;

namespace {

QString jetString(const std::filesystem::path& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QString::fromStdString(path.string());
}

// Each record's fields as the grid shows them, joined by " | ".
QStringList shownRecords(Recordset& rs)
{
    QStringList records;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (int i = 0; i < rs.fields().Count(); ++i)
            fields << rs.field(i).text();
        records << fields.join(" | ");
    }
    return records;
}

}  // namespace

TEST(ComplexFields, EachKindShowsAsTextAndIsReadOnly)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("accdb/complexDataTestV2010.accdb");
    Connection cn;
    cn.Open(jetString(file));
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("Table1", cn, adOpenKeyset, adLockOptimistic);
    // id | version history | memo | append-only memo | multi-value | attachments
    EXPECT_EQ(shownRecords(rs), QStringList({
                                    "row1 |  |  |  |  | ",
                                    "row2 | row2-memo | row2-memo | row2-memo | value1; value4 | "
                                    "test_data.txt (38 B); test_data2.txt (43 B)",
                                    "row3 | row3-memo-again | row3-memo | row3-memo-again | "
                                    "value1; value2; value3; value4 | ",
                                    "row4 | row4-memo | row4-memo | row4-memo |  | test_data2.txt (43 B)",
                                }));
    for (const char* name : {"multi-value-data", "attach-data", "VersionHistory_F5F8918F-0A3F-4DA9-AE71-184EE5012880"}) {
        EXPECT_TRUE(rs.field(name).info().readOnly) << name;
        EXPECT_EQ(rs.field(name).Type(), adLongVarWChar) << name;
    }
    EXPECT_FALSE(rs.field("memo-data").info().readOnly);

    // Filtering by what the grid shows, as a user would.
    rs.setFilter("[multi-value-data] LIKE '*value2*'");
    EXPECT_EQ(shownRecords(rs).size(), 1);
    rs.setFilter("[attach-data] = 'test_data2.txt (43 B)'");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.field("id").text(), "row4");
    rs.setFilter("[attach-data] Is Null");
    EXPECT_EQ(rs.RecordCount(), 2);
    std::filesystem::remove_all(file.parent_path());
}

TEST(ComplexFields, SizesReadAsPeopleWriteThem)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},       {1023, "1023 B"},       {1024, "1 KB"},         {3096, "3 KB"},
        {12595, "12.3 KB"}, {5 * 1048576, "5 MB"}, {1073741824, "1 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(fileSizeText(bytes), QString(text)) << bytes;
}

// Access's own test table has a complex column of an unknown kind: shown by
// the count of its values, refused when edited; a record holding values the
// engine cannot keep exact is not deleted, one holding none is.
TEST(ComplexFields, AnEditIsRefusedAndNothingIsWritten)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("accdb/unsupportedFieldsTestV2007.accdb");
    const std::string mdbJson = "mdb-json '" + file.string() + "' Test";
    const QStringList before = printedLines(mdbJson);
    {
        Connection cn;
        cn.Open(jetString(file));
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("Test", cn, adOpenKeyset, adLockOptimistic);
        ASSERT_EQ(rs.RecordCount(), 3);
        std::vector<QString> shown;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            shown.push_back(rs.field("UnknownComplex").text());
        EXPECT_EQ(shown, (std::vector<QString>{"(1 项)", "(2 项)", ""}));

        rs.setAbsolutePosition(2);
        EXPECT_EQ(errorOf([&] { rs.field("UnknownComplex").setValue(QString("x")); }),
                  "field UnknownComplex is read-only");
        EXPECT_EQ(errorOf([&] { rs.Delete(); }).contains("cannot build"), true);
        EXPECT_EQ(rs.RecordCount(), 3);

        rs.setAbsolutePosition(3);
        EXPECT_EQ(errorOf([&] { rs.Delete(); }), "no error");
        rs.setFilter("ID > 1");
        EXPECT_EQ(rs.RecordCount(), 1);
        rs.setFilter("");
        EXPECT_EQ(rs.RecordCount(), 2);
    }
    QStringList expected = before;
    expected.removeLast();
    EXPECT_EQ(printedLines(mdbJson), expected);
    std::filesystem::remove_all(file.parent_path());
}
