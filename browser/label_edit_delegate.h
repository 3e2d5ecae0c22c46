#pragma once

#include <QStyledItemDelegate>

namespace morvik {

// The grid's item delegate. It tells the grid when an edited text has been written
// into its row, which happens only when the user commits the edit (Enter, or
// leaving the editor), never when the edit is cancelled with Escape.
class LabelEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    void textCommitted(const QModelIndex& index) const;
};

}  // namespace morvik
