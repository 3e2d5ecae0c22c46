// Rows added and deleted with the mouse and the edit menu on the main window,
// checked in the file afterwards by the engine and by mdbtools.
#include "main_window_fixture.h"
#include "written_file.h"

#include <QAction>
#include <QMenu>
#include <functional>

using namespace morvik;
using namespace morvik::testing;

namespace {

// A table of every common type with two records (buildTypedTable).
class AddedRowsInFile : public MainWindowFixture {
protected:
    // Each test starts from a rebuilt copy. Its two records are read back from the file into
    // before, the baseline that every expected list extends.
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        MainWindowFixture::SetUp();
        openTable();
        before = readBack(file, kBuiltTable);
        ASSERT_EQ(before.size(), 2);
    }

    // openBuilt replaces the copy with a freshly built file, so each call discards the writes of
    // the one before.
    void openTable()
    {
        openBuilt(buildTypedTable);
        selectTable(kBuiltTable);
        ASSERT_EQ(grid().ListItems().Count(), 2);
    }

    QList<Record> beforeAnd(const Record& added) const { return QList<Record>(before) << added; }

    // Three ways to leave the added row; each one should write it.
    enum class Leave { otherRow, belowLastRow, rightButtonOnOtherRow };

    void leave(Leave how)
    {
        switch (how) {
        case Leave::otherRow: clickCell(0, 1); break;
        case Leave::belowLastRow: clickBelowRows(); break;
        case Leave::rightButtonOnOtherRow: clickCell(0, 2, Qt::RightButton); break;
        }
    }

    QList<Record> before;
};

}  // namespace

