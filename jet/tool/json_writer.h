// Just enough JSON output for jettool: one flat object per line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jet/rows/value.h"

namespace morvik::jettool {

std::string jsonString(std::string_view text);
// A value as jettool prints it: numbers as numbers, exact decimals and dates
// as strings, binary as lowercase hex.
std::string jsonValue(const jet::Value& value);

class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view rawJson);
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& optionalText(std::string_view key, const std::optional<std::string>& value);
    JsonObject& number(std::string_view key, int64_t value);
    JsonObject& number(std::string_view key, const std::optional<uint32_t>& value);
    JsonObject& boolean(std::string_view key, bool value);
    std::string str() const { return body_ + "}"; }

private:
    std::string body_ = "{";
};

}  // namespace morvik::jettool
