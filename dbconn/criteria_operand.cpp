/*
 * Turns a value typed in a criteria into the form used to compare it with a field of a given value
 * domain, or gives the reason it cannot. operandFor picks one as* helper by domain. Text takes any
 * literal as it was typed, case folded. Number, Date, Boolean and Guid read the literal's kind and
 * text with parseNumberLiteral, parseDateLiteral and the local word, number and GUID readers.
 * domainOfAdoType gives a field's domain from its type code, and domainOfOperand gives the domain
 * of an operand already converted.
 */
#include "dbconn/criteria_operand.h"

#include <QRegularExpression>

namespace morvik {

namespace {

// Matches whole words only, ignoring case, and the caller trims first. Any other text, "1"
// included, gives nullopt so that the caller can try it as a number.
std::optional<bool> booleanWord(const QString& word)
{
    static const char* const truths[] = {"true", "yes", "on"};
    static const char* const falsehoods[] = {"false", "no", "off"};
    for (const char* w : truths)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* w : falsehoods)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

// Any number other than zero is Yes, as when a number is stored in a Yes/No field.
std::optional<bool> booleanFromNumber(const QString& text)
{
    const auto number = parseNumberLiteral(text.trimmed());
    if (!number)
        return std::nullopt;
    // When the parsed number has an exact form, its magnitude is tested; otherwise its double is.
    return number->exact ? number->exact->magnitude != 0 : number->asDouble != 0;
}

// {6B29FC40-CA47-1067-B31D-00DD010662DA}, braces optional; the first three
// groups are stored least significant byte first.
std::optional<jet::Guid> parseGuid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\{?([0-9a-fA-F]{8})-([0-9a-fA-F]{4})-([0-9a-fA-F]{4})-([0-9a-fA-F]{4})-([0-9a-fA-F]{12})\\}?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The 32 hex digits are read two at a time. Byte i of the text is stored at storedIndex[i], so
    // bytes 8 to 15 keep their places.
    const QString hex = m.captured(1) + m.captured(2) + m.captured(3) + m.captured(4) + m.captured(5);
    static const int storedIndex[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    jet::Guid guid;
    for (int i = 0; i < 16; ++i)
        guid.bytes[storedIndex[i]] = uint8_t(hex.mid(i * 2, 2).toUInt(nullptr, 16));
    return guid;
}

std::optional<Operand> asText(const CriteriaLiteral& literal)
{
    // A number, date or word compares as the characters typed: code=007
    // finds the code "007".
    return TextOperand{literal.text.toCaseFolded()};
}

std::optional<Operand> asNumber(const CriteriaLiteral& literal, QString& whyNot)
{
    using Kind = CriteriaLiteral::Kind;
    // Yes becomes -1 and No becomes 0, so comparing a number field with True matches -1.
    if (literal.kind == Kind::Boolean)
        return numberLiteralFromInteger(literal.boolean ? -1 : 0);
    if (literal.kind == Kind::Date) {
        whyNot = QStringLiteral("a date is not a number");
        return std::nullopt;
    }
    // A Text literal is also read as a number, so code='12' still works against a number field.
    if (auto number = parseNumberLiteral(literal.text.trimmed()))
        return *number;
    whyNot = QStringLiteral("not a number");
    return std::nullopt;
}

std::optional<Operand> asDate(const CriteriaLiteral& literal, QString& whyNot)
{
    using Kind = CriteriaLiteral::Kind;
    // If the number text does not parse, the literal falls through to the final "not a valid date"
    // reason, since a Number is neither a Date nor a Text.
    if (literal.kind == Kind::Number) {
        // A number is a count of days, as a date is stored.
        if (auto number = parseNumberLiteral(literal.text))
            return DateOperand{linearDays(jet::DateTime{number->asDouble})};
    }
    if (literal.kind == Kind::Date || literal.kind == Kind::Text) {
        if (auto days = parseDateLiteral(literal.text))
            return DateOperand{*days};
    }
    // Only a Yes/No literal gets its own reason; a number or text that fails, and a date that
    // fails, all read "not a valid date".
    whyNot = literal.kind == Kind::Boolean ? QStringLiteral("Yes/No is not a date") : QStringLiteral("not a valid date");
    return std::nullopt;
}

std::optional<Operand> asBoolean(const CriteriaLiteral& literal, QString& whyNot)
{
    using Kind = CriteriaLiteral::Kind;
    std::optional<bool> value;
    // A Text literal is tried as a word first and then as a number, so 'Yes' and '-1' both work. A
    // Date literal leaves value empty and gets the reason.
    if (literal.kind == Kind::Boolean)
        value = literal.boolean;
    else if (literal.kind == Kind::Number)
        value = booleanFromNumber(literal.text);
    else if (literal.kind == Kind::Text)
        value = booleanWord(literal.text.trimmed());
    if (!value && literal.kind == Kind::Text)
        value = booleanFromNumber(literal.text);
    if (value)
        return BooleanOperand{*value};
    whyNot = QStringLiteral("not a Yes/No value (use True, False, Yes, No, -1 or 0)");
    return std::nullopt;
}

std::optional<Operand> asGuid(const CriteriaLiteral& literal, QString& whyNot)
{
    // Only a Text literal is tried; a literal of any other kind gets the reason with the example.
    if (literal.kind == CriteriaLiteral::Kind::Text) {
        if (auto guid = parseGuid(literal.text))
            return *guid;
    }
    whyNot = QStringLiteral("not a GUID such as '{6B29FC40-CA47-1067-B31D-00DD010662DA}'");
    return std::nullopt;
}

}  // namespace

// Each code listed maps to one domain. Every other code gives Unknown, and the parser then leaves
// the literal unbound.
ValueDomain domainOfAdoType(int adoType)
{
    switch (adoType) {
    case 2: case 3: case 4: case 5: case 6: case 14: case 16: case 17: case 18: case 19: case 20: case 21:
    case 131: case 139:
        return ValueDomain::Number;
    case 7: case 133: case 134: case 135:
        return ValueDomain::Date;
    case 11:
        return ValueDomain::Boolean;
    case 72:
        return ValueDomain::Guid;
    case 128: case 204: case 205:
        return ValueDomain::Binary;
    case 8: case 129: case 130: case 200: case 201: case 202: case 203:
        return ValueDomain::Text;
    default:
        return ValueDomain::Unknown;
    }
}

ValueDomain domainOfOperand(const Operand& operand)
{
    static const ValueDomain byIndex[] = {ValueDomain::Text, ValueDomain::Number, ValueDomain::Date,
                                          ValueDomain::Boolean, ValueDomain::Guid};
    // The table is indexed by the variant's alternative, so its order must match Operand's:
    // TextOperand, NumberLiteral, DateOperand, BooleanOperand, jet::Guid. An alternative added to
    // Operand needs an entry at the same position.
    return byIndex[operand.index()];
}

std::optional<Operand> operandFor(const CriteriaLiteral& literal, ValueDomain domain, QString* whyNot)
{
    // Helpers always write to this local string. It reaches whyNot only on failure and only when
    // whyNot is not null, so a success leaves whyNot untouched.
    QString reason;
    std::optional<Operand> operand;
    switch (domain) {
    case ValueDomain::Text: operand = asText(literal); break;
    case ValueDomain::Number: operand = asNumber(literal, reason); break;
    case ValueDomain::Date: operand = asDate(literal, reason); break;
    case ValueDomain::Boolean: operand = asBoolean(literal, reason); break;
    case ValueDomain::Guid: operand = asGuid(literal, reason); break;
    // Binary and Unknown never yield an operand, only a reason.
    case ValueDomain::Binary: reason = QStringLiteral("binary data cannot be compared"); break;
    case ValueDomain::Unknown: reason = QStringLiteral("the field's type is not known"); break;
    }
    if (!operand && whyNot)
        *whyNot = reason;
    return operand;
}

}  // namespace morvik
