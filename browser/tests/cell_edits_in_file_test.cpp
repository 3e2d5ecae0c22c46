// Cell edits made with the mouse and keyboard on the main window, checked in
// the file afterwards by the engine and by mdbtools.
#include "main_window_fixture.h"
#include "written_file.h"

#include <QMenu>

using namespace morvik;
using namespace morvik::testing;

namespace {

// A table of every common type with two records (buildTypedTable).
class CellEditsInFile : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openTable();
        before = readBack(file, kBuiltTable);
        ASSERT_EQ(before.size(), 2);
    }

    void openTable()
    {
        openBuilt(buildTypedTable);
        selectTable(kBuiltTable);
        ASSERT_EQ(grid().ListItems().Count(), 2);
    }

    // The records as they were, with one field of one record changed.
    QList<Record> beforeWith(int record, const QString& field, const QVariant& value) const
    {
        QList<Record> expected = before;
        expected[record].insert(field, value);
        return expected;
    }

    QList<Record> before;
};

// How the user leaves the cell that was typed into.
enum class Leave { otherCell, sameCell, firstColumn, belowLastRow, rightButtonOnOtherRow, middleButtonOnOtherCell };

}  // namespace

TEST_F(CellEditsInFile, ATypedValueReachesItsRecordHoweverTheCellIsLeftAndOnlyOnce)
{
    struct Case {
        const char* how;
        int row, column;
        QString typed;
        Leave leave;
        const char* field;
        QVariant stored;
    };
    const Case cases[] = {
        {"another cell", 0, 1, "saved by a click", Leave::otherCell, "B", "saved by a click"},
        {"the same cell", 1, 4, "12345", Leave::sameCell, "E", 12345.0},
        {"the first column", 0, 3, "-7", Leave::firstColumn, "D", -7.0},
        {"below the last row", 1, 7, "12.25", Leave::belowLastRow, "H", 12.25},
        {"right button on another row", 1, 1, "右键之前", Leave::rightButtonOnOtherRow, "B", "右键之前"},
        {"middle button", 0, 5, "2.5", Leave::middleButtonOnOtherCell, "F", 2.5},
        {"a date", 1, 6, "2001-02-03", Leave::otherCell, "G", "2001-02-03 00:00:00"},
        {"a yes/no", 1, 8, "True", Leave::otherCell, "I", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (&c != cases)
            openTable();
        editCell(c.row, c.column, c.typed);
        const int other = 1 - c.row;
        switch (c.leave) {
        case Leave::otherCell: clickCell(other, 2); break;
        case Leave::sameCell: clickCell(c.row, c.column); break;
        case Leave::firstColumn: clickCell(other, 0); break;
        case Leave::belowLastRow: clickBelowRows(); break;
        case Leave::rightButtonOnOtherRow: clickCell(other, 2, Qt::RightButton); break;
        case Leave::middleButtonOnOtherCell: clickCell(other, 2, Qt::MiddleButton); break;
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(grid().ListItems().item(c.row + 1).SubItems(c.column), c.typed);
        EXPECT_EQ(readBack(file, kBuiltTable), beforeWith(c.row, c.field, c.stored));
        if (c.leave == Leave::sameCell) {
            EXPECT_EQ(window->Text1->text(), c.typed);
        }
        if (c.leave == Leave::rightButtonOnOtherRow) {
            EXPECT_TRUE(window->editmenu->isVisible());
            window->editmenu->hide();
        }
        // The edit is written: the clicks after it write nothing more.
        const QByteArray written = fileBytes(file);
        clickCell(other, 1);
        clickCell(c.row, 2);
        EXPECT_EQ(fileBytes(file), written);
    }
}

TEST_F(CellEditsInFile, AFirstColumnLabelEditReachesFieldZeroOfItsRecord)
{
    renameRow(1, "renamed");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(grid().ListItems().item(2).Text(), "renamed");
    EXPECT_EQ(readBack(file, kBuiltTable), beforeWith(1, "A", "renamed"));
}

TEST_F(CellEditsInFile, AValueTheFieldRefusesLeavesTheFileAsItWasAndIsNotStoredLater)
{
    struct Case {
        const char* what;
        int column;
        QString typed;
    };
    const Case cases[] = {
        {"letters in a byte", 2, "abc"},
        {"a byte out of range", 2, "300"},
        {"an integer out of range", 3, "40000"},
        {"no date", 6, "31.31.2001x"},
        {"a text longer than its field", 1, QString(101, 'x')},
        {"no yes/no", 8, "perhaps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != cases)
            openTable();
        messages.clear();
        const QByteArray unchanged = fileBytes(file);
        editCell(0, c.column, c.typed);
        clickCell(1, 0);
        EXPECT_EQ(messages, QStringList({"数据保存错误！"}));
        EXPECT_EQ(grid().ListItems().item(1).SubItems(c.column), c.typed);
        EXPECT_EQ(fileBytes(file), unchanged);
        // The refused value is not stored with the next edit either.
        messages.clear();
        editCell(1, 1, "next");
        clickCell(0, 0);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(readBack(file, kBuiltTable), beforeWith(1, "B", "next"));
    }
}

namespace {

// A table of a text, a long binary and a long text field with one record
// (buildLongValueTable).
class LongValuesInFile : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openBuilt(buildLongValueTable);
        selectTable(kBuiltTable);
        before = readBack(file, kBuiltTable);
        ASSERT_EQ(before.size(), 1);
    }

    QList<Record> before;
};

}  // namespace

TEST_F(LongValuesInFile, ALongBinaryCellShowsItsMarkAndATypedTextIsNotWritten)
{
    EXPECT_EQ(grid().ListItems().item(1).SubItems(1), "二进制数据");
    const QByteArray unchanged = fileBytes(file);
    editCell(0, 1, "typed over the picture");
    clickCell(0, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(grid().ListItems().item(1).SubItems(1), "typed over the picture");
    EXPECT_EQ(fileBytes(file), unchanged);
}

TEST_F(LongValuesInFile, ALongTextTypedIntoTheEditorIsStoredWhole)
{
    const QString notes = QString(2500, QChar(u'长')) + "end";
    clickCell(0, 2);
    QTest::keyClicks(window->Text1, "x");  // the user's change marks the edit
    window->Text1->setText(notes);         // typing 2,500 keys adds nothing to the test
    clickCell(0, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    QList<Record> expected = before;
    expected[0].insert("Notes", notes);
    EXPECT_EQ(readBack(file, kBuiltTable), expected);
}

namespace {

class ComplexFieldEdits : public MainWindowFixture {};

}  // namespace

// A complex field (here of a kind only Access knows) is shown but not written:
// the edit is refused with its own message and the cell shows what is stored.
TEST_F(ComplexFieldEdits, AnEditIsRefusedWithItsMessageAndTheCellKeepsWhatIsStored)
{
    MORVIK_NEEDS_FIXTURES();
    openFile(QString::fromStdString(jet::testing::copyFixture("accdb/unsupportedFieldsTestV2007.accdb").string()));
    selectTable("Test");
    ASSERT_EQ(grid().ListItems().Count(), 3);
    const int complexColumn = 3;
    ASSERT_EQ(grid().ListItems().item(1).SubItems(complexColumn), "(1 项)");
    const QByteArray unchanged = fileBytes(file);
    editCell(0, complexColumn, "typed over");
    clickCell(1, 0);
    EXPECT_EQ(messages, QStringList({"该字段是附件、多值或版本历史字段，只能查看，不能修改。"}));
    EXPECT_EQ(grid().ListItems().item(1).SubItems(complexColumn), "(1 项)");
    EXPECT_EQ(fileBytes(file), unchanged);
}
