/*
 * Field and Fields are light handles that hold only a Recordset pointer and an index. Each read
 * and write goes back to that owner, so a Field always reflects the record the Recordset is on
 * now. Reads come from currentValue, writes go to setPendingValue, and text is converted in both
 * directions by the field's FieldInfo.
 */
#include "field.h"

#include "db_error.h"
#include "recordset.h"
#include "value_text.h"

namespace morvik {

const FieldInfo& Field::info() const
{
    return owner_->fieldInfos().at(size_t(index_));
}

QString Field::Name() const
{
    return info().name;
}

int Field::Type() const
{
    return info().type;
}

DbValue Field::Value() const
{
    return owner_->currentValue(index_);
}

QString Field::text() const
{
    return valueText(Value());
}

void Field::setValue(const QString& text)
{
    owner_->setPendingValue(index_, valueFromText(text, info()));
}

void Field::setValue(const DbValue& value)
{
    owner_->setPendingValue(index_, value);
}

int Fields::Count() const
{
    // A closed recordset reports no fields, so Count gives 0 and indexOf gives -1 instead of
    // throwing.
    return owner_->State() == adStateOpen ? int(owner_->fieldInfos().size()) : 0;
}

int Fields::indexOf(const QString& name) const
{
    if (owner_->State() != adStateOpen)
        return -1;
    const auto& infos = owner_->fieldInfos();
    for (size_t i = 0; i < infos.size(); ++i)
        if (infos[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Field Fields::Item(int index) const
{
    // This check comes before the range test because on a closed recordset Count is 0, and every
    // index would otherwise be reported as out of range.
    owner_->requireOpen();
    if (index < 0 || index >= Count())
        throw DbError("no field number " + std::to_string(index));
    return Field(owner_, index);
}

Field Fields::Item(const QString& name) const
{
    owner_->requireOpen();
    const int index = indexOf(name);
    if (index < 0)
        throw DbError(("no field named " + name).toStdString());
    return Field(owner_, index);
}

}  // namespace morvik
