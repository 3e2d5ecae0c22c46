// RC4 keystream (OpenSSL's), used to unmask the Jet 4 header page.
#pragma once

#include <cstdint>
#include <span>

namespace morvik::jet {

// XORs data in place with the RC4 keystream of key.
void rc4Apply(std::span<const uint8_t> key, std::span<uint8_t> data);

}  // namespace morvik::jet
