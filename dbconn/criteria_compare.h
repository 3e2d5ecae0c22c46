#pragma once

#include "dbconn/criteria_operand.h"
#include "dbconn/db_value.h"

#include <QString>

#include <optional>

namespace morvik {

// Three-valued, as in SQL: a comparison with a null field value is Unknown,
// and Unknown stays Unknown under NOT, so no comparison ever selects a null.
enum class Truth { False, True, Unknown };

enum class CompareOp { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

// The domain of a value read from a record; Unknown for null.
ValueDomain domainOfValue(const DbValue& value);

// Compares a record's value with an operand of the value's own domain
// (domainOfOperand(operand) == domainOfValue(value)); Unknown otherwise.
Truth compareWithOperand(const DbValue& value, CompareOp op, const Operand& operand);

// The text LIKE matches a value against: text as stored, other values as
// they read (dates as 2024-01-31 13:45:00); nothing for null and binary data.
std::optional<QString> likeText(const DbValue& value);

}  // namespace morvik
