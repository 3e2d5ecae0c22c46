// Standard (AES) and RC4 CryptoAPI encryption have no Access-made fixture:
// these tests build their EncryptionInfo and encrypt a page with OpenSSL the
// way Office derives the keys, and check that the codec decrypts it (and
// encrypts the plain page back to the same bytes) with the password only.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include "jet/error.h"
#include "jet/storage/encryption/office_encryption.h"

namespace morvik::jet {
namespace {

using Bytes = std::vector<uint8_t>;
// The header page holds the encryption info here: a two-byte little-endian length, then the info
// itself. The codec is given the same offset.
constexpr size_t kInfoOffset = 0x299;
// These bytes are XORed into the little-endian page number to form the block number from which
// each page's key is derived.
constexpr std::array<uint8_t, 4> kEncodingKey = {0x5a, 0x13, 0xc4, 0x07};

// Returns the SHA-1 of a followed by b, since the key derivation below hashes pairs of inputs.
Bytes sha1(const Bytes& a, const Bytes& b = {})
{
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    Bytes out(20);
    unsigned int length = 0;
    EVP_Digest(joined.data(), joined.size(), out.data(), &length, EVP_sha1(), nullptr);
    return out;
}

// Produces UTF-16LE for ASCII text, with each byte followed by a zero; it is used for the password
// and the provider name.
Bytes utf16(const std::string& ascii)
{
    Bytes out;
    for (char c : ascii) {
        out.push_back(uint8_t(c));
        out.push_back(0);
    }
    return out;
}

Bytes le32(uint32_t value) { return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)}; }

// Padding is off, so the output is exactly as long as the input. For AES that needs a multiple of
// 16 bytes, which holds for the 4096-byte page and the 48-byte verifier piece. The cipher is set
// before the key so that its key length can be changed for RC4.
Bytes cipher(const EVP_CIPHER* kind, const Bytes& key, const Bytes& data)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, kind, nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_set_key_length(context, int(key.size()));
    EVP_EncryptInit_ex(context, nullptr, nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(context, 0);
    // The 32 spare bytes cover anything EncryptFinal could add, and the size is trimmed afterwards
    // to what was actually written.
    Bytes out(data.size() + 32);
    int length = 0, last = 0;
    EVP_EncryptUpdate(context, out.data(), &length, data.data(), int(data.size()));
    EVP_EncryptFinal_ex(context, out.data() + length, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(size_t(length + last));
    return out;
}

// RC4 is in OpenSSL 3's legacy provider. Loading a provider explicitly stops the default one from
// loading on its own, so both are loaded, once, on first use.
const EVP_CIPHER* rc4Cipher()
{
    static const EVP_CIPHER* rc4 = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    }();
    return rc4;
}

// Describes one CryptoAPI variant. aes picks the AES derivation and cipher; algorithm,
// storedKeyBits and provider go into the header; kind is what the codec must report.
struct CryptoApiCase {
    const char* name;
    bool aes;
    uint32_t algorithm;
    uint32_t storedKeyBits;  // 0: the provider's default
    size_t keyBytes;         // what the key really is
    const char* provider;
    OfficeEncryptionKind kind;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const CryptoApiCase& c, std::ostream* out) { *out << c.name; }

class CryptoApiEncryptionTest : public ::testing::TestWithParam<CryptoApiCase> {
protected:
    const std::string password = "Geheim42";
    const Bytes salt = Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

