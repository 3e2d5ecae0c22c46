// Hit tests, cell rectangles, the top row and the mouse events of the table grid,
// all in the grid's client pixels (inside the frame, header row on top) or twips.
#include "browser/twips.h"
#include "grid_fixture.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>

#include <climits>

namespace morvik::test {
// Picks which pixel of a band a probe hits. The two edge pixels catch off-by-one errors.
enum class Spot { FirstPixel, Middle, LastPixel };
}
// Registering Spot lets it serve as a QTest data column.
Q_DECLARE_METATYPE(morvik::test::Spot)

namespace morvik {

using test::GridFixture;
using test::Spot;

namespace {

// y in client pixels of a spot in a horizontal band: band -1 is the header row,
// band k >= 0 the k-th row line of an unscrolled grid.
int bandY(const GridFixture& f, int band, Spot spot)
{
    // The header covers client y from 0 to headerHeight - 1, and row line k starts at headerHeight
    // + k * rowHeight. For example, with a 24-pixel header and 20-pixel rows, the middle of band 2
    // is at 24 + 40 + 10 = 74.
    const int top = band < 0 ? 0 : f.headerHeight() + band * f.rowHeight();
    const int height = band < 0 ? f.headerHeight() : f.rowHeight();
    switch (spot) {
    case Spot::FirstPixel:
        return top;
    case Spot::Middle:
        return top + height / 2;
    case Spot::LastPixel:
        // LastPixel breaks out to the return after the switch, so every path returns a value.
        break;
    }
    return top + height - 1;
}

}  // namespace

class ListViewGeometryTest : public QObject {
    Q_OBJECT
private slots:
    // item is the 0-based row, or -1 over the header or below the rows. subItem is the 0-based
    // column, or -1 to the right of the last column. Each axis is resolved on its own, so the
    // header still reports a column and the space past the columns still reports a row.
    void hitTestFindsRowAndColumn_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("band");
        QTest::addColumn<Spot>("spot");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("subItem");
        // Five rows, three columns 100 pixels wide.
        QTest::newRow("first pixel of the first row") << 0 << 0 << Spot::FirstPixel << 0 << 0;
        QTest::newRow("header, last pixel") << 0 << -1 << Spot::LastPixel << -1 << 0;
        QTest::newRow("header over column 1") << 150 << -1 << Spot::Middle << -1 << 1;
        // x = 299 is the last pixel of column 2, which ends at 300.
        QTest::newRow("header top edge") << 299 << -1 << Spot::FirstPixel << -1 << 2;
        QTest::newRow("middle of row 2, column 2") << 250 << 2 << Spot::Middle << 2 << 2;
        QTest::newRow("last pixel of the last row") << 299 << 4 << Spot::LastPixel << 4 << 2;
        QTest::newRow("just below the last row") << 100 << 5 << Spot::FirstPixel << -1 << 1;
        QTest::newRow("far below the rows") << 10 << 20 << Spot::Middle << -1 << 0;
        // x = 300 is the first pixel past three 100-pixel columns, so the row is found but no
        // column.
        QTest::newRow("right of the last column") << 300 << 1 << Spot::Middle << 1 << -1;
        QTest::newRow("last pixel of column 1") << 199 << 3 << Spot::Middle << 3 << 1;
        QTest::newRow("first pixel of column 2") << 200 << 3 << Spot::Middle << 3 << 2;
    }
    void hitTestFindsRowAndColumn()
    {
        QFETCH(int, x);
        QFETCH(int, band);
        QFETCH(Spot, spot);
        QFETCH(int, item);
        QFETCH(int, subItem);
        GridFixture f(5);
        // subItemHitTest takes client coordinates, not viewport ones.
        const auto hit = f.grid().subItemHitTest(QPoint(x, bandY(f, band, spot)));
        QCOMPARE(hit.item, item);
        QCOMPARE(hit.subItem, subItem);
    }

    // Any point outside contentsRect, which excludes the frame, finds neither row nor column, even
    // where its x or y alone would fall inside a cell. The contentsRect width and height are one
    // past the last client pixel.
    void hitTestOutsideTheClientAreaFindsNothing()
    {
        GridFixture f(5);
        ListView& grid = f.grid();
        const int rowY = bandY(f, 0, Spot::Middle);
        const int clientWidth = grid.contentsRect().width();
        const int clientHeight = grid.contentsRect().height();
        for (QPoint p : {QPoint(-1, rowY), QPoint(10, -1), QPoint(clientWidth, rowY),
                         QPoint(10, clientHeight), QPoint(-5000, -5000), QPoint(INT_MAX / 2, rowY)}) {
            const auto hit = grid.subItemHitTest(p);
            QCOMPARE(hit.item, -1);
            QCOMPARE(hit.subItem, -1);
        }
    }

