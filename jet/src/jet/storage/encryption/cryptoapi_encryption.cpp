// Standard and RC4 CryptoAPI encryption: a binary EncryptionHeader names the
// algorithm and key size, an EncryptionVerifier holds the salt and a
// verifier encrypted with the key of block 0. Standard derives each page's
// AES key from the password hashed 50000 times; RC4 CryptoAPI hashes the
// salted password once and encrypts each page with RC4.
#include <algorithm>
#include <string>

#include "jet/error.h"
#include "jet/storage/encryption/office_codecs.h"

namespace morvik::jet::office {

namespace {

// Bits of the flags word that readInfo tests.
constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagExternal = 0x10;
constexpr uint32_t kFlagAes = 0x20;
constexpr uint32_t kAlgorithmRc4 = 0x6801;
constexpr uint32_t kAlgorithmAes128 = 0x660e;
constexpr uint32_t kAlgorithmAes192 = 0x660f;
constexpr uint32_t kAlgorithmAes256 = 0x6610;
constexpr uint32_t kHashSha1 = 0x8004;
constexpr uint32_t kStandardSpinCount = 50000;
constexpr size_t kSaltSize = 16;
constexpr size_t kVerifierSize = 16;

// The parts of the EncryptionInfo that the codec keeps: aes selects AES-ECB over RC4, and
// verifierHashSize bounds how many leading hash bytes verifies compares.
struct CryptoApiInfo {
    bool aes = false;
    size_t keyBytes = 0;
    Bytes salt;
    Bytes encryptedVerifier;
    uint32_t verifierHashSize = 0;
    Bytes encryptedVerifierHash;
};

std::u16string cspName(std::span<const uint8_t> bytes)
{
    std::u16string name;
    // Reads little-endian UTF-16 units up to the first zero unit or the end; an odd trailing byte
    // is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t unit = char16_t(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0)
            break;
        name += unit;
    }
    return name;
}

// The base CryptoAPI providers default RC4 to 40-bit keys, the others to 128.
bool isBaseProvider(const std::u16string& name)
{
    std::u16string lower;
    for (char16_t c : name)
        lower += (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    // Only ASCII letters are lowered. An empty or all-space name counts as base. Otherwise " base
    // " needs spaces on both sides, so "x base y" matches, while "database" and a name ending in "
    // base" do not.
    return lower.find_first_not_of(u' ') == std::u16string::npos || lower.find(u" base ") != std::u16string::npos;
}

CryptoApiInfo readInfo(std::span<const uint8_t> bytes)
{
    InfoReader reader(bytes);
    uint32_t flags = reader.u32();
    // The flags must have the CryptoAPI bit and lack the external bit.
    if (!(flags & kFlagCryptoApi) || (flags & kFlagExternal))
        throw Error(ErrorKind::Unsupported, "the database is encrypted by an external provider, which is not handled");
    uint32_t headerSize = reader.u32();
    // The header gets a reader of its own, cut to headerSize, so its reads cannot run into the
    // verifier, and reader resumes right after it.
    InfoReader header(reader.take(headerSize));
    header.u32();  // flags again
    header.u32();  // sizeExtra
    uint32_t algorithm = header.u32();
    uint32_t hash = header.u32();
    uint32_t keyBits = header.u32();
    header.u32();  // provider type
    header.u32();
    header.u32();
    // Whatever follows the fixed fields of the header is the provider name.
    std::u16string provider = cspName(header.rest());

    CryptoApiInfo info;
    // An algorithm of 0 is chosen from the flags: AES-128 when the AES bit is set, RC4 otherwise.
    if (algorithm == 0)
        algorithm = (flags & kFlagAes) ? kAlgorithmAes128 : kAlgorithmRc4;
    // A hash of 0 is taken as SHA-1.
    if (hash != 0 && hash != kHashSha1)
        throw Error(ErrorKind::Unsupported, "the database's encryption uses a hash other than SHA-1");
    switch (algorithm) {
    case kAlgorithmRc4:
        if (keyBits == 0)
            keyBits = isBaseProvider(provider) ? 40 : 128;
        if (keyBits < 40 || keyBits > 512)
            throw Error(ErrorKind::Corrupt, "the database's RC4 key size is out of range");
        break;
    case kAlgorithmAes128:
    case kAlgorithmAes192:
    case kAlgorithmAes256: {
        // A keyBits of 0 takes the size the algorithm requires; any other mismatch is Corrupt.
        uint32_t required = algorithm == kAlgorithmAes128 ? 128 : algorithm == kAlgorithmAes192 ? 192 : 256;
        if (keyBits == 0)
            keyBits = required;
        if (keyBits != required)
            throw Error(ErrorKind::Corrupt, "the database's AES key size does not match its algorithm");
        info.aes = true;
        break;
    }
    default:
        throw Error(ErrorKind::Unsupported, "the database is encrypted with an algorithm this program does not decode");
    }
    // For example, RC4 with 44 bits passes the range check above but fails here.
    if (keyBits % 8 != 0)
        throw Error(ErrorKind::Corrupt, "the database's key size is not whole bytes");
    info.keyBytes = keyBits / 8;

    if (reader.u32() != kSaltSize)
        throw Error(ErrorKind::Corrupt, "the encryption verifier's salt is not 16 bytes");
    auto salt = reader.take(kSaltSize);
    info.salt.assign(salt.begin(), salt.end());
    auto verifier = reader.take(kVerifierSize);
    info.encryptedVerifier.assign(verifier.begin(), verifier.end());
    info.verifierHashSize = reader.u32();
    // The stored hash is 32 bytes for AES, a whole number of 16-byte blocks as aesEcb needs, and
    // 20 bytes for RC4.
    auto verifierHash = reader.take(info.aes ? 32 : 20);
    info.encryptedVerifierHash.assign(verifierHash.begin(), verifierHash.end());
    // This keeps verifies from comparing past the stored hash bytes.
    if (info.verifierHashSize > info.encryptedVerifierHash.size())
        throw Error(ErrorKind::Corrupt, "the encryption verifier's hash size is out of range");
    return info;
}

// Holds the password hash and derives a fresh key for each block key, whether the block key is
// block 0 for the verifier or a page's block key.
class CryptoApiCodec : public PageCodec {
public:
    CryptoApiCodec(CryptoApiInfo info, Bytes passwordHash, std::span<const uint8_t, 4> encodingKey)
        : info_(std::move(info)), passwordHash_(std::move(passwordHash))
    {
        std::copy(encodingKey.begin(), encodingKey.end(), encodingKey_.begin());
    }

    // The key of one block: standard spreads the hash over two HMAC-like
    // pads, RC4 CryptoAPI takes the hash as it is (40-bit keys padded with
    // zeros to 128 bits, as CryptoAPI does).
    Bytes blockKey(std::span<const uint8_t> block) const
    {
        // SHA-1 of the password hash followed by the 4-byte block key; for RC4, a 40-bit key
        // becomes the first 5 bytes followed by 11 zeros.
        Bytes hash = crypto::digest(Hash::Sha1, {passwordHash_, block});
        if (!info_.aes) {
            hash.resize(info_.keyBytes);
            if (info_.keyBytes == 5)
                hash.resize(16, 0);
            return hash;
        }
        // The 20-byte hash is XORed into the first 20 bytes of each 64-byte pad. The two SHA-1
        // digests give 40 bytes, cut to keyBytes: 16 or 24 bytes come from the first digest alone,
        // and 32 bytes take 12 from the second.
        Bytes inner(64, 0x36), outer(64, 0x5c);
        for (size_t i = 0; i < hash.size(); ++i) {
            inner[i] ^= hash[i];
            outer[i] ^= hash[i];
        }
        Bytes key = crypto::digest(Hash::Sha1, {inner});
        Bytes second = crypto::digest(Hash::Sha1, {outer});
        key.insert(key.end(), second.begin(), second.end());
        key.resize(info_.keyBytes);
        return key;
    }

    bool verifies() const
    {
        // The verifier is checked with block 0's key.
        const uint8_t blockZero[4] = {0, 0, 0, 0};
        Bytes key = blockKey(blockZero);
        Bytes verifier, hash;
        if (info_.aes) {
            // In ECB mode the 16-byte verifier and the 32-byte hash decrypt separately with the
            // same key.
            verifier = crypto::aesEcb(key, info_.encryptedVerifier, false);
            hash = crypto::aesEcb(key, info_.encryptedVerifierHash, false);
        } else {
            // One RC4 stream runs over the verifier and then its hash.
            Bytes both = info_.encryptedVerifier;
            both.insert(both.end(), info_.encryptedVerifierHash.begin(), info_.encryptedVerifierHash.end());
            both = crypto::rc4(key, both);
            verifier.assign(both.begin(), both.begin() + kVerifierSize);
            hash.assign(both.begin() + kVerifierSize, both.end());
        }
        // SHA-1 of the verifier is compared with the first min(verifierHashSize, 20) bytes of the
        // decrypted hash; readInfo ensures that many bytes exist.
        Bytes expected = crypto::digest(Hash::Sha1, {verifier});
        size_t compared = std::min<size_t>(info_.verifierHashSize, expected.size());
        return std::equal(expected.begin(), expected.begin() + compared, hash.begin());
    }

    bool isAes() const { return info_.aes; }

    void decode(uint32_t pageNumber, std::span<uint8_t> page) const override { apply(pageNumber, page, false); }
    void encode(uint32_t pageNumber, std::span<uint8_t> page) const override { apply(pageNumber, page, true); }

private:
    void apply(uint32_t pageNumber, std::span<uint8_t> page, bool encrypt) const
    {
        // Each page gets its own key, and the RC4 stream restarts with it, so pages can be coded
        // in any order.
        Bytes key = blockKey(pageBlockKey(encodingKey_, pageNumber));
        // RC4 encryption and decryption are the same operation, so encrypt matters only for AES.
        Bytes out = info_.aes ? crypto::aesEcb(key, page, encrypt) : crypto::rc4(key, page);
        std::copy(out.begin(), out.end(), page.begin());
    }

    CryptoApiInfo info_;
    Bytes passwordHash_;
    std::array<uint8_t, 4> encodingKey_;
};

}  // namespace

std::unique_ptr<PageCodec> cryptoApiCodec(std::span<const uint8_t> info, std::span<const uint8_t, 4> encodingKey,
                                          std::span<const uint8_t> password, bool& isAes)
{
    CryptoApiInfo parsed = readInfo(info);
    // Standard AES hashes the password 50000 times after the first digest, while RC4 hashes salt +
    // password once.
    Bytes hash = parsed.aes ? iteratedPasswordHash(Hash::Sha1, parsed.salt, password, kStandardSpinCount)
                            : crypto::digest(Hash::Sha1, {parsed.salt, password});
    auto codec = std::make_unique<CryptoApiCodec>(std::move(parsed), std::move(hash), encodingKey);
    // The verifier is checked before the codec is returned, so a wrong password never yields a
    // codec.
    if (!codec->verifies())
        throw Error(ErrorKind::WrongPassword, "the password is not this database's password");
    // isAes is written only on success.
    isAes = codec->isAes();
    return codec;
}

}  // namespace morvik::jet::office
