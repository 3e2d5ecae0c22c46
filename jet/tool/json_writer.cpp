/*
 * Builds jettool's JSON output as plain text, with no JSON library. jsonString quotes and escapes
 * text, jsonValue picks bare number, null or quoted string for a row value, and JsonObject
 * collects key:value pairs. Every JsonObject method goes through add, which places the comma and
 * accepts ready-made JSON, such as an array string, without quoting it. The object opens with "{"
 * at construction, and the closing "}" is appended only by str(), so str() can be called at any
 * point.
 */
#include "json_writer.h"

#include <cmath>
#include <cstdio>
#include <variant>

namespace morvik::jettool {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    // Bytes from 0x20 up are copied unchanged, so UTF-8 text passes through as it is; only quote,
    // backslash and control characters are escaped.
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

namespace {

template <typename Real>
std::string jsonReal(Real value)
{
    // JSON has no literal for NaN or infinity, so these print as strings; finite values use the
    // Value's own text form.
    if (std::isnan(value))
        return "\"NaN\"";
    if (std::isinf(value))
        return value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    return jet::Value(value).toText();
}

}  // namespace

std::string jsonValue(const jet::Value& value)
{
    const auto& storage = value.storage();
    if (value.isNull())
        return "null";
    if (auto v = std::get_if<float>(&storage))
        return jsonReal(*v);
    if (auto v = std::get_if<double>(&storage))
        return jsonReal(*v);
    // Only these small types print as bare numbers; every other non-null value is quoted as text.
    if (value.is<bool>() || value.is<uint8_t>() || value.is<int16_t>() || value.is<int32_t>())
        return value.toText();
    return jsonString(value.toText());
}

JsonObject& JsonObject::add(std::string_view key, std::string_view rawJson)
{
    // body_ holds just "{" until the first pair, so a longer body means a comma is needed.
    if (body_.size() > 1)
        body_ += ",";
    body_ += jsonString(key);
    body_ += ":";
    body_ += rawJson;
    return *this;
}

JsonObject& JsonObject::text(std::string_view key, std::string_view value)
{
    return add(key, jsonString(value));
}

JsonObject& JsonObject::optionalText(std::string_view key, const std::optional<std::string>& value)
{
    return add(key, value ? jsonString(*value) : "null");
}

JsonObject& JsonObject::number(std::string_view key, int64_t value)
{
    return add(key, std::to_string(value));
}

JsonObject& JsonObject::number(std::string_view key, const std::optional<uint32_t>& value)
{
    return add(key, value ? std::to_string(*value) : "null");
}

JsonObject& JsonObject::boolean(std::string_view key, bool value)
{
    return add(key, value ? "true" : "false");
}

}  // namespace morvik::jettool
