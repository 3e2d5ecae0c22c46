#pragma once

#include "dbconn/criteria_date.h"
#include "dbconn/criteria_number.h"
#include "jet/rows/value.h"

#include <QString>

#include <optional>
#include <variant>

namespace morvik {

// The kinds of value a field holds, as far as comparing goes.
enum class ValueDomain { Text, Number, Date, Boolean, Guid, Binary, Unknown };

// From an ADO DataTypeEnum code; Unknown for codes whose values are not known
// before a record is read (such fields compare by each value's own type).
ValueDomain domainOfAdoType(int adoType);

// A value as typed in the criteria, before it meets a field.
struct CriteriaLiteral {
    enum class Kind { Text, Number, Date, Boolean };
    Kind kind = Kind::Text;
    QString text;   // text contents, number without '$', date between '#', word
    bool boolean = false;
    int position = 0;
};

struct TextOperand {
    QString folded;  // case folded: text compares regardless of case
};
struct DateOperand {
    LinearDays days = 0;
};
struct BooleanOperand {
    bool value = false;
};

// A literal converted to the domain of the field it is compared with.
using Operand = std::variant<TextOperand, NumberLiteral, DateOperand, BooleanOperand, jet::Guid>;

ValueDomain domainOfOperand(const Operand& operand);

// The literal in the given domain; nothing, with the reason in whyNot
// ("not a number"), when it has no such form.
std::optional<Operand> operandFor(const CriteriaLiteral& literal, ValueDomain domain, QString* whyNot = nullptr);

}  // namespace morvik
