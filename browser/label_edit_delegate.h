#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace morvik {

// The grid's item delegate. It tells the grid when an edited text has been written
// into its row, which happens only when the user commits the edit (Enter, or
// leaving the editor), never when the edit is cancelled with Escape; and it knows
// the editor that is open, so the grid can finish an edit itself.
class LabelEditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* openEditor() const { return openEditor_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

signals:
    void textCommitted(const QModelIndex& index) const;

private:
    mutable QPointer<QWidget> openEditor_;
};

}  // namespace morvik
