// The ciphers and hashes the page codecs need, all from OpenSSL's libcrypto:
// the engine keeps no cipher or hash code of its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace morvik::jet::crypto {

using Bytes = std::vector<uint8_t>;

enum class Hash { Sha1, Sha256, Sha384, Sha512 };

// False for a name the Office encryption descriptors use that we do not know.
bool hashFromName(std::string_view name, Hash& hash);

// The hash of the parts, one after the other.
Bytes digest(Hash hash, std::initializer_list<std::span<const uint8_t>> parts);

// AES with a 16, 24 or 32 byte key over whole blocks, without padding.
Bytes aesCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data, bool encrypt);
Bytes aesEcb(std::span<const uint8_t> key, std::span<const uint8_t> data, bool encrypt);

// The RC4 keystream of key XORed over data (its own inverse). RC4 lives in
// OpenSSL 3's legacy provider, which is loaded for this alone.
Bytes rc4(std::span<const uint8_t> key, std::span<const uint8_t> data);

// Standard base64 (the XML descriptor's salts and keys); throws Corrupt.
Bytes base64Decode(std::string_view text);

}  // namespace morvik::jet::crypto
