#pragma once

#include "db_value.h"
#include "row_source.h"

#include <QString>

namespace morvik {

// The text the grid shows for a value: numbers plain; currency with up to four
// decimals and no trailing zeros; dates as "YYYY-MM-DD HH:MM:SS", the date alone
// at midnight; Yes/No as "True"/"False"; GUIDs in braces; binary as hex; null empty.
QString valueText(const DbValue& value);

// The value of the field's type that the text stands for; the texts valueText
// gives read back to the same value. Empty text is null for every type but text.
// Throws DbError naming the field when the text is no value of its type.
DbValue valueFromText(const QString& text, const FieldInfo& field);

}  // namespace morvik
