// Pages of a result in the grid: table selection, page moves, header clicks.
#include "table_browser.h"

#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

namespace morvik {

namespace {
// Rows per page: showdat stops after rs.PageSize() rows, and the page bar counts pages of this
// size.
constexpr long kPageSize = 40;
const QString kLongBinaryCell = QStringLiteral("二进制数据");
}  // namespace

// Two lines, records and then pages, with a blank line between them and CR LF breaks.
QString totalsText(long records, long pages)
{
    return QStringLiteral("记录总数：%1\r\n\r\n全部页数：%2").arg(records).arg(pages);
}

TableBrowser::TableBrowser(const BrowserControls& controls, MainState& st) : c_(controls), st_(st) {}

void TableBrowser::reportFailure(const QString& what, const std::exception& error)
{
    showMessage(c_.window, what + QStringLiteral("：") + QString::fromUtf8(error.what()));
}

bool TableBrowser::recordsShown() const
{
    // All three must hold before rs is used for pages or rows. A closed recordset, or one that
    // holds no records, counts as not shown.
    return st_.rs && st_.rs->State() == adStateOpen && st_.rs->holdsRecords();
}

void TableBrowser::showTotals(Recordset& rs)
{
    c_.Label1->setText(totalsText(rs.RecordCount(), rs.PageCount()));
    c_.Label2->setText(QStringLiteral("当前页数：1"));
}

void TableBrowser::resetPageBar(long pageCount)
{
    // The program's own settings of the bar are no page move.
    const QSignalBlocker quiet(c_.HS1);
    // The bar's minimum is 1; an empty result keeps a one-page range.
    c_.HS1->setMaximum(int(std::clamp(pageCount, 1L, 32767L)));
    c_.HS1->setValue(1);
}

void TableBrowser::showdat(Recordset& rs, bool refresh)
{
    c_.Text1->hide();
    giveUpAddedRow();
    ListView& grid = *c_.ListView1;
    grid.ListItems().Clear();
    Fields fields = rs.fields();
    const int fieldCount = fields.Count();
    // Only a refresh rebuilds the headers and the filter list: three fixed entries first, then one
    // entry per field.
    if (refresh) {
        grid.ColumnHeaders().Clear();
        c_.Combo1->clear();
        c_.Combo1->addItems({QStringLiteral("..自定义"), QStringLiteral("取消筛选"), QStringLiteral("SQL语句")});
        for (int i = 0; i < fieldCount; ++i) {
            const QString name = fields.Item(i).Name();
            grid.ColumnHeaders().Add(name);
            c_.Combo1->addItem(name);
        }
        c_.Combo1->setCurrentIndex(-1);
        c_.Combo1->setEditText(QString());
    }
    std::vector<int> types(static_cast<size_t>(fieldCount));
    for (int i = 0; i < fieldCount; ++i)
        types[size_t(i)] = fields.Item(i).Type();
    long loaded = 0;
    while (!rs.Eof()) {
        // With no fields, column 0 is empty. A long binary first field shows the fixed placeholder
        // text instead of its value.
        const QString first = types.empty() ? QString()
                              : types[0] == adLongVarBinary ? kLongBinaryCell
                                                            : fields.Item(0).text();
        ListItem row = grid.ListItems().Add(first + QLatin1Char(' '));
        for (int i = 1; i < fieldCount; ++i) {
            if (types[size_t(i)] == adLongVarBinary) {
                row.setSubItems(i, kLongBinaryCell);
                continue;
            }
            const Field field = fields.Item(i);
            // A null field leaves its sub-item unwritten, so the sub-item reads empty.
            if (!field.isNull())
                row.setSubItems(i, field.text());
        }
        // The tag holds the record's absolute position, which delh_Click compares with curpos and
        // renumbers after a delete.
        row.setTag(qint32(rs.AbsolutePosition()));
        rs.MoveNext();
        // The loop ends at the page size or at Eof, whichever comes first. For example, with 40
        // rows per page and 95 records, page 3 ends at Eof after 15 rows.
        if (++loaded == rs.PageSize())
            break;
    }
}

void TableBrowser::List1_Click()
{
    QListWidgetItem* item = c_.List1->currentItem();
    if (!item || !st_.connectionOpen())
        return;
    settleBeforeReload();
    st_.mode = browse;
    try {
        if (!st_.rs)
            st_.rs = std::make_unique<Recordset>();
        Recordset& rs = *st_.rs;
        // A previous result is closed before the recordset is opened on the new table.
        if (rs.State() == adStateOpen)
            rs.Close();
        rs.setCursorLocation(adUseClient);
        rs.Open(item->text(), *st_.cn, adOpenKeyset, adLockOptimistic);
        // The page size is set before PageCount is read, so the bar and the totals count pages of
        // kPageSize rows.
        rs.setPageSize(kPageSize);
        resetPageBar(rs.PageCount());
        showTotals(rs);
        showdat(rs, true);
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("表打开错误"), e);
    }
}

void TableBrowser::HS1_Change()
{
    // Only a result of records has pages; the table list and a design view do not.
    if (!recordsShown())
        return;
    Recordset& rs = *st_.rs;
    try {
        if (rs.RecordCount() == 0)
            return;
        settleBeforeReload();
        // min keeps the page within PageCount: a bar value of 5 with 3 pages shows page 3.
        const long page = std::min<long>(c_.HS1->value(), rs.PageCount());
        rs.setAbsolutePage(page);
        c_.Label2->setText(QStringLiteral("当前页数：%1").arg(page));
        showdat(rs, true);
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("翻页错误"), e);
    }
}

void TableBrowser::ListView1_ColumnClick(int headerIndex)
{
    // Sorting moves rows under the editor box, so a pending edit is written first.
    settleBeforeReload();
    c_.Text1->hide();
    ListView& grid = *c_.ListView1;
    grid.setSortKey(headerIndex - 1);
    // The order flips on every header click, whether or not the column changed. Starting from 0,
    // the first click sorts descending.
    grid.setSortOrder(grid.SortOrder() == 1 ? 0 : 1);
    grid.setSorted(true);
}

}  // namespace morvik
