#pragma once

#include <QTreeWidgetItem>

namespace morvik {

// A row of the table grid. It orders itself among the other rows by the text of the
// grid's sort column, and carries a serial number that no later row reuses, so a
// handle can tell its row from a new one that took the same address.
class GridRow : public QTreeWidgetItem {
public:
    GridRow();

    quint64 serial() const { return serial_; }
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    quint64 serial_;
};

// The serial of a grid row; 0 for a row that was not made as a GridRow.
quint64 rowSerial(const QTreeWidgetItem* item);

}  // namespace morvik
