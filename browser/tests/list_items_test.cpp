// Rows, columns, tags and sorting of the table grid.
#include "grid_fixture.h"

#include <QSignalSpy>

#include <climits>

namespace morvik {

using test::GridFixture;

namespace {

// Walks the rows by their 1-based display number, from 1 to Count(), and collects each row's Tag.
// The tests compare these lists to check row order and which rows survived. Fixture rows carry
// tags 101, 102, … in their starting order.
QList<int> tagsInDisplayOrder(ListView& grid)
{
    QList<int> tags;
    for (int i = 1; i <= grid.ListItems().Count(); ++i)
        tags << grid.ListItems().item(i).Tag();
    return tags;
}

}  // namespace

class ListItemsTest : public QObject {
    Q_OBJECT
private slots:
    // ListItems numbers rows from 1 in display order, while topLevelItem counts from 0. The handle
    // that Add returns keeps writing into its own row after an earlier row is removed.
    void rowsCountFromOneInDisplayOrder()
    {
        GridFixture f(3);
        ListView& grid = f.grid();
        QCOMPARE(grid.ListItems().Count(), 3);
        QCOMPARE(grid.ListItems().item(1).Text(), "1 ");
        QCOMPARE(grid.ListItems().item(3).SubItems(2), "c3");

        ListItem added = grid.ListItems().Add("New");
        QCOMPARE(grid.ListItems().Count(), 4);
        QCOMPARE(grid.ListItems().item(4).Text(), "New");
        added.setSubItems(1, "typed");
        // topLevelItem(3) is the fourth row, the one Add appended as item(4).
        QCOMPARE(grid.topLevelItem(3)->text(1), "typed");  // the handle is that row

        grid.ListItems().Remove(2);
        QCOMPARE(grid.ListItems().Count(), 3);
        // Row 2 (tag 102) is gone, so the later rows move up one place; the added row was never
        // tagged, so its Tag() reads 0.
        QCOMPARE(tagsInDisplayOrder(grid), (QList<int>{101, 103, 0}));
        QCOMPARE(added.Text(), "New");  // handles follow their rows as others go
    }

    // Any index outside 1..Count() gives a null handle. Its setters do nothing, its getters return
    // an empty string, 0 or false, and Remove ignores the index. The int extremes test a
    // conversion such as i - 1 at its limits.
    void outOfRangeRowsAreHarmless()
    {
        GridFixture f(2);
        ListView& grid = f.grid();
        for (int i : {INT_MIN, -1, 0, 3, INT_MAX}) {
            ListItem none = grid.ListItems().item(i);
            QVERIFY(none.isNull());
            none.setText("x");
            none.setSubItems(1, "x");
            none.setTag(1);
            none.setSelected(true);
            QCOMPARE(none.Text(), QString());
            QCOMPARE(none.Tag(), 0);
            QVERIFY(!none.hasTag());
            QVERIFY(!none.Selected());
            grid.ListItems().Remove(i);
        }
        // Nothing was removed, and the first row still holds the fixture's sub-item.
        QCOMPARE(grid.ListItems().Count(), 2);
        QCOMPARE(grid.ListItems().item(1).SubItems(1), "b1");
    }

    // A handle becomes null once its row is removed, either singly or by Clear. It must not attach
    // to a new row, even if that row reuses the old row's address.
    void handleOfARemovedRowIsNull()
    {
        GridFixture f(2);
        ListView& grid = f.grid();
        ListItem first = grid.ListItems().item(1);
        grid.ListItems().Remove(1);
        QVERIFY(first.isNull());

        ListItem second = grid.ListItems().item(1);
        grid.ListItems().Clear();
        for (int i = 0; i < 4; ++i)
            grid.ListItems().Add("later");  // may reuse the removed rows' memory
        QVERIFY(second.isNull());
        // Writing through the stale handle must leave every new row's text untouched, as the loop
        // below checks.
        second.setText("stale");
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(grid.ListItems().item(i).Text(), "later");
    }

