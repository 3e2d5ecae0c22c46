/*
 * Wraps OpenSSL's EVP calls for the digests, AES-CBC, AES-ECB, RC4 and base64 decoding used by the
 * encryption code. Each call creates and frees its own context through unique_ptr deleters, so
 * calls share no state except the RC4 cipher, which is fetched once from a private library
 * context. Failures to set up throw Unsupported, while data that cannot be processed, such as
 * input that is not whole cipher blocks or damaged base64, throws Corrupt.
 */
#include "jet/storage/encryption/openssl_crypto.h"

#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include "jet/error.h"

namespace morvik::jet::crypto {

namespace {

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// [[noreturn]] lets callers end a function on fail without returning a value.
[[noreturn]] void fail(const std::string& what)
{
    throw Error(ErrorKind::Unsupported, "OpenSSL could not " + what);
}

const EVP_MD* digestOf(Hash hash)
{
    switch (hash) {
    case Hash::Sha1: return EVP_sha1();
    case Hash::Sha256: return EVP_sha256();
    case Hash::Sha384: return EVP_sha384();
    case Hash::Sha512: return EVP_sha512();
    }
    // This covers a Hash value outside the enumerators, which falls out of the switch.
    return EVP_sha1();
}

Bytes runCipher(const EVP_CIPHER* cipher, std::span<const uint8_t> key, const uint8_t* iv,
                std::span<const uint8_t> data, bool encrypt)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
    if (!context || !cipher)
        fail("set up a cipher");
    // The cipher is set up in two steps so the key length can be set before the key is given; RC4
    // takes keys of varying length, and for AES the call must match its fixed size.
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_key_length(context.get(), int(key.size())) != 1 ||
        EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), iv, encrypt ? 1 : 0) != 1)
        fail("start a cipher");
    // With padding off, the output is as long as the input, and AES input that is not whole
    // 16-byte blocks makes Final fail; RC4 accepts any length.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    // The buffer gets spare room and is then cut to what was actually written.
    Bytes out(data.size() + 32);
    int written = 0, last = 0;
    if (EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), int(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), out.data() + written, &last) != 1)
        throw Error(ErrorKind::Corrupt, "encrypted bytes are not a whole number of cipher blocks");
    out.resize(size_t(written + last));
    return out;
}

const EVP_CIPHER* aesCipher(size_t keySize, bool chained)
{
    // The key size in bytes picks the AES variant; any other size is Unsupported.
    switch (keySize) {
    case 16: return chained ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
    case 24: return chained ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
    case 32: return chained ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
    throw Error(ErrorKind::Unsupported, "an AES key of " + std::to_string(keySize * 8) + " bits");
}

// RC4 is fetched from a library context of its own with the legacy provider
// loaded, so the rest of the process keeps OpenSSL's defaults.
const EVP_CIPHER* legacyRc4()
{
    // The static is initialised once, and that initialisation is thread-safe. The library context
    // is never freed, so the fetched cipher stays valid; a failure is cached as null, and every
    // later call fails.
    static const EVP_CIPHER* cipher = [] () -> const EVP_CIPHER* {
        OSSL_LIB_CTX* library = OSSL_LIB_CTX_new();
        if (!library || !OSSL_PROVIDER_load(library, "legacy") || !OSSL_PROVIDER_load(library, "default"))
            return nullptr;
        return EVP_CIPHER_fetch(library, "RC4", nullptr);
    }();
    if (!cipher)
        fail("load RC4 from its legacy provider");
    return cipher;
}

}  // namespace

bool hashFromName(std::string_view name, Hash& hash)
{
    if (name == "SHA1" || name == "SHA-1")
        hash = Hash::Sha1;
    else if (name == "SHA256")
        hash = Hash::Sha256;
    else if (name == "SHA384")
        hash = Hash::Sha384;
    else if (name == "SHA512")
        hash = Hash::Sha512;
    else
        return false;
    return true;
}

Bytes digest(Hash hash, std::initializer_list<std::span<const uint8_t>> parts)
{
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), digestOf(hash), nullptr) != 1)
        fail("start a hash");
    for (auto part : parts)
        if (EVP_DigestUpdate(context.get(), part.data(), part.size()) != 1)
            fail("hash");
    // The buffer is sized for the largest digest and then cut, to 20 bytes for SHA-1 or 64 for
    // SHA-512.
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), out.data(), &length) != 1)
        fail("finish a hash");
    out.resize(length);
    return out;
}

Bytes aesCbc(std::span<const uint8_t> key, std::span<const uint8_t> iv, std::span<const uint8_t> data, bool encrypt)
{
    if (iv.size() != 16)
        throw Error(ErrorKind::Corrupt, "an AES initialisation vector must be 16 bytes");
    return runCipher(aesCipher(key.size(), true), key, iv.data(), data, encrypt);
}

Bytes aesEcb(std::span<const uint8_t> key, std::span<const uint8_t> data, bool encrypt)
{
    return runCipher(aesCipher(key.size(), false), key, nullptr, data, encrypt);
}

Bytes rc4(std::span<const uint8_t> key, std::span<const uint8_t> data)
{
    // RC4 encryption and decryption are the same, so it always runs as encrypt.
    return runCipher(legacyRc4(), key, nullptr, data, true);
}

Bytes base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        throw Error(ErrorKind::Corrupt, "a base64 value of the encryption descriptor has a bad length");
    // Every 4 characters decode to at most 3 bytes; the extra byte is spare room.
    Bytes out(text.size() / 4 * 3 + 1);
    int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (length < 0)
        throw Error(ErrorKind::Corrupt, "a base64 value of the encryption descriptor is damaged");
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = 0;
    // At most two trailing '=' are counted. "QQ==" decodes to 3 bytes, and removing 2 for the
    // padding leaves 1.
    for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && padding < 2; --i)
        ++padding;
    out.resize(size_t(length) - padding);
    return out;
}

}  // namespace morvik::jet::crypto
