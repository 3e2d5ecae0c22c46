// In-place editing of a row's first-column text.
#include "browser/twips.h"
#include "grid_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleHints>

namespace morvik {

using test::GridFixture;

namespace {

// The grid's visible text editor, if one is open.
QLineEdit* openEditor(ListView& grid)
{
    // findChildren searches recursively. Only a visible editor counts, so one that exists but is
    // hidden reads as closed.
    for (QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// A click asks for an edit only after the double-click interval has passed.
void waitLongerThanADoubleClick()
{
    // The extra 150 ms gives a margin over the interval.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 150);
}

}  // namespace

class ListViewLabelEditTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all the tests. It shortens the double-click interval to 100 ms so the waits
    // stay short.
    void initTestCase() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(100); }

    // LabelEdit 0 opens an editor when column 0 of the row that was already selected is clicked;
    // LabelEdit 1 never opens one from a click. The clicked row is 0-based row 2, which is item 3.
    void clickStartsAnEditorOnlyWhereAllowed_data()
    {
        QTest::addColumn<int>("labelEdit");
        QTest::addColumn<bool>("rowSelectedBefore");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("editor");
        QTest::newRow("automatic, selected row, column 0") << 0 << true << 0 << true;
        QTest::newRow("automatic, selected row, column 1") << 0 << true << 1 << false;
        QTest::newRow("automatic, selected row, column 2") << 0 << true << 2 << false;
        QTest::newRow("automatic, first click on a row") << 0 << false << 0 << false;
        QTest::newRow("manual, selected row, column 0") << 1 << true << 0 << false;
    }
    void clickStartsAnEditorOnlyWhereAllowed()
    {
        QFETCH(int, labelEdit);
        QFETCH(bool, rowSelectedBefore);
        QFETCH(int, column);
        QFETCH(bool, editor);
        GridFixture f(5);
        ListView& grid = f.grid();
        grid.setLabelEdit(labelEdit);
        QCOMPARE(grid.LabelEdit(), labelEdit);
        // Selecting item 1 instead makes the click on row 2 that row's first click.
        grid.ListItems().item(rowSelectedBefore ? 3 : 1).setSelected(true);

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          f.clientToViewport(f.cellCentre(2, column)));
        waitLongerThanADoubleClick();
        QCOMPARE(openEditor(grid) != nullptr, editor);
        if (editor) {
            // The editor always works on column 0 of the clicked row and starts with its text.
            QCOMPARE(grid.currentIndex().row(), 2);
            QCOMPARE(grid.currentIndex().column(), 0);
            QCOMPARE(openEditor(grid)->text(), "3 ");
        }
    }