    // The key of a block, derived as Office derives it.
    Bytes key(const Bytes& block) const
    {
        const CryptoApiCase& c = GetParam();
        // Both derivations start from the SHA-1 of the salt followed by the UTF-16 password.
        Bytes hash = sha1(salt, utf16(password));
        if (!c.aes) {
            // For RC4 the key is the SHA-1 of that hash and the block number, cut to keyBytes. A
            // 5-byte key is then padded with zeros to 16 bytes.
            Bytes key = sha1(hash, block);
            key.resize(c.keyBytes);
            if (c.keyBytes == 5)
                key.resize(16, 0);
            return key;
        }
        // For AES there are 50000 rounds, each hashing the little-endian round number in front of
        // the previous hash.
        for (uint32_t i = 0; i < 50000; ++i)
            hash = sha1(le32(i), hash);
        hash = sha1(hash, block);
        // The block hash is XORed into 64 bytes of 0x36 and 64 bytes of 0x5c. Each is hashed, and
        // the two 20-byte results are joined into 40 bytes, then cut to 16 or 32.
        Bytes inner(64, 0x36), outer(64, 0x5c);
        for (size_t i = 0; i < hash.size(); ++i) {
            inner[i] ^= hash[i];
            outer[i] ^= hash[i];
        }
        Bytes key = sha1(inner, {});
        Bytes second = sha1(outer, {});
        key.insert(key.end(), second.begin(), second.end());
        key.resize(c.keyBytes);
        return key;
    }

    Bytes encrypt(const Bytes& key, const Bytes& data) const
    {
        if (!GetParam().aes)
            return cipher(rc4Cipher(), key, data);
        return cipher(key.size() == 16 ? EVP_aes_128_ecb() : EVP_aes_256_ecb(), key, data);
    }

    Bytes headerPage() const
    {
        const CryptoApiCase& c = GetParam();
        Bytes header;
        auto put = [&](const Bytes& bytes) { header.insert(header.end(), bytes.begin(), bytes.end()); };
        // The header fields are fixed values for each kind, followed by the UTF-16 provider name
        // and two zero bytes.
        uint32_t flags = c.aes ? 0x24 : 0x04;
        put(le32(flags));
        put(le32(0));
        put(le32(c.algorithm));
        put(le32(0x8004));
        put(le32(c.storedKeyBits));
        put(le32(c.aes ? 0x18 : 1));
        put(le32(0));
        put(le32(0));
        put(utf16(c.provider));
        put({0, 0});

        // The verifier and its SHA-1 are encrypted as one piece with the key of block 0. AES pads
        // the 20-byte hash to 32, giving 16 + 32 = 48 bytes, or three AES blocks; RC4 keeps 16 +
        // 20 = 36 bytes.
        Bytes verifier = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66};
        Bytes hash = sha1(verifier);
        if (c.aes)
            hash.resize(32, 0);
        Bytes blockZero = le32(0);
        Bytes sealed = verifier;
        sealed.insert(sealed.end(), hash.begin(), hash.end());
        sealed = encrypt(key(blockZero), sealed);  // one stream for RC4; ECB blocks for AES

        // The info is built as: four leading bytes, the flags again, the header with its size in
        // front, the 16-byte salt with its size, the first 16 encrypted bytes, the hash size 20,
        // then the rest of the encrypted piece.
        Bytes info = {4, 0, 2, 0};
        auto add = [&](const Bytes& bytes) { info.insert(info.end(), bytes.begin(), bytes.end()); };
        add(le32(flags));
        add(le32(uint32_t(header.size())));
        add(header);
        add(le32(16));
        add(salt);
        add(Bytes(sealed.begin(), sealed.begin() + 16));
        add(le32(20));
        add(Bytes(sealed.begin() + 16, sealed.end()));

        // The info goes into an otherwise zero page at kInfoOffset, after its two-byte length.
        Bytes page(4096, 0);
        page[kInfoOffset] = uint8_t(info.size());
        page[kInfoOffset + 1] = uint8_t(info.size() >> 8);
        std::copy(info.begin(), info.end(), page.begin() + kInfoOffset + 2);
        return page;
    }
};