TEST_F(AddedRowsInFile, ARenamedAndFilledRowIsWrittenOnceWhenLeftAndThenLeadsToItsRecord)
{
    struct Case {
        const char* how;
        Leave leave;
    };
    const Case cases[] = {
        {"a click on another row", Leave::otherRow},
        {"a click below the last row", Leave::belowLastRow},
        {"a right click on another row", Leave::rightButtonOnOtherRow},
    };
    const Record added{{"A", "added"}, {"B", "new B"}, {"E", 77.0}, {"I", 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The first case uses the table SetUp opened. Each later case reopens a fresh copy so that
        // before still matches the file.
        if (&c != cases)
            openTable();
        messages.clear();
        window->addh->trigger();
        renameRow(2, "added");
        editCell(2, 1, "new B");
        editCell(2, 4, "77");  // another cell of the same row writes no record
        EXPECT_EQ(readBack(file, kBuiltTable), before);
        leave(c.leave);
        window->editmenu->hide();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(window->st.mode, browse);
        // The click that wrote the row makes the clicked row current, with its position.
        EXPECT_EQ(window->st.curpos, c.leave == Leave::belowLastRow ? 0 : 1);
        // A curpos of 0 after a click below the rows means no row is current, so Label2 is checked
        // only for the other two ways of leaving.
        if (c.leave != Leave::belowLastRow) {
            EXPECT_EQ(window->Label2->text(), "1");
        }
        EXPECT_EQ(readBack(file, kBuiltTable), beforeAnd(added));
        // Further clicks write the row no second time.
        const QByteArray written = fileBytes(file);
        // Clicks on another row, on the written row and below the rows must leave the file's bytes
        // identical.
        clickCell(1, 2);
        clickCell(2, 1);
        clickBelowRows();
        EXPECT_EQ(fileBytes(file), written);
        // The written row leads to its own record.
        editCell(2, 3, "5");
        // Clicking another row commits the edit of column 3, which is field D.
        clickCell(0, 0);
        Record edited = added;
        edited.insert("D", 5.0);
        EXPECT_EQ(readBack(file, kBuiltTable), beforeAnd(edited));
    }
}

TEST_F(AddedRowsInFile, ARowStillNamedNewIsNotWrittenUntilItIsRenamed)
{
    const QByteArray unchanged = fileBytes(file);
    // Selecting row 1 first puts a position into Label2, and that text must not change while
    // adding.
    clickCell(1, 1);
    const QString label2 = window->Label2->text();
    window->addh->trigger();
    // The value typed into B while the name still reads New is kept in the grid but not written.
    editCell(2, 1, "typed");
    clickCell(0, 1);
    EXPECT_EQ(window->st.mode, adding);
    EXPECT_EQ(window->Label2->text(), label2);  // clicks while adding show no position
    EXPECT_EQ(fileBytes(file), unchanged);
    // Renaming releases the row: the next leave writes both the name and the value typed earlier.
    renameRow(2, "named later");
    clickBelowRows();
    EXPECT_EQ(window->st.mode, browse);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(readBack(file, kBuiltTable), beforeAnd({{"A", "named later"}, {"B", "typed"}, {"I", 0.0}}));
}

TEST_F(AddedRowsInFile, AValueTheFieldRefusesWritesNothingUntilItIsMended)
{
    const QByteArray unchanged = fileBytes(file);
    window->addh->trigger();
    renameRow(2, "refused");
    editCell(2, 2, "abc");  // C, a byte
    clickCell(0, 1);
    // The refused value raises the add error and keeps the window adding, and the file stays
    // untouched.
    EXPECT_EQ(messages, QStringList({"数据添加错误！"}));
    EXPECT_EQ(window->st.mode, adding);
    EXPECT_EQ(fileBytes(file), unchanged);
    messages.clear();
    // Mending the cell and leaving again writes the record with C as 5.
    editCell(2, 2, "5");
    clickCell(1, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(readBack(file, kBuiltTable), beforeAnd({{"A", "refused"}, {"C", 5.0}, {"I", 0.0}}));
}

TEST_F(AddedRowsInFile, InAOneFieldTableTheNameIsTheRecord)
{
    MORVIK_NEEDS_FIXTURES();
    openBuilt(buildOneFieldTable);
    selectTable(kBuiltTable);
    window->addh->trigger();
    // The single field is the name, so renaming row 1, below the existing record "only", is enough
    // to write it.
    renameRow(1, "solo");
    clickBelowRows();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(readBack(file, kBuiltTable), QList<Record>({{{"Name", "only"}}, {{"Name", "solo"}}}));
}

namespace {

class DeletedRowsInFile : public MainWindowFixture {};

}  // namespace

TEST_F(DeletedRowsInFile, TheRecordGoesAndTheRowsBelowStillLeadToTheirRecords)
{
    MORVIK_NEEDS_FIXTURES();
    struct Case {
        const char* what;
        std::function<void()> open;
        QString table;
        int page;
        int row;  // on the page, from 0
        int column;  // edited in the row that moves up
        QString field;
    };
    const Case cases[] = {
        {"an Access-made table with moved rows", [this] { openCopy("overflowTestV2000.mdb"); }, "Table1", 1, 2, 1,
         "data3"},
        {"page 2 of 50 records", [this] { openBuilt(buildCountingTable); }, kBuiltTable, 2, 2, 1, "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        selectTable(c.table);
        movePageBar(c.page);
        QList<Record> expected = readBack(file, c.table);
        const QString totals = window->Label1->text();
        QStringList shown = column(0);
        // Tags count from 1 across pages of 40. Page 2 with row 2 gives first = 41 and position =
        // 43.
        const qint32 first = (c.page - 1) * 40 + 1;
        const qint32 position = first + c.row;
        ASSERT_EQ(tags().value(c.row), position);

        // The right click opens the edit menu, whose delete removes the clicked row's record.
        clickCell(c.row, c.column, Qt::RightButton);
        ASSERT_TRUE(window->editmenu->isVisible());
        window->delh->trigger();
        window->editmenu->hide();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // position counts from 1, while the list counts from 0.
        expected.removeAt(position - 1);
        EXPECT_EQ(readBack(file, c.table), expected);
        shown.removeAt(c.row);
        EXPECT_EQ(column(0), shown);
        // Tags are renumbered without a gap, while the totals label keeps its count.
        EXPECT_EQ(tags(), range(first, first + qint32(shown.size()) - 1));
        EXPECT_EQ(window->Label1->text(), totals);

        // The row that moved up into the deleted row's place leads to its own record.
        editCell(c.row, c.column, "moved up");
        clickCell(0, 0);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // After removeAt, index position − 1 holds the record that followed the deleted one, and
        // the moved-up row must lead to that record.
        expected[position - 1].insert(c.field, "moved up");
        EXPECT_EQ(readBack(file, c.table), expected);
    }
}

// After a delete, every filter and its cancelling count the table's live
// records, and the grid never reaches the deleted one.
TEST_F(DeletedRowsInFile, FiltersAfterADeleteShowOnlyTheLiveRecords)
{
    MORVIK_NEEDS_FIXTURES();
    openCopy("compIndexTestV2000.mdb");
    selectTable("Table1");
    const auto totals = [](int records, int pages) {
        return QStringLiteral("记录总数：%1\r\n\r\n全部页数：%2").arg(records).arg(pages);
    };
    ASSERT_EQ(window->Label1->text(), totals(512, 13));
    // Row 4 of page 1 is the fifth record. Deleting it leaves 511 live records.
    clickCell(4, 1, Qt::RightButton);
    ASSERT_TRUE(window->editmenu->isVisible());
    window->delh->trigger();
    window->editmenu->hide();

    choose("RS_AGENTE", "abc");
    // After the delete this filter counts 511 records and the next one counts 509, both still over
    // 13 pages.
    EXPECT_EQ(window->Label1->text(), totals(511, 13));
    EXPECT_EQ(grid().ListItems().Count(), 40);
    choose("DC_AGENTE", "def");
    EXPECT_EQ(window->Label1->text(), totals(509, 13));
    movePageBar(13);
    // 509 records fill 12 pages of 40 (480 rows), which leaves 29 rows for page 13.
    EXPECT_EQ(grid().ListItems().Count(), 29);
    choose("取消筛选", "");
    EXPECT_EQ(window->Label1->text(), totals(511, 13));
    EXPECT_EQ(tags(), range(1, 40));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(readBack(file, "Table1").size(), 511);
}
