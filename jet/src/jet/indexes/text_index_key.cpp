/*
 * Builds the sort key of one text value in a single pass. The inline bytes of each UTF-16 unit go
 * into the key at once, while accent bytes, unprintable positions and two-bit flags are gathered
 * in separate buffers and appended after the first 0x01. AccentSection counts the inline
 * characters its bytes cover, so that padding and unprintable positions line up with section 1. A
 * descending column inverts every byte written from `start` on.
 */
#include "jet/indexes/text_index_key.h"

#include <string>

#include "jet/error.h"

namespace morvik::jet {
namespace {

constexpr uint8_t kEndOfText = 0x01;
constexpr uint8_t kEndOfKey = 0x00;
constexpr uint8_t kNoAccent = 0x02;
constexpr uint8_t kUnprintableMark = 0x06;
constexpr uint8_t kFlagByteStart = 0x80;
constexpr uint8_t kIgnoredFlag = 3;  // trailing flags of this value are left out
constexpr uint8_t kFlagsEnd[] = {0xff, 0x02, 0x80, 0xff, 0x80};
constexpr uint8_t kFlagsBeforeUnprintables = 0xff;

// Section 2 while it is built: the accent bytes, how many characters with an
// inline code they account for, and whether it began with a combining mark's
// byte (which the unprintable positions do not count).
struct AccentSection {
    // started stays set once any accent arrives, and addUnprintable uses it to choose how it
    // counts a position.
    bool started = false;
    std::vector<uint8_t> bytes;
    size_t characters = 0;
    size_t leadingModifier = 0;

    // Writes 0x02 for each earlier inline character that had no accent. For example, with 1
    // character covered and character 4 arriving, three 0x02 bytes are added.
    void padTo(size_t character)
    {
        if (characters < character) {
            bytes.insert(bytes.end(), character - characters, kNoAccent);
            characters = character;
        }
    }
};

void addAccent(AccentSection& accents, size_t character, const TextSortCode& code)
{
    accents.started = true;
    accents.padTo(character);
    // Because padTo has already run, a combining mark after unaccented letters adds to the 0x02 of
    // the last of them. The bytes are empty only for a mark before any inline character.
    if (code.kind != TextSortKind::ExtraModifier) {
        accents.bytes.insert(accents.bytes.end(), code.extraBytes.begin(), code.extraBytes.begin() + code.extraLength);
        ++accents.characters;
    } else if (!accents.bytes.empty()) {
        accents.bytes.back() = uint8_t(accents.bytes.back() + code.extraBytes[0]);
    } else {
        accents.bytes.push_back(code.extraBytes[0]);
        accents.leadingModifier = 1;
    }
}

void addUnprintable(std::vector<uint8_t>& unprintables, const AccentSection& accents, size_t character,
                    const TextSortCode& code)
{
    size_t position = character;
    // For example, with accents covering 2 characters in 3 bytes, no leading mark, and the
    // unprintable after 4 inline characters: position is 3 + (4 - 2) - 0 = 5, giving 0x8000 | 27,
    // written 80 1b.
    if (accents.started)
        position = accents.bytes.size() + (character - accents.characters) - accents.leadingModifier;
    uint16_t mark = uint16_t((7 + 4 * position) | 0x8000);
    unprintables.push_back(uint8_t(mark >> 8));
    unprintables.push_back(uint8_t(mark));
    unprintables.push_back(kUnprintableMark);
    unprintables.insert(unprintables.end(), code.extraBytes.begin(), code.extraBytes.begin() + code.extraLength);
}

void appendFlags(std::vector<uint8_t>& key, std::vector<uint8_t> flags)
{
    // For example, the flags 1, 2, 3 lose their trailing 3 and pack as 0x80 | 1 << 4 | 2 << 2 =
    // 0x98.
    while (!flags.empty() && flags.back() == kIgnoredFlag)
        flags.pop_back();
    for (size_t i = 0; i < flags.size(); i += 3) {
        uint8_t byte = kFlagByteStart;
        for (size_t j = 0; j < 3 && i + j < flags.size(); ++j)
            byte |= uint8_t(flags[i + j] << (2 * (2 - j)));
        key.push_back(byte);
    }
    key.insert(key.end(), std::begin(kFlagsEnd), std::end(kFlagsEnd));
}

}  // namespace

void appendTextKey(std::vector<uint8_t>& key, std::u16string_view text, bool ascending, const TextSortTable& table)
{
    // Units past the limit are cut before lookup, so they neither change the key nor raise the
    // surrogate error.
    text = text.substr(0, kMaxIndexedTextUnits);
    const size_t start = key.size();

    AccentSection accents;
    std::vector<uint8_t> unprintables;
    std::vector<uint8_t> flags;
    size_t inlineCharacters = 0;  // characters that gave inline bytes so far
    for (char16_t unit : text) {
        TextSortCode code = textSortCode(table, unit);
        // This is the number of inline characters before this unit. It is read before the unit
        // adds one, so the unit's accent or unprintable position lines up with section 1.
        const size_t character = inlineCharacters;
        switch (code.kind) {
        case TextSortKind::Surrogate:
            throw Error(ErrorKind::Unsupported,
                        "text with characters beyond U+FFFF cannot be put in an index: the sort order has no "
                        "key for them");
        case TextSortKind::Ignored: break;
        case TextSortKind::Simple:
        case TextSortKind::International:
        case TextSortKind::InternationalExt:
            key.insert(key.end(), code.inlineBytes.begin(), code.inlineBytes.begin() + code.inlineLength);
            ++inlineCharacters;
            if (code.extraLength > 0)
                addAccent(accents, character, code);
            if (code.kind == TextSortKind::InternationalExt)
                flags.push_back(code.flag);
            break;
        case TextSortKind::ExtraModifier:
            // A mark whose extra byte is zero leaves the accent section unchanged and does not
            // start it.
            if (code.extraBytes[0] != 0)
                addAccent(accents, character, code);
            break;
        case TextSortKind::Unprintable: addUnprintable(unprintables, accents, character, code); break;
        }
    }

    key.push_back(kEndOfText);
    // An accent section made only of 0x02 padding disappears completely, leaving section 1's 0x01
    // on its own.
    while (!accents.bytes.empty() && accents.bytes.back() <= kNoAccent)
        accents.bytes.pop_back();
    key.insert(key.end(), accents.bytes.begin(), accents.bytes.end());
    if (!flags.empty() || !unprintables.empty()) {
        key.push_back(kEndOfText);
        key.push_back(kEndOfText);
        if (!flags.empty()) {
            appendFlags(key, flags);
            if (!unprintables.empty())
                key.push_back(kFlagsBeforeUnprintables);
        }
        if (!unprintables.empty()) {
            key.push_back(kEndOfText);
            key.insert(key.end(), unprintables.begin(), unprintables.end());
        }
    }

    // Only bytes from `start` are inverted, so the bytes of earlier columns in the same key keep
    // their form.
    if (!ascending) {
        key.push_back(kEndOfKey);
        for (size_t i = start; i < key.size(); ++i)
            key[i] = uint8_t(~key[i]);
    }
    key.push_back(kEndOfKey);
}

}  // namespace morvik::jet
