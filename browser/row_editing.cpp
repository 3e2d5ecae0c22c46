// Rows added to and deleted from the grid, written to and deleted from the records.
#include "table_browser.h"

#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"

namespace morvik {

namespace {
// The first column of a row that has not been named yet; such a row is not written.
const QString kUnnamedRow = QStringLiteral("New");
}  // namespace

void TableBrowser::addh_Click()
{
    if (st_.mode != browse || !recordsShown())
        return;
    ListView& grid = *c_.ListView1;
    grid.setFocus();
    addedRow_ = grid.ListItems().Add(kUnnamedRow);
    addedRow_.setSelected(true);
    st_.currow = grid.ListItems().Count();
    st_.mode = adding;
}

void TableBrowser::giveUpAddedRow()
{
    if (st_.mode == adding)
        st_.mode = browse;
    addedRow_ = ListItem();
}

void TableBrowser::adddat(int)
{
    // Only the row addh appended is ever written as a new record, and at most once:
    // whichever row the click left, a row that shows a stored record is not written.
    ListItem row = addedRow_;
    if (st_.mode != adding)
        return;
    try {
        if (row.isNull() || !recordsShown())
            throw std::runtime_error("no row to add");
        if (row.Text() == kUnnamedRow)
            return;
        Recordset& rs = *st_.rs;
        rs.AddNew();
        rs.field(0).setValue(row.Text());
        const int fieldCount = rs.fields().Count();
        for (int i = 1; i < fieldCount; ++i) {
            const QString text = row.SubItems(i);
            if (!text.isEmpty())
                rs.field(i).setValue(text);
        }
        rs.Update();
        // The written row leads to its record, so it can be edited and deleted at once.
        row.setTag(qint32(rs.AbsolutePosition()));
        st_.mode = browse;
        addedRow_ = ListItem();
    } catch (const std::exception&) {
        // The begun record is dropped: no later operation may store it half filled.
        if (st_.rs && st_.rs->State() == adStateOpen)
            st_.rs->CancelUpdate();
        showMessage(c_.window, QStringLiteral("数据添加错误！"));
    }
}

void TableBrowser::delh_Click()
{
    if (st_.mode != browse || st_.curpos <= 0 || !recordsShown())
        return;
    Recordset& rs = *st_.rs;
    const std::int32_t deleted = st_.curpos;
    try {
        rs.setAbsolutePosition(deleted);
        rs.Delete(adAffectCurrent);
    } catch (const std::exception& e) {
        // The row stays on screen: its record is still there.
        rs.CancelUpdate();
        reportFailure(QStringLiteral("删除错误"), e);
        return;
    }
    ListView& grid = *c_.ListView1;
    ListItem row = grid.ListItems().item(st_.currow);
    if (!row.isNull() && row.hasTag() && row.Tag() == deleted)
        grid.ListItems().Remove(st_.currow);
    // The records after the deleted one moved up a position; the rows follow them.
    for (int i = 1; i <= grid.ListItems().Count(); ++i) {
        ListItem other = grid.ListItems().item(i);
        if (other.hasTag() && other.Tag() > deleted)
            other.setTag(other.Tag() - 1);
    }
    st_.curpos = 0;
    st_.currow = 0;
}

}  // namespace morvik
