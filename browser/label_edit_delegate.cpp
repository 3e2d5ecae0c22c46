#include "label_edit_delegate.h"

namespace morvik {

void LabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    QStyledItemDelegate::setModelData(editor, model, index);
    emit textCommitted(index);
}

}  // namespace morvik
