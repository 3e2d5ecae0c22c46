// The steps the three kinds of Office encryption share when they turn a
// password and a page number into a key.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "jet/storage/encryption/openssl_crypto.h"

namespace morvik::jet::office {

using crypto::Bytes;
using crypto::Hash;

// The password as Office hashes it: UTF-16LE, no terminator. Throws
// PasswordRequired when it is empty.
Bytes passwordBytes(std::string_view utf8Password);

// The block key of a page: the database's encoding key with the page number
// XORed into it, so each page gets a key of its own.
std::array<uint8_t, 4> pageBlockKey(std::span<const uint8_t, 4> encodingKey, uint32_t pageNumber);

// H0 = H(salt + password), then H(i + H) for i = 0 .. spinCount-1, i as a
// little-endian 32-bit integer.
Bytes iteratedPasswordHash(Hash hash, std::span<const uint8_t> salt, std::span<const uint8_t> password,
                           uint32_t spinCount);

// bytes cut to length, or padded to it with pad.
Bytes fitted(Bytes bytes, size_t length, uint8_t pad);

// Little-endian reads inside the EncryptionInfo; throws Corrupt past its end.
class InfoReader {
public:
    explicit InfoReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint16_t u16();
    uint32_t u32();
    std::span<const uint8_t> take(size_t count);
    std::span<const uint8_t> rest() const { return bytes_.subspan(at_); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace morvik::jet::office
