// Text in an index key, in the General sort order as Access builds it. Both
// forms of the sort order (the legacy one and that of Access 2010 on) build
// their keys alike and differ only in their code tables.
//
// Every character is looked up in the sort order's code table
// (text_sort_codes.h). The key is made of sections:
//   1. the inline codes: one to eight bytes per character that has them.
//      Letters of either case and with or without accents share their base
//      letter's code, so the key sorts without regard to case or accents
//      first. Then 0x01.
//   2. the accent codes ("extra" bytes), only when some character has them:
//      one entry per character that has an inline code, 0x02 for a
//      character without accent; trailing 0x00-0x02 bytes are dropped. A
//      combining mark adds its byte to the previous accent code.
//   3. only when some character is "unprintable" (control characters, the
//      hyphen and apostrophe, which sort as if absent) or carries a
//      two-bit flag (kana and some other scripts): 0x01 0x01; then the flags
//      packed three to a byte (0x80 | f1 << 4 | f2 << 2 | f3, trailing 3s
//      dropped) followed by ff 02 80 ff 80 (and ff when unprintables follow);
//      then 0x01 and, per unprintable character, its position as
//      0x8000 | (7 + 4 * p) big-endian, 0x06 and its code. The position p
//      is the number of characters with an inline code before it, or once
//      section 2 has begun, its length so far (a leading combining mark's
//      byte not counted) plus the characters with an inline code it does not
//      yet cover.
//   4. 0x00. A descending column has sections 1-3 and a first 0x00 inverted,
//      then 0x00 (so its key ends ff 00).
// Only the first 255 UTF-16 code units of a value count (the longest Text).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/indexes/text_sort_codes.h"

namespace morvik::jet {

// Appends the key bytes of one non-null text value (the part after the
// column's flag byte), with the codes of `table`. Throws Error (Unsupported)
// for a character outside the Basic Multilingual Plane, whose key the
// tables do not give.
void appendTextKey(std::vector<uint8_t>& key, std::u16string_view text, bool ascending, const TextSortTable& table);

// The longest prefix of a text value, in UTF-16 code units, that an index key holds.
inline constexpr size_t kMaxIndexedTextUnits = 255;

}  // namespace morvik::jet
