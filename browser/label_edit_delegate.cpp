/*
 * Tracks the editor the standard delegate creates, and forgets it only when that same editor is
 * destroyed. It emits textCommitted after each write of edited text, and ListView holds that write
 * until closeEditor reports it.
 */
#include "label_edit_delegate.h"

namespace morvik {

QWidget* LabelEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    openEditor_ = editor;
    return editor;
}

void LabelEditDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (editor == openEditor_)
        openEditor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void LabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    QStyledItemDelegate::setModelData(editor, model, index);
    emit textCommitted(index);
}

}  // namespace morvik