    // hasTag is separate from the tag's value, so 0 counts as a tag once it is set. Sub-items can
    // be stored past the current column count. Index 0 is the row text rather than a sub-item, so
    // indexes at or below 0, or at or above kMaxColumns, are ignored.
    void tagsAndSubItems()
    {
        GridFixture f(0);
        ListView& grid = f.grid();
        ListItem row = grid.ListItems().Add("x ");
        QVERIFY(!row.hasTag());
        QCOMPARE(row.Tag(), 0);
        for (qint32 tag : {0, 41, -7, INT_MIN, INT_MAX}) {
            row.setTag(tag);
            QVERIFY(row.hasTag());
            QCOMPARE(row.Tag(), tag);
        }

        QCOMPARE(row.SubItems(2), QString());
        row.setSubItems(5, "beyond the columns");  // three columns so far
        QCOMPARE(row.SubItems(5), "beyond the columns");
        grid.ColumnHeaders().Add("D");
        grid.ColumnHeaders().Add("E");
        grid.ColumnHeaders().Add("F");
        // The value written to sub-item 5 before the column existed appears in the sixth column
        // once the column is added.
        QCOMPARE(grid.topLevelItem(0)->text(5), "beyond the columns");

        row.setSubItems(0, "not a sub-item");
        row.setSubItems(-1, "not a sub-item");
        row.setSubItems(ListView::kMaxColumns, "too far");
        QCOMPARE(row.Text(), "x ");
        // SubItems(0) gives an empty string rather than the row's first-column text.
        QCOMPARE(row.SubItems(0), QString());
        QCOMPARE(row.SubItems(ListView::kMaxColumns), QString());
    }

    // Selection holds one row at most. Selecting a row also makes it current, and deselecting it
    // leaves nothing selected.
    void selectingARowDeselectsTheOthers()
    {
        GridFixture f(3);
        ListView& grid = f.grid();
        grid.ListItems().item(1).setSelected(true);
        grid.ListItems().item(3).setSelected(true);
        QVERIFY(!grid.ListItems().item(1).Selected());
        QVERIFY(grid.ListItems().item(3).Selected());
        // item(3) in 1-based numbering is topLevelItem(2).
        QCOMPARE(grid.currentItem(), grid.topLevelItem(2));
        grid.ListItems().item(3).setSelected(false);
        QVERIFY(grid.selectedItems().isEmpty());
    }

    // The fixture has three columns (A, B, C) at kDefaultColumnWidth. Asking for the width of a
    // column that does not exist gives 0.
    void columnsAddedAtTheDefaultWidthAndCleared()
    {
        GridFixture f(1);
        ListView& grid = f.grid();
        QCOMPARE(grid.ColumnHeaders().Count(), 3);
        QCOMPARE(grid.headerItem()->text(2), "C");
        for (int c = 0; c < 3; ++c)
            QCOMPARE(grid.columnWidthPixels(c), ListView::kDefaultColumnWidth);
        QCOMPARE(grid.columnWidthPixels(3), 0);
        QCOMPARE(grid.columnWidthPixels(-1), 0);

        grid.setColumnWidth(1, 250);  // the user widened it
        grid.ListItems().Clear();
        grid.ListItems().Add("1 ");
        // Clearing the rows keeps the column widths and headers, so a width the user set survives
        // a refill.
        QCOMPARE(grid.columnWidthPixels(1), 250);  // a page reload keeps the width
        QCOMPARE(grid.headerItem()->text(1), "B");

        grid.ColumnHeaders().Clear();
        QCOMPARE(grid.ColumnHeaders().Count(), 0);
        grid.ColumnHeaders().Add("名称");
        QCOMPARE(grid.ColumnHeaders().Count(), 1);
        QCOMPARE(grid.headerItem()->text(0), "名称");
        // After ColumnHeaders().Clear(), a newly added column starts again at the default width.
        QCOMPARE(grid.columnWidthPixels(0), ListView::kDefaultColumnWidth);
    }

    // ColumnClick reports the header section from 1, so a click on section 2 gives 3 and a click
    // on section 0 gives 1. A header click never reorders the rows itself.
    void headerClickReportsIndexFromOneAndLeavesOrder()
    {
        GridFixture f(3);
        ListView& grid = f.grid();
        QSignalSpy clicks(&grid, &ListView::ColumnClick);
        QHeaderView* head = grid.header();
        for (int c : {2, 0}) {
            // The click lands 10 pixels inside the section, half-way down the header.
            QTest::mouseClick(head->viewport(), Qt::LeftButton, {},
                              QPoint(head->sectionViewportPosition(c) + 10, head->height() / 2));
        }
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.at(0).at(0).toInt(), 3);
        QCOMPARE(clicks.at(1).at(0).toInt(), 1);
        QVERIFY(!grid.Sorted());  // sorting is the program's decision
        QCOMPARE(tagsInDisplayOrder(grid), (QList<int>{101, 102, 103}));

