/*
 * Turns stored values into the text the grid shows, and turns typed text back into a value of a
 * field's ADO type. valueText visits the value's variant. valueFromText keeps text fields as they
 * are, makes blank text a null for every other type, and passes the rest to one parser per type.
 * Every parser that rejects text calls refuse, which throws a DbError naming the text, what was
 * expected and the field. Exact amounts go through parseExactNumber and are rescaled to the
 * field's scale: 4 for currency, the field's own scale for numeric.
 */
#include "value_text.h"

#include "ado_types.h"
#include "date_time_text.h"
#include "db_error.h"
#include "exact_number.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace morvik {

namespace {

// For example, "12.3400" becomes "12.34", and "7.0000" becomes "7." and then "7".
QString currencyText(const jet::Currency& c)
{
    // Exact digits, then the trailing zeros of the four decimals dropped.
    QString text = QString::fromStdString(c.toString());
    // Trailing zeros are chopped only after a decimal point, so a whole number such as "100" keeps
    // its zeros.
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text;
}

// Being noreturn lets parsers such as parseBoolean end on a call to it without a return statement.
[[noreturn]] void refuse(const FieldInfo& field, const QString& text, const char* what)
{
    throw DbError(QStringLiteral("\"%1\" is not %2 for field %3").arg(text, QLatin1String(what), field.name).toStdString());
}

template <typename Int>
Int parseInteger(const QString& text, const FieldInfo& field, const char* what)
{
    bool ok = false;
    // The text is parsed as 64 bits, then range-checked against Int. For the unsigned byte, "-1"
    // fails the minimum of 0.
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok || v < qlonglong(std::numeric_limits<Int>::min()) || v > qlonglong(std::numeric_limits<Int>::max()))
        refuse(field, text, what);
    return Int(v);
}

bool parseBoolean(const QString& text, const FieldInfo& field)
{
    const QString t = text.trimmed().toLower();
    // Matching is case-insensitive after trimming, and "-1" counts as true as well as "1".
    if (t == "true" || t == "yes" || t == "on" || t == "-1" || t == "1")
        return true;
    if (t == "false" || t == "no" || t == "off" || t == "0")
        return false;
    refuse(field, text, "a Yes/No value");
}

double parseDouble(const QString& text, const FieldInfo& field, const char* what)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Infinite and NaN results are refused along with text that does not parse.
    if (!ok || !std::isfinite(v))
        refuse(field, text, what);
    return v;
}

jet::Currency parseCurrency(const QString& text, const FieldInfo& field)
{
    const auto number = parseExactNumber(text);
    const auto scaled = number ? number->rescaled(4) : std::nullopt;
    const jet::UInt128 limit = jet::UInt128(std::numeric_limits<std::int64_t>::max());
    // The magnitude may reach INT64_MAX, or one more when negative, so the 64-bit minimum's
    // magnitude of 2^63 is accepted.
    if (!scaled || scaled->unscaled > limit + (scaled->negative ? 1 : 0))
        refuse(field, text, "a currency amount");
    // Negating 2^63 directly would overflow. Computing -(m - 1) - 1 turns magnitude 2^63 into
    // INT64_MIN.
    const std::int64_t units = scaled->negative ? std::int64_t(-(scaled->unscaled - 1)) - 1 : std::int64_t(scaled->unscaled);
    return jet::Currency{units};
}

jet::Decimal parseDecimal(const QString& text, const FieldInfo& field)
{
    // A precision of 0 is taken as 28 digits.
    const int precision = field.precision > 0 ? field.precision : 28;
    const auto number = parseExactNumber(text);
    const auto scaled = number ? number->rescaled(field.scale) : std::nullopt;
    // Digits are counted after rescaling. Numeric(4,2) with "123.45" has unscaled 12345, which is
    // 5 digits, so it is refused.
    if (!scaled || scaled->digitCount() > precision)
        refuse(field, text, "a number that fits the field's precision");
    return jet::Decimal{scaled->unscaled, std::uint8_t(field.scale), scaled->negative};
}