    // The LabelEdit value set inside MouseDown governs that same click. A subItem of 0 or -1
    // (right of the columns) switches editing on. The decision is taken at the press, so making
    // column 0 current afterwards opens nothing.
    void mouseDownHandlerDecidesBeforeTheClick()
    {
        // The program switches label editing on for column 0 and off elsewhere from
        // its MouseDown handler; the grid must honour that for the same click.
        GridFixture f(5);
        ListView& grid = f.grid();
        connect(&grid, &ListView::MouseDown, &grid, [&](int, int, double x, double y) {
            const TwipsPerPixel tpp = twipsPerPixel(&grid);
            const QPoint p(twipsToPixels(x, tpp.x), twipsToPixels(y, tpp.y));
            grid.setLabelEdit(grid.subItemHitTest(p).subItem <= 0 ? 0 : 1);
        });
        grid.ListItems().item(2).setSelected(true);

        grid.setLabelEdit(1);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, f.clientToViewport(f.cellCentre(1, 0)));
        // QTRY_VERIFY polls until the delayed editor appears or the timeout expires.
        QTRY_VERIFY(openEditor(grid) != nullptr);
        QTest::keyClick(openEditor(grid), Qt::Key_Escape);
        QTRY_VERIFY(openEditor(grid) == nullptr);

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, f.clientToViewport(f.cellCentre(1, 1)));
        QCOMPARE(grid.LabelEdit(), 1);
        grid.setCurrentItem(grid.topLevelItem(1), 0);  // even with column 0 current
        waitLongerThanADoubleClick();
        QVERIFY(openEditor(grid) == nullptr);
    }

    // Return reports AfterLabelEdit with the typed text, even when it is unchanged. Escape reports
    // nothing and keeps "3 ". Neither changes the row's tag.
    void committedEditIsReportedCancelledIsNot_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("rowText");
        QTest::newRow("enter commits a new text") << "张三 " << int(Qt::Key_Return) << true << "张三 ";
        QTest::newRow("enter commits the text unchanged") << "3 " << int(Qt::Key_Return) << true << "3 ";
        QTest::newRow("escape cancels") << "changed" << int(Qt::Key_Escape) << false << "3 ";
    }
    void committedEditIsReportedCancelledIsNot()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(bool, reported);
        QFETCH(QString, rowText);
        GridFixture f(5);
        ListView& grid = f.grid();
        grid.ListItems().item(3).setSelected(true);
        QStringList rowTextWhenReported;
        // Connected before the spy, this handler records the row's text at the moment of the
        // signal. It shows the row has already taken the new text.
        connect(&grid, &ListView::AfterLabelEdit, &grid,
                [&] { rowTextWhenReported << grid.ListItems().item(3).Text(); });
        QSignalSpy edits(&grid, &ListView::AfterLabelEdit);

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, f.clientToViewport(f.cellCentre(2, 0)));
        QTRY_VERIFY(openEditor(grid) != nullptr);
        QLineEdit* editor = openEditor(grid);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key(key));
        QTRY_VERIFY(openEditor(grid) == nullptr);

        QCOMPARE(grid.ListItems().item(3).Text(), rowText);
        QCOMPARE(grid.ListItems().item(3).Tag(), 103);
        QCOMPARE(edits.size(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(edits.at(0).at(0).toString(), typed);
            QCOMPARE(rowTextWhenReported, QStringList{typed});  // the row already changed
        }
    }

    // Ending an edit with a click reports AfterLabelEdit before that click's MouseDown. This holds
    // both for a real click that moves focus and for a sent press that moves none. The edit is
    // committed and the clicked row becomes selected.
    void editEndedByAClickIsReportedBeforeThatClick_data()
    {
        QTest::addColumn<bool>("focusMoves");
        QTest::newRow("user's click, focus leaves the editor") << true;
        QTest::newRow("press that moves no focus") << false;
    }
    void editEndedByAClickIsReportedBeforeThatClick()
    {
        // The program's MouseDown handler moves its current row; the finished label
        // edit has to reach it while the edited row is still the current one.
        QFETCH(bool, focusMoves);
        GridFixture f(5);
        ListView& grid = f.grid();
        QStringList events;
        connect(&grid, &ListView::AfterLabelEdit, &grid,
                [&](const QString& text) { events << "edit " + text; });
        connect(&grid, &ListView::MouseDown, &grid, [&] { events << "down"; });
        grid.ListItems().item(3).setSelected(true);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, f.clientToViewport(f.cellCentre(2, 0)));
        QTRY_VERIFY(openEditor(grid) != nullptr);
        openEditor(grid)->setText("renamed");
        // Clearing the list leaves only the events from the click that ends the edit to compare.
        events.clear();

        const QPoint target = f.clientToViewport(f.cellCentre(0, 2));
        if (focusMoves) {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, target);
        } else {
            // Sent directly, the press is not spontaneous and Qt gives no focus.
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                // The press carries the left button in its button state and the release carries
                // none, as a real click would.
                QMouseEvent event(type, target, grid.viewport()->mapToGlobal(target), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(grid.viewport(), &event);
            }
        }
        QTRY_VERIFY(openEditor(grid) == nullptr);
        QCOMPARE(events, (QStringList{"edit renamed", "down"}));
        QCOMPARE(grid.ListItems().item(3).Text(), "renamed");
        QVERIFY(grid.ListItems().item(1).Selected());
    }
};

}  // namespace morvik

// QTEST_MAIN builds a main that creates the application and runs every private slot in turn.
QTEST_MAIN(morvik::ListViewLabelEditTest)
#include "list_view_label_edit_test.moc"
