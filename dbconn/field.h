#pragma once

#include "db_value.h"
#include "row_source.h"

#include <QString>

namespace morvik {

class Recordset;

// One field of a result set's current record.
class Field {
public:
    Field(Recordset* owner, int index) : owner_(owner), index_(index) {}

    QString Name() const;
    int Type() const;  // DataTypeEnum
    const FieldInfo& info() const;

    // The current record's value (or the value set since AddNew or the last Update).
    DbValue Value() const;
    bool isNull() const { return Value().isNull(); }
    // The value as the grid shows it; empty for null.
    QString text() const;

    // Converts the text to the field's type and keeps it for Update; throws DbError
    // when the text is no value of that type.
    void setValue(const QString& text);
    void setValue(const DbValue& value);

private:
    Recordset* owner_;
    int index_;
};

// The fields of a result set, in field order; names are found without regard to case.
class Fields {
public:
    explicit Fields(Recordset* owner) : owner_(owner) {}

    int Count() const;
    Field Item(int index) const;           // throws DbError when out of range
    Field Item(const QString& name) const;  // throws DbError when there is no such field
    int indexOf(const QString& name) const;  // -1 when absent
    Field operator[](int index) const { return Item(index); }
    Field operator[](const QString& name) const { return Item(name); }

private:
    Recordset* owner_;
};

}  // namespace morvik