        grid.setSorted(true);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, QPoint(10, head->height() / 2));
        // With sorting on (key 0, ascending by default), the click leaves the indicator on the
        // grid's own key and order. The rows "1 ", "2 ", "3 " stay where they are.
        QCOMPARE(head->sortIndicatorSection(), 0);  // the arrow shows the grid's order,
        QCOMPARE(head->sortIndicatorOrder(), Qt::AscendingOrder);  // not a flipped one
        QCOMPARE(tagsInDisplayOrder(grid), (QList<int>{101, 102, 103}));
    }

    // key is the column, and order 0 ascends while 1 descends. Numbers compare by value and a
    // blank comes first, so the tags go 3 (" "), 5 ("2 "), 2 ("9 "), 1 ("10 "), 4 ("100 "). Text
    // is compared the same way: "", "a2", "a10", "b", "c1".
    void sortsByColumnTextWithTagsKept_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("order");
        QTest::addColumn<QList<int>>("tags");
        // Column 0: "10 ", "9 ", " ", "100 ", "2 "; column 1: "b", "a10", "a2", "", "c1".
        QTest::newRow("numbers ascending") << 0 << 0 << QList<int>{3, 5, 2, 1, 4};
        QTest::newRow("numbers descending") << 0 << 1 << QList<int>{4, 1, 2, 5, 3};
        QTest::newRow("texts ascending") << 1 << 0 << QList<int>{4, 3, 2, 1, 5};
        QTest::newRow("texts descending") << 1 << 1 << QList<int>{5, 1, 2, 3, 4};
        // An order value other than 0 or 1 sorts ascending.
        QTest::newRow("other order values ascend") << 0 << 7 << QList<int>{3, 5, 2, 1, 4};
    }
    // Setting the key and order does not reorder anything; setSorted(true) sorts at once. Each
    // row's text and sub-items must move with its tag.
    void sortsByColumnTextWithTagsKept()
    {
        QFETCH(int, key);
        QFETCH(int, order);
        QFETCH(QList<int>, tags);
        GridFixture f(0);
        ListView& grid = f.grid();
        const QStringList first{"10 ", "9 ", " ", "100 ", "2 "};
        const QStringList second{"b", "a10", "a2", "", "c1"};
        for (int i = 0; i < first.size(); ++i) {
            ListItem row = grid.ListItems().Add(first[i]);
            row.setSubItems(1, second[i]);
            row.setTag(i + 1);
        }
        grid.setSortKey(key);
        grid.setSortOrder(order);
        QCOMPARE(tagsInDisplayOrder(grid), (QList<int>{1, 2, 3, 4, 5}));  // not sorted yet
        grid.setSorted(true);
        QCOMPARE(tagsInDisplayOrder(grid), tags);
        for (int i = 1; i <= 5; ++i) {  // texts travel with their tags
            ListItem row = grid.ListItems().item(i);
            QCOMPARE(row.Text(), first[row.Tag() - 1]);
            QCOMPARE(row.SubItems(1), second[row.Tag() - 1]);
        }
    }

    // The fixture has three columns, so keys -1, 3 and 100 each fall outside them. Sorting by such
    // a key leaves the order unchanged, even when descending.
    void sortKeyOutsideTheColumnsLeavesOrder()
    {
        GridFixture f(3);
        ListView& grid = f.grid();
        grid.setSortOrder(1);
        for (int key : {-1, 3, 100}) {
            grid.setSortKey(key);
            grid.setSorted(true);
            QCOMPARE(tagsInDisplayOrder(grid), (QList<int>{101, 102, 103}));
        }
    }

    // With sorting on, descending by column 0, rows added straight after Clear are put in order
    // once the event loop runs. A row added after that stays at the last row number until the next
    // explicit setSorted(true).
    void loadedPageIsSortedButAnAddedRowStaysLast()
    {
        GridFixture f(0);
        ListView& grid = f.grid();
        grid.setSortKey(0);
        grid.setSortOrder(1);
        grid.setSorted(true);

        // A page load: clear, then add the rows in record order.
        grid.ListItems().Clear();
        for (int n : {3, 10, 9})
            grid.ListItems().Add(QString::number(n) + " ").setTag(n);
        // qWait(0) lets queued work run, which is when the loaded rows get sorted.
        QTest::qWait(0);
        QCOMPARE(tagsInDisplayOrder(grid), (QList<int>{10, 9, 3}));

        // A row the user adds: its number is the row count, and it stays that row.
        grid.ListItems().Add("New").setSelected(true);
        const int added = grid.ListItems().Count();
        QTest::qWait(0);
        QCOMPARE(grid.ListItems().item(added).Text(), "New");
        QVERIFY(grid.ListItems().item(added).Selected());

        grid.setSorted(true);  // the next sort puts it in its place
        // In descending order the text "New" sorts ahead of every number.
        QCOMPARE(grid.ListItems().item(1).Text(), "New");
    }
};

}  // namespace morvik

// QTEST_MAIN builds a main that creates the application and runs every private slot in turn.
QTEST_MAIN(morvik::ListItemsTest)
#include "list_items_test.moc"
