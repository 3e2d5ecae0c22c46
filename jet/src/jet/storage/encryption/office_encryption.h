// Access 2007 and later encrypt a database with a password ("Encrypt with
// Password") the way Office encrypts its documents: the header page keeps an
// EncryptionInfo structure, and every other page is encrypted with a key that
// mixes the page number into the database's key. Three kinds exist: RC4
// CryptoAPI (Access 2007's legacy setting), standard (AES, Access 2007) and
// agile (AES with a chosen hash, Access 2010 on).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "jet/storage/page_codec.h"

namespace morvik::jet {

enum class OfficeEncryptionKind { Rc4CryptoApi, Standard, Agile };

// The codec of a database whose header page holds its EncryptionInfo at
// infoOffset; encodingKey is the key from the header's masked region, which
// each page's key mixes in. Throws Error: PasswordRequired for an empty
// password, WrongPassword when the password's verifier does not match,
// Unsupported for a kind or algorithm not handled, Corrupt for a damaged
// structure. kind, when given, receives the kind found.
std::unique_ptr<PageCodec> officePageCodec(std::span<const uint8_t> headerPage, size_t infoOffset,
                                           std::span<const uint8_t, 4> encodingKey, std::string_view password,
                                           OfficeEncryptionKind* kind = nullptr);

}  // namespace morvik::jet
