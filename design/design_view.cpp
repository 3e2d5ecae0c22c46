/*
 * Shows the selected table's columns in the shared grid and drops the selected table; both are
 * reached from the table list's right-click menu. editab_Click puts a column-schema recordset in
 * MainState's place of the open one, sets design mode and fills one grid row per schema row.
 * deltab_Click closes that recordset, runs DROP TABLE on the shared connection and removes the
 * list entry. Failures in either become a message box, not an exception.
 */
#include "design_view.h"

#include "browser/list_view.h"
#include "browser/table_browser.h"
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/sql_identifier.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalBlocker>

namespace morvik {

// Codes outside the eleven listed give the unknown-type text, and codes 7 and 135 both give the
// date text.
QString typestr(std::int32_t typeCode)
{
    switch (typeCode) {
    case 2: return QStringLiteral("整形");
    case 3: return QStringLiteral("长整形");
    case 4: return QStringLiteral("单精度");
    case 5: return QStringLiteral("双精度");
    case 6: return QStringLiteral("货币");
    case 7: return QStringLiteral("日期");
    case 17: return QStringLiteral("字节");
    case 128: return QStringLiteral("二进制");
    case 129: return QStringLiteral("字符串");
    case 130: return QStringLiteral("文本");
    case 135: return QStringLiteral("日期");
    default: return QStringLiteral("未知类型");
    }
}

DesignView::DesignView(const BrowserControls& controls, MainState& st, TableBrowser& browser, QMenu* vimenu)
    : c_(controls), st_(st), browser_(browser), vimenu_(vimenu)
{
}

void DesignView::List1_MouseUp(int button, QPoint globalPos)
{
    // The right-button release arrives here as code 2, as the right-click test shows. The menu
    // opens only while the current item is also selected, and the selection is left as it is.
    if (button == 2 && c_.List1->currentItem() && c_.List1->currentItem()->isSelected())
        vimenu_->popup(globalPos);
}

void DesignView::editab_Click()
{
    const QListWidgetItem* table = c_.List1->currentItem();
    if (!table)
        return;
    // An edit pending in the editor box goes into its own record before the grid changes.
    browser_.settleBeforeReload();
    c_.Text1->hide();
    // Design mode is set before the schema opens, so a failure below still leaves design mode with
    // the old recordset closed.
    st_.mode = design;
    if (st_.rs && st_.rs->State() == adStateOpen)
        st_.rs->Close();
    try {
        if (!st_.connectionOpen())
            throw std::runtime_error("no database is open");
        // The restrictions are catalog, schema and table name, so only the clicked table's columns
        // come back.
        st_.rs = st_.cn->OpenSchema(adSchemaColumns, {QString(), QString(), table->text()});
        Recordset& rs = *st_.rs;
        ListView& grid = *c_.ListView1;
        grid.ColumnHeaders().Clear();
        for (const char* header : {"字段", "类型", "标志位", "默认值", "说明", "精度", "允许空"})
            grid.ColumnHeaders().Add(QString::fromUtf8(header));
        grid.ListItems().Clear();
        for (; !rs.Eof(); rs.MoveNext()) {
            ListItem row = grid.ListItems().Add(rs.field("Column_Name").text());
            row.setSubItems(1, typestr(rs.field("Data_Type").text().toInt()));
            row.setSubItems(2, rs.field("COLUMN_FLAGS").text());
            row.setSubItems(3, rs.field("Column_Default").text());
            row.setSubItems(4, rs.field("DESCRIPTION").text());
            // The two texts are concatenated, so when one of them is empty the cell shows just the
            // other: column A shows 50 and byte column C shows 3.
            row.setSubItems(5, rs.field("NUMERIC_PRECISION").text() + rs.field("CHARACTER_MAXIMUM_LENGTH").text());
            row.setSubItems(6, rs.field("IS_NULLABLE").text());
        }
    } catch (const std::exception& e) {
        showMessage(c_.window, QStringLiteral("设计表错误：") + QString::fromUtf8(e.what()));
    }
}

void DesignView::deltab_Click()
{
    QListWidgetItem* table = c_.List1->currentItem();
    if (!table)
        return;
    // The open recordset is closed before the drop and stays closed if the drop fails.
    if (st_.rs && st_.rs->State() == adStateOpen)
        st_.rs->Close();
    try {
        if (!st_.connectionOpen())
            throw std::runtime_error("no database is open");
        // The name goes in brackets, so no name can change what the statement does.
        st_.cn->Execute(QStringLiteral("DROP TABLE ") + bracketedName(table->text()));
    } catch (const std::exception& e) {
        showMessage(c_.window, QStringLiteral("删除表错误：") + QString::fromUtf8(e.what()));
        return;
    }
    // Removing the entry must not select another table and open it.
    const QSignalBlocker quiet(c_.List1);
    // takeItem hands the item over, so it is deleted here. Clearing the current row and the
    // selection leaves current row -1, with no table chosen.
    delete c_.List1->takeItem(c_.List1->row(table));
    c_.List1->setCurrentRow(-1);
    c_.List1->clearSelection();
}

}  // namespace morvik