jet::Guid parseGuid(const QString& text, const FieldInfo& field)
{
    QString hex = text.trimmed();
    // Braces are optional but must come as a pair.
    if (hex.startsWith('{') && hex.endsWith('}'))
        hex = hex.mid(1, hex.size() - 2);
    const QStringList parts = hex.split('-');
    if (parts.size() != 5 || parts[0].size() != 8 || parts[1].size() != 4 || parts[2].size() != 4 ||
        parts[3].size() != 4 || parts[4].size() != 12)
        refuse(field, text, "a GUID");
    const QByteArray bytes = QByteArray::fromHex(parts.join(QString()).toLatin1());
    // QByteArray::fromHex skips characters that are not hex digits, so the pattern check is needed
    // to refuse them rather than parse fewer bytes.
    if (bytes.size() != 16 || parts.join(QString()).contains(QRegularExpression("[^0-9A-Fa-f]")))
        refuse(field, text, "a GUID");
    // The first three groups are stored little-endian, as the GUID structure is.
    jet::Guid guid;
    // Bytes 0 to 3 are reversed, 4 and 5 swapped, 6 and 7 swapped, and the last 8 kept in order.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i)
        guid.bytes[i] = std::uint8_t(bytes[order[i]]);
    return guid;
}

jet::Bytes parseHex(const QString& text, const FieldInfo& field)
{
    const QString t = text.trimmed();
    // An odd count of digits, such as "abc", cannot make whole bytes and is refused.
    if (t.size() % 2 != 0 || t.contains(QRegularExpression("[^0-9A-Fa-f]")))
        refuse(field, text, "binary data written as hexadecimal digits");
    const QByteArray bytes = QByteArray::fromHex(t.toLatin1());
    return jet::Bytes(bytes.begin(), bytes.end());
}

}  // namespace

QString valueText(const DbValue& value)
{
    // Types not handled explicitly are shown through DbValue's own toText.
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, jet::Null>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, jet::Currency>)
                return currencyText(v);
            else if constexpr (std::is_same_v<T, jet::DateTime>)
                return dateTimeText(v.days);
            else if constexpr (std::is_same_v<T, std::string>)
                return QString::fromStdString(v);
            else
                return QString::fromStdString(DbValue(v).toText());
        },
        value.storage());
}

DbValue valueFromText(const QString& text, const FieldInfo& field)
{
    // Text fields take the text unchanged, so empty or blank text is stored as text, never as a
    // null.
    switch (field.type) {
    case adChar:
    case adWChar:
    case adVarChar:
    case adVarWChar:
    case adLongVarChar:
    case adLongVarWChar:
        return text.toStdString();
    default:
        break;
    }
    // For all other types, blank text means a null.
    if (text.trimmed().isEmpty())
        return DbValue();
    switch (field.type) {
    case adBoolean: return parseBoolean(text, field);
    case adUnsignedTinyInt: return parseInteger<std::uint8_t>(text, field, "a whole number from 0 to 255");
    case adSmallInt: return parseInteger<std::int16_t>(text, field, "a whole number from -32768 to 32767");
    case adInteger: return parseInteger<std::int32_t>(text, field, "a whole number that fits 32 bits");
    case adBigInt: {
        // Kept exact, as a decimal number without decimals.
        const std::int64_t v = parseInteger<std::int64_t>(text, field, "a whole number that fits 64 bits");
        // Computing -(v + 1) + 1 avoids overflowing when negating INT64_MIN.
        const jet::UInt128 magnitude = v < 0 ? jet::UInt128(-(v + 1)) + 1 : jet::UInt128(v);
        return jet::Decimal{magnitude, 0, v < 0};
    }
    case adSingle: {
        const double v = parseDouble(text, field, "a number");
        // A finite double beyond float's range, such as 1e39, is refused rather than becoming
        // infinite as a float.
        if (std::fabs(v) > double(std::numeric_limits<float>::max()))
            refuse(field, text, "a single-precision number");
        return float(v);
    }
    case adDouble: return parseDouble(text, field, "a number");
    case adCurrency: return parseCurrency(text, field);
    case adNumeric: return parseDecimal(text, field);
    case adDate:
    case adDBTimeStamp:
        if (const auto days = parseDateTime(text))
            return jet::DateTime{*days};
        // refuse does not return, so control never falls through into the GUID case.
        refuse(field, text, "a date (YYYY-MM-DD HH:MM:SS)");
    case adGUID: return parseGuid(text, field);
    case adBinary:
    case adVarBinary:
    case adLongVarBinary: return parseHex(text, field);
    default:
        // Any field type not listed above cannot be set from text and raises DbError.
        throw DbError(QStringLiteral("field %1 cannot be set from text").arg(field.name).toStdString());
    }
}

}  // namespace morvik
