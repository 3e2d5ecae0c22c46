// The codec of each kind of Office encryption, made from its EncryptionInfo
// (after the version numbers) once the password is checked.
#pragma once

#include <memory>
#include <span>

#include "jet/storage/encryption/office_key_derivation.h"
#include "jet/storage/page_codec.h"

namespace morvik::jet::office {

std::unique_ptr<PageCodec> agileCodec(std::span<const uint8_t> info, std::span<const uint8_t, 4> encodingKey,
                                      std::span<const uint8_t> password);
// Standard (AES) and RC4 CryptoAPI share the binary EncryptionHeader and
// EncryptionVerifier; which one the header names decides the codec.
std::unique_ptr<PageCodec> cryptoApiCodec(std::span<const uint8_t> info, std::span<const uint8_t, 4> encodingKey,
                                          std::span<const uint8_t> password, bool& isAes);

}  // namespace morvik::jet::office
