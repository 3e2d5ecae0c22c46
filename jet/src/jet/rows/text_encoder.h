// Text on its way into a row: UTF-8 from callers becomes UCS-2, or the
// compressed form for columns that ask for it when every character is plain
// ASCII (the simple case of the compressed form: one run of one-byte
// characters after the marker).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace morvik::jet {

// Throws Error (Unsupported) for text that is not valid UTF-8.
std::vector<uint16_t> utf8ToUtf16(std::string_view text, std::string_view what);
std::vector<uint8_t> encodeJetText(const std::vector<uint16_t>& units, bool compress);

}  // namespace morvik::jet
