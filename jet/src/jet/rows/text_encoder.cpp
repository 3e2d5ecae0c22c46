/*
 * Encodes caller text for storage. utf8ToUtf16 checks UTF-8 and converts it to UTF-16 units.
 * encodeJetText turns those units into either the compressed form or UCS-2 little-endian bytes.
 */
#include "jet/rows/text_encoder.h"

#include <string>

#include "jet/error.h"

namespace morvik::jet {

std::vector<uint16_t> utf8ToUtf16(std::string_view text, std::string_view what)
{
    std::vector<uint16_t> units;
    units.reserve(text.size());
    auto bad = [&] { return Error(ErrorKind::Unsupported, std::string(what) + ": the text is not valid UTF-8"); };
    for (size_t i = 0; i < text.size();) {
        uint8_t lead = uint8_t(text[i]);
        // The lead byte gives the count of continuation bytes; 9 marks a lead that no valid
        // sequence starts with, such as a stray continuation byte.
        size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : 9;
        // All the continuation bytes must lie inside the text.
        if (extra == 9 || i + extra >= text.size())
            throw bad();
        uint32_t cp = extra == 0 ? lead : extra == 1 ? (lead & 0x1f) : extra == 2 ? (lead & 0x0f) : (lead & 0x07);
        for (size_t k = 1; k <= extra; ++k) {
            uint8_t next = uint8_t(text[i + k]);
            if ((next & 0xc0) != 0x80)
                throw bad();
            cp = (cp << 6) | (next & 0x3f);
        }
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms are rejected (C0 80 decodes to 0 but a two-byte form needs at least
        // 0x80), as are values past U+10FFFF and surrogate code points.
        if (cp < kSmallest[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000))
            throw bad();
        // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, giving D83D and
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(uint16_t(0xd800 + (cp >> 10)));
            units.push_back(uint16_t(0xdc00 + (cp & 0x3ff)));
        } else {
            units.push_back(uint16_t(cp));
        }
        i += extra + 1;
    }
    return units;
}

std::vector<uint8_t> encodeJetText(const std::vector<uint16_t>& units, bool compress)
{
    // Compression pays only past two characters (the marker takes two bytes);
    // a zero byte would switch modes, so only printable ASCII, tab, CR and LF.
    bool simple = compress && units.size() > 2;
    for (size_t i = 0; simple && i < units.size(); ++i) {
        uint16_t unit = units[i];
        simple = (unit >= 0x20 && unit <= 0x7f) || unit == 0x09 || unit == 0x0a || unit == 0x0d;
    }
    std::vector<uint8_t> bytes;
    // No unit is zero, so the decoder never leaves one-byte mode: "abc" becomes FF FE 61 62 63,
    // five bytes instead of six.
    if (simple) {
        bytes.reserve(units.size() + 2);
        bytes.push_back(0xff);
        bytes.push_back(0xfe);
        for (uint16_t unit : units)
            bytes.push_back(uint8_t(unit));
        return bytes;
    }
    // Otherwise each unit is written low byte first.
    bytes.reserve(units.size() * 2);
    for (uint16_t unit : units) {
        bytes.push_back(uint8_t(unit & 0xff));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

}  // namespace morvik::jet
