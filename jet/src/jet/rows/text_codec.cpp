/*
 * Turns stored Jet text into UTF-8. decodeJetText unpacks the compressed form, or hands plain
 * UCS-2 to utf16leToUtf8. Both end in unitsToUtf8, which joins surrogate pairs and writes each
 * code point through appendUtf8.
 */
#include "jet/rows/text_codec.h"

#include <vector>

namespace morvik::jet {

namespace {


std::string unitsToUtf8(const std::vector<uint16_t>& units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t unit = units[i];
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x1F600.
        if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < units.size() && units[i + 1] >= 0xdc00 &&
            units[i + 1] < 0xe000) {
            appendUtf8(out, 0x10000 + ((unit - 0xd800) << 10) + (units[i + 1] - 0xdc00));
            ++i;
        } else if (unit >= 0xd800 && unit < 0xe000) {
            appendUtf8(out, 0xfffd);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace

void appendUtf8(std::string& out, uint32_t cp)
{
    // Code points below 0x80 take one byte, below 0x800 two, below 0x10000 three, and the rest
    // four.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

std::string utf16leToUtf8(std::span<const uint8_t> bytes)
{
    std::vector<uint16_t> units;
    units.reserve(bytes.size() / 2);
    // The loop needs two bytes per unit, so an odd last byte is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(uint16_t(bytes[i] | (bytes[i + 1] << 8)));
    return unitsToUtf8(units);
}

std::string decodeJetText(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 2 || bytes[0] != 0xff || bytes[1] != 0xfe)
        return utf16leToUtf8(bytes);
    std::vector<uint16_t> units;
    units.reserve(bytes.size());
    // Text after the marker starts in one-byte mode; each zero byte flips the mode and is not
    // itself a character.
    bool compressed = true;
    size_t i = 2;
    while (i < bytes.size()) {
        if (bytes[i] == 0) {
            compressed = !compressed;
            ++i;
        } else if (compressed) {
            units.push_back(bytes[i]);
            ++i;
        } else if (i + 1 < bytes.size()) {
            units.push_back(uint16_t(bytes[i] | (bytes[i + 1] << 8)));
            i += 2;
        } else {
            // A lone byte left over in two-byte mode is dropped.
            break;
        }
    }
    return unitsToUtf8(units);
}

}  // namespace morvik::jet
