// Text as Jet 4 stores it: UCS-2 little endian, or "Unicode compressed"
// (a 0xFF 0xFE marker, then runs of one-byte characters and of two-byte
// characters, switched by a zero byte). The engine hands text out as UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace morvik::jet {

// Decodes either form, recognising the compressed form by its marker.
// Appends one Unicode code point to UTF-8 text.
void appendUtf8(std::string& out, uint32_t codePoint);

std::string decodeJetText(std::span<const uint8_t> bytes);

// UCS-2 (UTF-16LE; surrogate pairs are joined) to UTF-8. An odd trailing byte
// is ignored; unpaired surrogates become U+FFFD.
std::string utf16leToUtf8(std::span<const uint8_t> bytes);

}  // namespace morvik::jet
