/*
 * Reads the EncryptionInfo of an encrypted database's header page and returns the matching page
 * codec. A 16-bit little-endian length at infoOffset bounds the structure, and its major and minor
 * versions pick the kind: 4.4 is agile, and minor 2 with major 2, 3 or 4 goes to the CryptoAPI
 * parser, which reports whether it found Standard or RC4. Any other version is Unsupported.
 */
#include "jet/storage/encryption/office_encryption.h"

#include <string>

#include "jet/error.h"
#include "jet/storage/encryption/office_codecs.h"

namespace morvik::jet {

std::unique_ptr<PageCodec> officePageCodec(std::span<const uint8_t> headerPage, size_t infoOffset,
                                           std::span<const uint8_t, 4> encodingKey, std::string_view password,
                                           OfficeEncryptionKind* kind)
{
    // The password is converted first, so an empty password throws PasswordRequired even when the
    // header is damaged or of an unsupported kind.
    office::Bytes passwordBytes = office::passwordBytes(password);
    if (infoOffset + 2 > headerPage.size())
        throw Error(ErrorKind::Corrupt, "the header page has no room for its encryption information");
    size_t length = size_t(headerPage[infoOffset] | headerPage[infoOffset + 1] << 8);
    // The length is tested against what follows the two length bytes; with a 4096-byte page and
    // infoOffset 4000, at most 94 bytes are allowed.
    if (length > headerPage.size() - infoOffset - 2)
        throw Error(ErrorKind::Corrupt, "the encryption information runs past the header page");
    office::InfoReader info(headerPage.subspan(infoOffset + 2, length));
    uint16_t major = info.u16();
    uint16_t minor = info.u16();
    auto rest = info.rest();
    if (major == 4 && minor == 4) {
        if (kind)
            *kind = OfficeEncryptionKind::Agile;
        return office::agileCodec(rest, encodingKey, passwordBytes);
    }
    if ((major == 2 || major == 3 || major == 4) && minor == 2) {
        bool isAes = false;
        auto codec = office::cryptoApiCodec(rest, encodingKey, passwordBytes, isAes);
        if (kind)
            *kind = isAes ? OfficeEncryptionKind::Standard : OfficeEncryptionKind::Rc4CryptoApi;
        return codec;
    }
    throw Error(ErrorKind::Unsupported, "the database is encrypted in a way this program does not decode (version " +
                                            std::to_string(major) + "." + std::to_string(minor) + ")");
}

}  // namespace morvik::jet
