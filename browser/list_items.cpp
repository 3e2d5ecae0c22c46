// Rows and column headers of the table grid: the handles through which the program
// reads and writes them, counted from 1.
#include "browser/list_view.h"

#include "grid_row.h"

#include <QHeaderView>

namespace morvik {

namespace {
// Tags live in column 0 under the first user role. A row that never got a tag holds an invalid
// variant, which is how hasTag tells it apart from a tag of 0.
constexpr int kTagRole = Qt::UserRole;
}

// ---- ListItem ----

ListItem::ListItem(QTreeWidget* view, QTreeWidgetItem* item)
    : view_(view), item_(item), serial_(rowSerial(item))
{
}

QTreeWidgetItem* ListItem::row() const
{
    // A removed row is no longer a top-level item of view_, so it is turned away here before
    // anything of item_ is read. A row not made as a GridRow has serial 0 and skips the serial
    // check.
    if (!view_ || !item_ || view_->indexOfTopLevelItem(item_) < 0)
        return nullptr;
    // Now known to be alive; a different serial means the old row was removed and a
    // new one was made at the same address.
    if (serial_ != 0 && rowSerial(item_) != serial_)
        return nullptr;
    return item_;
}

QString ListItem::Text() const
{
    const QTreeWidgetItem* r = row();
    return r ? r->text(0) : QString();
}

void ListItem::setText(const QString& text)
{
    if (QTreeWidgetItem* r = row())
        r->setText(0, text);
}

QString ListItem::SubItems(int j) const
{
    const QTreeWidgetItem* r = row();
    if (!r || j < 1 || j >= ListView::kMaxColumns)
        return {};
    return r->text(j);
}

void ListItem::setSubItems(int j, const QString& text)
{
    QTreeWidgetItem* r = row();
    if (!r || j < 1 || j >= ListView::kMaxColumns)
        return;
    r->setText(j, text);
}

qint32 ListItem::Tag() const
{
    const QTreeWidgetItem* r = row();
    return r ? r->data(0, kTagRole).toInt() : 0;
}

bool ListItem::hasTag() const
{
    const QTreeWidgetItem* r = row();
    return r && r->data(0, kTagRole).isValid();
}

void ListItem::setTag(qint32 tag)
{
    if (QTreeWidgetItem* r = row())
        r->setData(0, kTagRole, tag);
}

bool ListItem::Selected() const
{
    const QTreeWidgetItem* r = row();
    return r && r->isSelected();
}

void ListItem::setSelected(bool selected)
{
    QTreeWidgetItem* r = row();
    if (!r)
        return;
    if (selected) {
        // ClearAndSelect with Rows replaces any other selection with the whole row, and making the
        // row current lets keyboard moves continue from it. The scroll is explicit because the
        // grid's auto-scroll is off.
        view_->setCurrentItem(r, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollToItem(r);
    } else {
        // Deselecting leaves the current row where it is.
        r->setSelected(false);
    }
}

// ---- ListItemsCollection ----

void ListItemsCollection::Clear()
{
    view_->clear();
    // The rows added next are sorted together once control returns to the event loop, not one by
    // one.
    view_->sortOnceFilled();
}

ListItem ListItemsCollection::Add(const QString& text)
{
    auto* row = new GridRow;
    row->setText(0, text);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable
                  | Qt::ItemNeverHasChildren);
    view_->addTopLevelItem(row);
    return ListItem(view_, row);
}

ListItem ListItemsCollection::item(int i) const
{
    if (i < 1 || i > Count())
        return {};
    // Display position i is tree row i - 1.
    return ListItem(view_, view_->topLevelItem(i - 1));
}

int ListItemsCollection::Count() const
{
    return view_->topLevelItemCount();
}

void ListItemsCollection::Remove(int i)
{
    if (i < 1 || i > Count())
        return;
    // takeTopLevelItem detaches the row and hands it over, so it must be deleted here; handles on
    // it then turn null.
    delete view_->takeTopLevelItem(i - 1);
}

// ---- ColumnHeadersCollection ----

void ColumnHeadersCollection::Clear()
{
    view_->setColumnCount(0);
}

void ColumnHeadersCollection::Add(const QString& text)
{
    const int column = view_->columnCount();
    // Columns past kMaxColumns are dropped without notice, matching the range that sub-items
    // accept.
    if (column >= ListView::kMaxColumns)
        return;
    view_->setColumnCount(column + 1);
    view_->headerItem()->setText(column, text);
    view_->header()->resizeSection(column, ListView::kDefaultColumnWidth);
}

int ColumnHeadersCollection::Count() const
{
    return view_->columnCount();
}

}  // namespace morvik