    // subItemRect gives the cell in client coordinates. Its centre and both inclusive corners must
    // hit-test back to the same cell. A row or column out of range gives a null rectangle.
    void cellRectanglesAgreeWithHitTests()
    {
        GridFixture f(5);
        ListView& grid = f.grid();
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                const QRect cell = grid.subItemRect(row, column);
                QCOMPARE(cell.left(), column * ListView::kDefaultColumnWidth);
                QCOMPARE(cell.top(), f.headerHeight() + row * f.rowHeight());
                QCOMPARE(cell.width(), grid.columnWidthPixels(column));
                for (QPoint p : {cell.center(), cell.topLeft(), cell.bottomRight()}) {
                    const auto hit = grid.subItemHitTest(p);
                    QCOMPARE(hit.item, row);
                    QCOMPARE(hit.subItem, column);
                }
            }
        }
        for (auto [row, column] : {std::pair{-1, 0}, {5, 0}, {0, -1}, {0, 3}})
            QVERIFY(grid.subItemRect(row, column).isNull());
    }

    // The vertical scroll bar counts whole rows, so its value is topIndex, the 0-based first
    // visible row. After scrolling by 10, the first row line shows index 10, which is 1-based item
    // 11 tagged 111.
    void verticalScrollMovesTopIndexAndHits()
    {
        GridFixture f(60);
        ListView& grid = f.grid();
        QCOMPARE(grid.topIndex(), 0);
        grid.verticalScrollBar()->setValue(10);
        QCOMPARE(grid.topIndex(), 10);

        const auto top = grid.subItemHitTest(QPoint(150, bandY(f, 0, Spot::Middle)));
        QCOMPARE(top.item, 10);
        QCOMPARE(top.subItem, 1);
        QCOMPARE(grid.ListItems().item(top.item + 1).Tag(), 111);
        // A row scrolled out above the top is above the header.
        QCOMPARE(grid.subItemRect(12, 0).top(), f.headerHeight() + 2 * f.rowHeight());
        // A row scrolled above the top gets a rectangle that starts above the header. A hit in the
        // header still finds no row.
        QVERIFY(grid.subItemRect(9, 0).top() < f.headerHeight());
        QCOMPARE(grid.subItemHitTest(QPoint(150, bandY(f, -1, Spot::LastPixel))).item, -1);

        grid.ListItems().Clear();
        // Clearing the rows resets topIndex to 0.
        QCOMPARE(grid.topIndex(), 0);
    }

    // Three 400-pixel columns are scrolled 150 pixels left. Column 0 then shows up to x 249,
    // column 1 covers 250 to 649 and column 2 starts at 650. Header hit tests shift by the same
    // amount.
    void horizontalScrollShiftsColumns()
    {
        GridFixture f(3);
        ListView& grid = f.grid();
        for (int c = 0; c < 3; ++c)
            grid.setColumnWidth(c, 400);
        // Lets the grid update its horizontal range for the wider columns first, because
        // QScrollBar::setValue clamps to the current range.
        QCoreApplication::processEvents();
        grid.horizontalScrollBar()->setValue(150);
        const int y = bandY(f, 1, Spot::Middle);
        for (auto [x, column] : {std::pair{0, 0}, {249, 0}, {250, 1}, {649, 1}, {650, 2}}) {
            QCOMPARE(grid.subItemHitTest(QPoint(x, y)).subItem, column);
            QCOMPARE(grid.subItemHitTest(QPoint(x, bandY(f, -1, Spot::Middle))).subItem, column);
        }
        const QRect cell = grid.subItemRect(1, 1);
        QCOMPARE(cell.left(), 250);
        QCOMPARE(grid.columnWidthPixels(1), 400);
        const auto hit = grid.subItemHitTest(cell.topLeft());
        QCOMPARE(hit.item, 1);
        QCOMPARE(hit.subItem, 1);
    }

    // lastRow is the number of rows that fit whole, so the row at that 0-based index is cut off by
    // the bottom edge. Column 6 is likewise cut off on the right. A mouse click selects that cell
    // without scrolling. The keyboard and setSelected scroll just far enough for the row to fit
    // whole as the last line.
    void clickOnAPartlyShownCellDoesNotScroll()
    {
        // Seven columns of 100 pixels do not fit in the grid; nor do 60 rows.
        GridFixture f(60);
        ListView& grid = f.grid();
        for (int c = 3; c < 7; ++c)
            grid.ColumnHeaders().Add(QString(QChar('A' + c)));
        QCoreApplication::processEvents();
        const int lastRow = grid.viewport()->height() / f.rowHeight();  // cut by the bottom edge
        QVERIFY(grid.subItemRect(lastRow, 6).right() > grid.viewport()->width());
        QVERIFY(grid.subItemRect(lastRow, 6).bottom() > f.headerHeight() + grid.viewport()->height());
        const QRect before = grid.subItemRect(lastRow, 6);

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          f.clientToViewport(QPoint(before.left() + 5, before.top())));
        // The wait runs past the double-click interval, after which any delayed scroll by Qt would
        // already have happened.
        QTest::qWait(QApplication::doubleClickInterval() + 200);  // Qt scrolls late
        QVERIFY(grid.ListItems().item(lastRow + 1).Selected());
        QCOMPARE(grid.subItemRect(lastRow, 6), before);
        QCOMPARE(grid.topIndex(), 0);

        QTest::keyClick(&grid, Qt::Key_Down);  // the keyboard brings its row into view
        QVERIFY(grid.ListItems().item(lastRow + 2).Selected());
        // Row lastRow + 1 (0-based) must end on the last whole line, so the top moves to (lastRow
        // + 1) - (lastRow - 1) = 2.
        QCOMPARE(grid.topIndex(), 2);

        grid.ListItems().item(60).setSelected(true);  // and so does the program
        // Item 60 is 0-based row 59, so the top becomes 59 - (lastRow - 1) = 60 - lastRow.
        QCOMPARE(grid.topIndex(), 60 - lastRow);
    }

    // The buttons are coded 1 for left, 2 for right and 4 for middle. The modifier flags add up
    // from Shift 1, Ctrl 2 and Alt 4, so Ctrl+Alt gives 6 and all three give 7.
    void mouseEventsReportButtonShiftAndTwips_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("buttonCode");
        QTest::addColumn<int>("shiftCode");
        QTest::newRow("left") << Qt::LeftButton << Qt::KeyboardModifiers() << 1 << 0;
        QTest::newRow("right") << Qt::RightButton << Qt::KeyboardModifiers() << 2 << 0;
        QTest::newRow("middle") << Qt::MiddleButton << Qt::KeyboardModifiers() << 4 << 0;
        QTest::newRow("shift") << Qt::LeftButton << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << 1;
        QTest::newRow("ctrl alt")
            << Qt::RightButton << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << 2 << 6;
        QTest::newRow("all three")
            << Qt::MiddleButton
            << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << 4
            << 7;
    }
    void mouseEventsReportButtonShiftAndTwips()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, buttonCode);
        QFETCH(int, shiftCode);
        GridFixture f(5);
        ListView& grid = f.grid();
        QSignalSpy downs(&grid, &ListView::MouseDown);
        QSignalSpy ups(&grid, &ListView::MouseUp);
        // QTest clicks in viewport coordinates, but both signals report the client point
        // multiplied by twips per pixel.
        const QPoint client = f.cellCentre(3, 2);
        QTest::mouseClick(grid.viewport(), button, modifiers, f.clientToViewport(client));

        const TwipsPerPixel tpp = twipsPerPixel(&grid);
        for (QSignalSpy* spy : {&downs, &ups}) {
            QCOMPARE(spy->size(), 1);
            const QList<QVariant> args = spy->at(0);
            QCOMPARE(args.at(0).toInt(), buttonCode);
            QCOMPARE(args.at(1).toInt(), shiftCode);
            QCOMPARE(args.at(2).toDouble(), client.x() * tpp.x);
            QCOMPARE(args.at(3).toDouble(), client.y() * tpp.y);
        }
    }

    // Converting the MouseDown twips back to pixels must hit-test to the clicked cell while the
    // grid is scrolled by 7 rows. Rows 7, 9 and 12 are 0-based and visible after that scroll.
    void mouseDownTwipsLeadBackToTheCell()
    {
        GridFixture f(40);
        ListView& grid = f.grid();
        grid.verticalScrollBar()->setValue(7);
        QList<ListView::HitTestInfo> hits;
        connect(&grid, &ListView::MouseDown, &grid, [&](int, int, double x, double y) {
            const TwipsPerPixel tpp = twipsPerPixel(&grid);
            hits << grid.subItemHitTest(
                QPoint(twipsToPixels(x, tpp.x), twipsToPixels(y, tpp.y)));
        });
        const QList<std::pair<int, int>> cells{{7, 0}, {9, 1}, {12, 2}};
        for (auto [row, column] : cells) {
            const QRect cell = grid.subItemRect(row, column);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, f.clientToViewport(cell.center()));
        }
        QCOMPARE(hits.size(), cells.size());
        for (int i = 0; i < cells.size(); ++i) {
            QCOMPARE(hits[i].item, cells[i].first);
            QCOMPARE(hits[i].subItem, cells[i].second);
        }
    }

    // MouseDown fires before the click changes the selection. The flag starts true, so the check
    // fails unless the handler runs and sees the clicked row (0-based 3, item 4) still unselected.
    void mouseDownComesBeforeTheGridSelects()
    {
        GridFixture f(5);
        ListView& grid = f.grid();
        grid.ListItems().item(1).setSelected(true);
        bool clickedRowWasSelected = true;
        connect(&grid, &ListView::MouseDown, &grid,
                [&] { clickedRowWasSelected = grid.ListItems().item(4).Selected(); });
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, f.clientToViewport(f.cellCentre(3, 1)));
        QVERIFY(!clickedRowWasSelected);
        QVERIFY(grid.ListItems().item(4).Selected());
        QVERIFY(!grid.ListItems().item(1).Selected());
    }

    // Left and Top give the grid's position in its parent in twips. The fixture places the grid at
    // 12, 34 pixels.
    void positionInTheParentInTwips()
    {
        GridFixture f(0);
        const TwipsPerPixel tpp = twipsPerPixel(&f.grid());
        QCOMPARE(f.grid().Left(), 12 * tpp.x);
        QCOMPARE(f.grid().Top(), 34 * tpp.y);
    }
};

}  // namespace morvik

QTEST_MAIN(morvik::ListViewGeometryTest)
#include "list_view_geometry_test.moc"
