// Editing cells in place: the grid's mouse-down, the editor box, label edits, savedat.
#include "table_browser.h"
#include "twips.h"

#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/sql_identifier.h"

#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

namespace morvik {

namespace {

// The editor box is never narrower than this, so it can be seen and typed into.
constexpr int kMinimumEditorPixels = 8;

}  // namespace

void TableBrowser::Text1_Change()
{
    // Any change counts, also one that restores the earlier text.
    if (!st_.filling)
        st_.changed = flagTrue;
}

void TableBrowser::ListView1_MouseUp()
{
    if (!c_.Text1->isVisible())
        return;
    c_.Text1->setFocus();
    c_.Text1->selectAll();
}

void TableBrowser::writePendingEdit()
{
    // The cell of the edit, as it was before anything else runs.
    const std::int32_t row = st_.currow;
    const std::int32_t column = st_.curcol;
    if (st_.mode == design || st_.mode == browse)
        savedat(c_.Text1->text());
    // Pending window events run once; input stays queued, so no second click runs inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ListItem item = c_.ListView1->ListItems().item(row);
    if (!item.isNull())
        item.setSubItems(column, c_.Text1->text());
    st_.changed = flagFalse;
}

void TableBrowser::settleBeforeReload()
{
    if (st_.changed && st_.curcol > 0)
        writePendingEdit();
}

void TableBrowser::ListView1_MouseDown(int button, int, double x, double y)
{
    ListView& grid = *c_.ListView1;
    st_.filling = flagTrue;
    if (st_.changed && st_.curcol > 0)
        writePendingEdit();
    c_.Text1->hide();

    const TwipsPerPixel tpp = twipsPerPixel(&grid);
    const ListView::HitTestInfo hit = grid.subItemHitTest(QPoint(twipsToPixels(x, tpp.x), twipsToPixels(y, tpp.y)));
    const int r = hit.item;

    // Leaving the row being added writes it (only that row is ever written as new).
    if (st_.mode == adding && !grid.ListItems().item(r + 1).sameRow(addedRow_))
        adddat(st_.currow);

    st_.currow = r + 1;
    st_.curcol = hit.subItem;

    ListItem clicked = grid.ListItems().item(st_.currow);
    if (st_.mode == browse && st_.currow > 0) {
        // A row without a record position leads to no record.
        st_.curpos = clicked.hasTag() ? clicked.Tag() : 0;
        c_.Label2->setText(QString::number(st_.curpos));
    } else {
        st_.curpos = 0;
    }

    if (button == 2 && st_.currow > 0) {
        c_.editmenu->popup(QCursor::pos());
        return;
    }
    if (r == -1 || st_.curcol <= 0) {
        grid.setLabelEdit(0);
        return;
    }
    grid.setLabelEdit(1);
    if (st_.mode == design && st_.curcol != 3)
        return;

    c_.Text1->setText(clicked.SubItems(st_.curcol));
    placeEditor(r, st_.curcol);
    c_.Text1->show();
    c_.Text1->raise();
    c_.Text1->setFocus();
    st_.filling = flagFalse;
    st_.changed = flagFalse;
}

void TableBrowser::placeEditor(int row, int column)
{
    ListView& grid = *c_.ListView1;
    const TwipsPerPixel tpp = twipsPerPixel(&grid);
    const QRect cell = grid.subItemRect(row, column);
    const int top = grid.topIndex();
    // The grid reports the cell inside its frame; the editor is placed in the window.
    const double frame = grid.frameWidth();
    const double x = grid.Left() + cell.left() * tpp.x + 80;
    const double y = grid.Top() + (frame + cell.top()) * tpp.y + (row + 1 - top);
    const double width = std::max(grid.columnWidthPixels(column) * tpp.x - 40, kMinimumEditorPixels * tpp.x);
    const double height = std::max(cell.height(), 1) * tpp.y;
    c_.Text1->setGeometry(twipsToPixels(x, tpp.x), twipsToPixels(y, tpp.y), twipsToPixels(width, tpp.x),
                          twipsToPixels(height, tpp.y));
}

void TableBrowser::ListView1_AfterLabelEdit(const QString& newText)
{
    if (st_.curpos <= 0)
        return;
    // Column 0 shows the value followed by one blank; that blank is not part of the value.
    QString value = newText;
    if (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    saveCell(value, 0);
}

void TableBrowser::savedat(const QString& text)
{
    saveCell(text, st_.curcol);
}

void TableBrowser::saveCell(const QString& text, int column)
{
    try {
        if (st_.mode == design) {
            const QListWidgetItem* table = c_.List1->currentItem();
            const ListItem row = c_.ListView1->ListItems().item(st_.currow);
            if (!table || row.isNull() || !st_.connectionOpen())
                throw std::runtime_error("no column to change");
            st_.cn->Execute(QStringLiteral("ALTER TABLE ") + bracketedName(table->text()) + QStringLiteral(" ALTER ") +
                            bracketedName(row.Text()) + QStringLiteral(" SET DEFAULT ") + text);
        } else if (st_.mode == browse) {
            if (!recordsShown())
                throw std::runtime_error("no records are shown");
            Recordset& rs = *st_.rs;
            rs.setAbsolutePosition(st_.curpos);
            if (rs.field(column).Type() == adLongVarBinary)
                return;
            if (rs.field(column).info().readOnly) {
                // The cell goes back to what is stored; nothing is written.
                c_.Text1->setText(rs.field(column).text());
                showMessage(c_.window, QStringLiteral("该字段是附件、多值或版本历史字段，只能查看，不能修改。"));
                return;
            }
            rs.field(column).setValue(text);
            rs.Update();
        }
    } catch (const std::exception&) {
        // Nothing of the failed save may be stored by a later operation.
        if (st_.rs && st_.rs->State() == adStateOpen)
            st_.rs->CancelUpdate();
        showMessage(c_.window, QStringLiteral("数据保存错误！"));
    }
}

}  // namespace morvik