TEST_P(CryptoApiEncryptionTest, DecryptsAPageEncryptedWithThePasswordsKey)
{
    Bytes header = headerPage();
    constexpr uint32_t kPage = 0x1234;
    Bytes plain(4096);
    // The i / 256 term shifts each 256-byte run by one so the runs differ. Byte 0 is 0, and byte
    // 256 is 1792 + 1, which is stored as 1.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = uint8_t(i * 7 + i / 256);
    // The page's block number is its little-endian number XORed byte by byte with the encoding
    // key, which the codec must derive in the same way.
    Bytes block = le32(kPage);
    for (size_t i = 0; i < 4; ++i)
        block[i] ^= kEncodingKey[i];
    Bytes stored = encrypt(key(block), plain);

    OfficeEncryptionKind kind{};
    // The codec is given only the header page, the offset, the encoding key and the password, and
    // it reports the kind it detected.
    auto codec = officePageCodec(header, kInfoOffset, kEncodingKey, password, &kind);
    EXPECT_EQ(kind, GetParam().kind);
    Bytes page = stored;
    codec->decode(kPage, page);
    EXPECT_EQ(page, plain);
    // Encoding the decoded page must give back the stored bytes.
    codec->encode(kPage, page);
    EXPECT_EQ(page, stored);
    // Another page number is another key.
    page = stored;
    codec->decode(kPage + 1, page);
    EXPECT_NE(page, plain);
}

TEST_P(CryptoApiEncryptionTest, RefusesAnyOtherPassword)
{
    Bytes header = headerPage();
    // An empty password asks for one, while a change of case or a missing last character is a
    // wrong password.
    for (const auto& [attempt, expected] : std::vector<std::pair<std::string, ErrorKind>>{
             {"", ErrorKind::PasswordRequired},
             {"geheim42", ErrorKind::WrongPassword},
             {"Geheim4", ErrorKind::WrongPassword}}) {
        try {
            officePageCodec(header, kInfoOffset, kEncodingKey, attempt);
            ADD_FAILURE() << "'" << attempt << "' was taken";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), expected) << attempt;
        }
    }
}

// Four variants: AES with 128- and 256-bit keys, RC4 with a stored 128-bit size, and RC4 with no
// stored size, where the derived key is 5 bytes. Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CryptoApiEncryptionTest,
    ::testing::Values(
        CryptoApiCase{"StandardAes128", true, 0x660e, 128, 16, "Microsoft Enhanced RSA and AES Cryptographic Provider",
                      OfficeEncryptionKind::Standard},
        CryptoApiCase{"StandardAes256", true, 0x6610, 256, 32, "Microsoft Enhanced RSA and AES Cryptographic Provider",
                      OfficeEncryptionKind::Standard},
        CryptoApiCase{"Rc4Strong128", false, 0x6801, 128, 16, "Microsoft Strong Cryptographic Provider",
                      OfficeEncryptionKind::Rc4CryptoApi},
        // No key size stored: the base provider's default of 40 bits.
        CryptoApiCase{"Rc4BaseDefault40", false, 0x6801, 0, 5, "Microsoft Base Cryptographic Provider v1.0",
                      OfficeEncryptionKind::Rc4CryptoApi}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OfficeEncryptionInfo, DamagedOrUnknownStructuresAreRefusedClearly)
{
    struct Case {
        const char* name;
        Bytes info;
        ErrorKind expected;
    };
    // Each info here holds only its leading bytes and a few flag bytes, and that must be enough
    // for the codec to refuse it with the kind named.
    for (const Case& c : std::vector<Case>{
             {"cut short", {4, 0, 2, 0, 0x24}, ErrorKind::Corrupt},
             {"extensible", {4, 0, 3, 0, 0, 0, 0, 0}, ErrorKind::Unsupported},
             {"agile without a descriptor", {4, 0, 4, 0, 0x40, 0, 0, 0}, ErrorKind::Unsupported},
             {"agile with a bad reserved value", {4, 0, 4, 0, 0x41, 0, 0, 0}, ErrorKind::Corrupt}}) {
        // Only the low length byte is set, since every info here is shorter than 256 bytes.
        Bytes page(4096, 0);
        page[kInfoOffset] = uint8_t(c.info.size());
        std::copy(c.info.begin(), c.info.end(), page.begin() + kInfoOffset + 2);
        try {
            officePageCodec(page, kInfoOffset, kEncodingKey, "x");
            ADD_FAILURE() << c.name << " was taken";
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), c.expected) << c.name << ": " << error.what();
        }
    }
}

}  // namespace
}  // namespace morvik::jet
