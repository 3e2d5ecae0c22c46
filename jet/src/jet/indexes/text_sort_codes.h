// The General sort order as code tables: for every UTF-16 code unit, the
// bytes it adds to a text index key. The sort order has two forms, each with
// its own table: the legacy one of Jet 4 and Access 2007 ("General -
// Legacy" in Access 2010 on) and the one of Access 2010 and later, whose
// codes are longer and order more scripts. Both are compiled in
// (text_sort_codes_legacy_data.cpp, text_sort_codes_2010_data.cpp, made by
// generate_text_sort_codes.py); one key builder (text_index_key.h) reads
// either.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "jet/storage/file_format.h"

namespace morvik::jet {

enum class TextSortKind : uint8_t {
    Ignored,           // adds nothing (NUL, many symbols and unassigned units)
    Simple,            // inline bytes only (letters without accents, digits, CJK)
    International,     // inline bytes of the base letter, extra bytes for the accent
    Unprintable,       // no inline bytes; its extra bytes go to the unprintable section
    ExtraModifier,     // no inline bytes; adds its byte to the last extra byte (combining marks)
    InternationalExt,  // inline bytes, optional extra bytes and a two-bit flag for the flag section
    Surrogate,         // half of a character beyond U+FFFF: not in the tables
};

struct TextSortCode {
    TextSortKind kind = TextSortKind::Ignored;
    uint8_t inlineLength = 0;
    std::array<uint8_t, 8> inlineBytes{};
    uint8_t extraLength = 0;  // International, InternationalExt: extra bytes; Unprintable: its bytes;
    std::array<uint8_t, 3> extraBytes{};  // ExtraModifier: the one byte added
    uint8_t flag = 0;         // InternationalExt: 2 or 3
};

namespace detail {

// Code units from `first` up to the next run's first share a kind and extra
// bytes; their inline code counts up by one per unit.
struct TextSortRun {
    uint16_t first;
    TextSortKind kind;
    uint8_t inlineLength;
    uint64_t inlineCode;  // of `first`, big-endian
    uint8_t extraLength;
    uint32_t extraCode;   // big-endian
    uint8_t flag;
};

extern const TextSortRun kGeneralLegacyRuns[];
extern const size_t kGeneralLegacyRunCount;
extern const TextSortRun kGeneral2010Runs[];
extern const size_t kGeneral2010RunCount;

}  // namespace detail

// One form's table: its runs in order of their first code unit, the first
// starting at 0.
struct TextSortTable {
    std::span<const detail::TextSortRun> runs;
};

// The table of a sort order (a column's locale id and version), or nullptr
// for a sort order whose table this program does not have (other languages,
// Chinese pinyin or stroke count).
const TextSortTable* textSortTable(SortOrder order);

TextSortCode textSortCode(const TextSortTable& table, char16_t unit);

}  // namespace morvik::jet
