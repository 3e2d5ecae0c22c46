#include "grid_row.h"

#include "cell_text_order.h"

#include <QTreeWidget>

namespace morvik {

namespace {
quint64 nextSerial = 0;  // all grids live on the user-interface thread
}

GridRow::GridRow() : QTreeWidgetItem(QTreeWidgetItem::UserType), serial_(++nextSerial) {}

bool GridRow::operator<(const QTreeWidgetItem& other) const
{
    // The grid sorts through QTreeWidget::sortItems, which sets the sort column first.
    const QTreeWidget* view = treeWidget();
    const int column = view ? view->sortColumn() : 0;
    return compareCellTexts(text(column), other.text(column)) < 0;
}

quint64 rowSerial(const QTreeWidgetItem* item)
{
    const auto* row = dynamic_cast<const GridRow*>(item);
    return row ? row->serial() : 0;
}

}  // namespace morvik
