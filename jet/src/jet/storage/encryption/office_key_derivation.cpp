/*
 * Implements the steps the three encryption kinds share: the UTF-16LE password bytes, each page's
 * block key, the salted iterated hash, the fitting of a value to a length, and bounds-checked
 * little-endian reads of the EncryptionInfo.
 */
#include "jet/storage/encryption/office_key_derivation.h"

#include "jet/error.h"
#include "jet/rows/text_encoder.h"

namespace morvik::jet::office {

Bytes passwordBytes(std::string_view utf8Password)
{
    if (utf8Password.empty())
        throw Error(ErrorKind::PasswordRequired, "the database is encrypted; it opens with its password");
    Bytes bytes;
    // Each UTF-16 unit goes low byte first, so "ab" becomes 61 00 62 00, and a character outside
    // the BMP becomes two units.
    for (uint16_t unit : utf8ToUtf16(utf8Password, "the password")) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

std::array<uint8_t, 4> pageBlockKey(std::span<const uint8_t, 4> encodingKey, uint32_t pageNumber)
{
    std::array<uint8_t, 4> key;
    for (size_t i = 0; i < 4; ++i)
        key[i] = uint8_t(encodingKey[i] ^ uint8_t(pageNumber >> (8 * i)));
    return key;
}

Bytes iteratedPasswordHash(Hash hash, std::span<const uint8_t> salt, std::span<const uint8_t> password,
                           uint32_t spinCount)
{
    Bytes current = crypto::digest(hash, {salt, password});
    for (uint32_t i = 0; i < spinCount; ++i) {
        // The counter goes before the previous hash, little-endian.
        const uint8_t counter[4] = {uint8_t(i), uint8_t(i >> 8), uint8_t(i >> 16), uint8_t(i >> 24)};
        current = crypto::digest(hash, {counter, current});
    }
    return current;
}

Bytes fitted(Bytes bytes, size_t length, uint8_t pad)
{
    // resize both cuts a longer value and pads a shorter one with pad.
    bytes.resize(length, pad);
    return bytes;
}

uint16_t InfoReader::u16()
{
    auto b = take(2);
    return uint16_t(b[0] | b[1] << 8);
}

uint32_t InfoReader::u32()
{
    auto b = take(4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::span<const uint8_t> InfoReader::take(size_t count)
{
    // at_ never passes the end, so the subtraction cannot underflow; a count of 0 always succeeds
    // and returns an empty span.
    if (count > bytes_.size() - at_)
        throw Error(ErrorKind::Corrupt, "the encryption information of the header page is cut short");
    auto part = bytes_.subspan(at_, count);
    at_ += count;
    return part;
}

}  // namespace morvik::jet::office
