/*
 * Runs OpenSSL's RC4 through the crypto wrapper and copies the result back over the input.
 */
#include "jet/storage/rc4.h"

#include <algorithm>

#include "jet/storage/encryption/openssl_crypto.h"

namespace morvik::jet {

void rc4Apply(std::span<const uint8_t> key, std::span<uint8_t> data)
{
    crypto::Bytes out = crypto::rc4(key, data);
    std::copy(out.begin(), out.end(), data.begin());
}

}  // namespace morvik::jet
