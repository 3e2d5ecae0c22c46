// Agile encryption: an XML descriptor names the cipher, the hash and the
// salts. The password, hashed spinCount times, unlocks the database's key
// (keyData) and a verifier pair that says whether it was the right one;
// each page is then AES-CBC encrypted with that key and an IV hashed from
// the keyData salt and the page's block key.
#include <algorithm>
#include <optional>
#include <string>

#include "jet/error.h"
#include "jet/storage/encryption/office_codecs.h"

namespace morvik::jet::office {

namespace {

// The first u32 after the version numbers must equal this value; any other value is Corrupt.
constexpr uint32_t kReservedValue = 0x40;
// The block keys that set apart the three values the password unlocks.
constexpr uint8_t kVerifierInputBlock[] = {0xfe, 0xa7, 0xd2, 0x76, 0x3b, 0x4b, 0x9e, 0x79};
constexpr uint8_t kVerifierHashBlock[] = {0xd7, 0xaa, 0x0f, 0x6d, 0x30, 0x61, 0x34, 0x4e};
constexpr uint8_t kKeyValueBlock[] = {0x14, 0x6e, 0x0b, 0xe7, 0xab, 0xac, 0xd0, 0xd6};

// One element of the descriptor: its text from '<' to '>'.
std::optional<std::string_view> element(std::string_view xml, std::string_view localName,
                                        std::string_view requiredAttribute = {})
{
    size_t from = 0;
    // The name is searched anywhere, then kept only when it starts a tag (after '<' or a prefix's
    // ':') and ends there (before a space, '/' or '>'). So "keyDataX", or the name inside a quoted
    // attribute value, is passed over.
    while ((from = xml.find(localName, from)) != std::string_view::npos) {
        size_t start = from;
        from += localName.size();
        if (start == 0 || (xml[start - 1] != '<' && xml[start - 1] != ':'))
            continue;
        if (from >= xml.size() || (xml[from] != ' ' && xml[from] != '/' && xml[from] != '>'))
            continue;
        size_t end = xml.find('>', from);
        // A tag with no closing '>' ends the search, since no later match could be closed either.
        if (end == std::string_view::npos)
            break;
        // The text runs from the local name, not from '<', up to but not including '>': the name
        // followed by its attributes.
        std::string_view text = xml.substr(start, end - start);
        // When requiredAttribute is given, a tag of the right name that lacks it is skipped and
        // the search goes on.
        if (requiredAttribute.empty() || text.find(" " + std::string(requiredAttribute) + "=\"") != std::string_view::npos)
            return text;
    }
    return std::nullopt;
}

std::string_view attribute(std::string_view element, std::string_view name)
{
    // The leading space and the trailing =" make the match whole. A name that is only the tail of
    // another attribute's name does not match, and the first match wins.
    std::string key = " " + std::string(name) + "=\"";
    size_t at = element.find(key);
    if (at == std::string_view::npos)
        throw Error(ErrorKind::Corrupt, "the encryption descriptor lacks " + std::string(name));
    at += key.size();
    size_t end = element.find('"', at);
    if (end == std::string_view::npos)
        throw Error(ErrorKind::Corrupt, "the encryption descriptor's " + std::string(name) + " is not closed");
    return element.substr(at, end - at);
}

uint32_t number(std::string_view element, std::string_view name)
{
    std::string text(attribute(element, name));
    try {
        size_t used = 0;
        unsigned long value = std::stoul(text, &used);
        // used == size rejects trailing text such as "12a". An empty text makes stoul throw, which
        // lands in the same Corrupt error. The cap of 10,000,000 bounds both spinCount loops and
        // key sizes; "-1" wraps to a huge value and is rejected too.
        if (used == text.size() && value <= 10'000'000)
            return uint32_t(value);
    } catch (const std::exception&) {
    }
    throw Error(ErrorKind::Corrupt, "the encryption descriptor's " + std::string(name) + " is not a number");
}

// What keyData and the password's encryptedKey both say about their cipher.
struct CipherParameters {
    Hash hash;
    size_t keyBytes;
    size_t blockSize;
    Bytes salt;
};

CipherParameters cipherParameters(std::string_view element)
{
    CipherParameters parameters;
    if (!crypto::hashFromName(attribute(element, "hashAlgorithm"), parameters.hash))
        throw Error(ErrorKind::Unsupported, "the database is encrypted with the hash " +
                                                std::string(attribute(element, "hashAlgorithm")) + ", which is not handled");
    // keyData and encryptedKey both pass through here, so both must name AES in CBC mode.
    if (attribute(element, "cipherAlgorithm") != "AES" || attribute(element, "cipherChaining") != "ChainingModeCBC")
        throw Error(ErrorKind::Unsupported, "the database is encrypted with " +
                                                std::string(attribute(element, "cipherAlgorithm")) + " in " +
                                                std::string(attribute(element, "cipherChaining")) +
                                                ", which is not handled");
    // keyBits of 256 gives 32 key bytes.
    parameters.keyBytes = number(element, "keyBits") / 8;
    parameters.blockSize = number(element, "blockSize");
    parameters.salt = crypto::base64Decode(attribute(element, "saltValue"));
    // The block size must be 16 because aesCbc demands a 16-byte IV. The salt must decode to
    // exactly saltSize bytes.
    if (parameters.blockSize != 16 || parameters.salt.size() != number(element, "saltSize"))
        throw Error(ErrorKind::Corrupt, "the encryption descriptor's block or salt size does not fit AES");
    return parameters;
}

// Codes each page in place: key_ is the key unlocked by the password, and data_ holds the keyData
// hash and salt from which each page's IV is made.
class AgileCodec : public PageCodec {
public:
    AgileCodec(Bytes key, CipherParameters data, std::span<const uint8_t, 4> encodingKey)
        : key_(std::move(key)), data_(std::move(data))
    {
        std::copy(encodingKey.begin(), encodingKey.end(), encodingKey_.begin());
    }

    void decode(uint32_t pageNumber, std::span<uint8_t> page) const override { apply(pageNumber, page, false); }
    void encode(uint32_t pageNumber, std::span<uint8_t> page) const override { apply(pageNumber, page, true); }

private:
    void apply(uint32_t pageNumber, std::span<uint8_t> page, bool encrypt) const
    {
        auto block = pageBlockKey(encodingKey_, pageNumber);
        // The IV is hash(keyData salt + page block key) cut to 16 bytes; each page starts a fresh
        // CBC chain, so pages code independently of each other.
        Bytes iv = fitted(crypto::digest(data_.hash, {data_.salt, block}), data_.blockSize, 0x36);
        // Padding is off, so the output is as long as the page, and a page that is not whole
        // 16-byte blocks throws Corrupt.
        Bytes out = crypto::aesCbc(key_, iv, page, encrypt);
        std::copy(out.begin(), out.end(), page.begin());
    }

    Bytes key_;
    CipherParameters data_;
    std::array<uint8_t, 4> encodingKey_;
};

}  // namespace

std::unique_ptr<PageCodec> agileCodec(std::span<const uint8_t> info, std::span<const uint8_t, 4> encodingKey,
                                      std::span<const uint8_t> password)
{
    InfoReader reader(info);
    if (reader.u32() != kReservedValue)
        throw Error(ErrorKind::Corrupt, "the agile encryption information has an unexpected reserved value");
    auto xmlBytes = reader.rest();
    std::string_view xml(reinterpret_cast<const char*>(xmlBytes.data()), xmlBytes.size());

    // keyData describes the page cipher. The encryptedKey tag that carries spinCount describes the
    // password key; without either, the database cannot be opened here.
    auto keyData = element(xml, "keyData");
    auto encryptedKey = element(xml, "encryptedKey", "spinCount");
    if (!keyData || !encryptedKey)
        throw Error(ErrorKind::Unsupported, "the database is encrypted without a password key; it cannot be opened here");
    CipherParameters data = cipherParameters(*keyData);
    CipherParameters passwordKey = cipherParameters(*encryptedKey);
    uint32_t spinCount = number(*encryptedKey, "spinCount");

    // This costs spinCount + 1 digests, at most about ten million because number caps spinCount.
    Bytes hashed = iteratedPasswordHash(passwordKey.hash, passwordKey.salt, password, spinCount);
    // All three unlocks share this IV: the password salt fitted to the block size, so a 16-byte
    // salt is used unchanged.
    Bytes iv = fitted(passwordKey.salt, passwordKey.blockSize, 0x36);
    auto unlock = [&](std::span<const uint8_t> block, std::string_view name) {
        // Each value's key is H(hashed + its block key) fitted to keyBits/8. A 64-byte SHA-512
        // digest is cut to 32 bytes, while a 20-byte SHA-1 digest is padded with 0x36 up to 32.
        Bytes key = fitted(crypto::digest(passwordKey.hash, {hashed, block}), passwordKey.keyBytes, 0x36);
        return crypto::aesCbc(key, iv, crypto::base64Decode(attribute(*encryptedKey, name)), false);
    };
    Bytes verifierInput = unlock(kVerifierInputBlock, "encryptedVerifierHashInput");
    Bytes verifierHash = unlock(kVerifierHashBlock, "encryptedVerifierHashValue");
    // AES decryption returns whole blocks, so the decrypted input is cut back to the salt size
    // before hashing. The decrypted hash value must then begin with that digest; with SHA-1, 20 of
    // its 32 bytes are compared.
    Bytes expected = crypto::digest(passwordKey.hash, {fitted(verifierInput, passwordKey.salt.size(), 0)});
    // The size test comes first so std::equal never reads past verifierHash.
    if (verifierHash.size() < expected.size() || !std::equal(expected.begin(), expected.end(), verifierHash.begin()))
        throw Error(ErrorKind::WrongPassword, "the password is not this database's password");

    Bytes key = unlock(kKeyValueBlock, "encryptedKeyValue");
    if (key.size() < data.keyBytes)
        throw Error(ErrorKind::Corrupt, "the database's encrypted key is shorter than its cipher needs");
    // The decrypted key is whole blocks long and is cut to the cipher's key size, dropping any
    // trailing block bytes.
    key.resize(data.keyBytes);
    return std::make_unique<AgileCodec>(std::move(key), std::move(data), encodingKey);
}

}  // namespace morvik::jet::office
