/*
 * Validates page 0 and decodes its settings. The checks run in order: empty file, truncated Jet
 * header, wrong magic, unknown or unopened version, then short page. After that the masked region
 * is RC4-unmasked in a copy and read. A nonzero encoding key returns early with the key when the
 * format has an Office encryption info offset and is refused otherwise; without a key, a password
 * left in its field refuses the file. headerPageInTheClear undoes this for a copy: it clears the
 * key, rewrites the password field to its unset pattern under the mask, and zeroes the encryption
 * info.
 */
#include "jet/storage/header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "jet/storage/byte_reader.h"
#include "jet/error.h"
#include "jet/storage/file_format.h"
#include "jet/storage/rc4.h"

namespace morvik::jet {

namespace {

constexpr size_t kMagicOffset = kEngineNameOffset;

bool hasMagic(std::span<const uint8_t> page, std::string_view magic)
{
    // The page must reach the terminating zero, so length counts it; "Standard ACE DB" needs bytes
    // 4 through 19, a page of at least 20 bytes.
    size_t length = magic.size() + 1;  // the terminating zero is part of it
    return page.size() >= kMagicOffset + length && std::memcmp(page.data() + kMagicOffset, magic.data(), magic.size()) == 0 &&
           page[kMagicOffset + magic.size()] == 0;
}

std::string versionName(const FileFormat* format, uint8_t version)
{
    if (format)
        return "an " + std::string(format->name) + " database";
    return "a database of unknown engine version " + std::to_string(version);
}

// Like a cast to a 32-bit integer, but defined for every double.
int32_t saturatingInt32(double value)
{
    // Only NaN fails to equal itself, and it maps to 0; values at or past either end of the int32
    // range clamp, so the final cast is always defined.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

// The stored password is masked a second time with the integer part of the
// creation date; an unset password decodes to all zero bytes.
std::array<uint8_t, 4> passwordMask(double creationDate)
{
    // The truncated date's bytes, least significant first: a date of 36526.75 truncates to 36526 =
    // 0x8EAE, giving the mask AE 8E 00 00; a negative date wraps through uint32_t.
    uint32_t dateMask = uint32_t(saturatingInt32(creationDate));
    return {uint8_t(dateMask), uint8_t(dateMask >> 8), uint8_t(dateMask >> 16), uint8_t(dateMask >> 24)};
}

}  // namespace

DatabaseHeader readHeader(std::span<const uint8_t> firstPage, uint64_t fileSize)
{
    if (fileSize == 0)
        throw Error(ErrorKind::Empty, "the file is empty");
    constexpr size_t kJetMagicEnd = kMagicOffset + kJetEngineName.size() + 1;
    // A page shorter than the magic that starts with zero and whose bytes after offset 4 match the
    // Jet engine name as far as they go is a cut-off Jet file, so it is reported as Truncated
    // rather than NotJetFile.
    if (firstPage.size() < kJetMagicEnd && firstPage[0] == 0 && firstPage.size() > kMagicOffset &&
        std::memcmp(firstPage.data() + kMagicOffset, kJetEngineName.data(),
                    std::min(firstPage.size() - kMagicOffset, kJetEngineName.size())) == 0)
        throw Error(ErrorKind::Truncated, "the file ends inside its header page (" + std::to_string(fileSize) +
                                              " bytes)");
    // Past this line the page holds at least the full 20-byte magic, and byte 0 must be zero.
    if (firstPage.size() < kJetMagicEnd || firstPage[0] != 0)
        throw Error(ErrorKind::NotJetFile, "not an Access database: the file does not start with a Jet header");
    if (!hasMagic(firstPage, kJetEngineName) && !hasMagic(firstPage, kAceEngineName))
        throw Error(ErrorKind::NotJetFile, "not an Access database: the file does not start with a Jet header");
    // The magic ends at byte 19 and the version byte is byte 0x14 (20), so a page of exactly 20
    // bytes passes the magic checks yet lacks the version byte.
    if (firstPage.size() <= kVersionByteOffset)
        throw Error(ErrorKind::Truncated, "the file ends inside its header page");
    // Jet 3 has a description but is not opened, so it reaches UnsupportedVersion with its own
    // name; a version byte that no description has gets the generic wording with its number.
    const FileFormat* format = findFileFormat(firstPage);
    if (!format || !format->opened)
        throw Error(ErrorKind::UnsupportedVersion,
                    versionName(format, firstPage[kVersionByteOffset]) + "; only Access 2000 and later files (Jet 4 .mdb, ACE .accdb) are supported");
    // Every later offset lies within one page, so the whole page must be present; a Jet 4 or ACE
    // file needs 4096 bytes here.
    if (firstPage.size() < format->pageSize)
        throw Error(ErrorKind::Truncated, "the file ends inside its header page (" + std::to_string(fileSize) +
                                              " bytes, a page of " + std::string(format->name) + " is " +
                                              std::to_string(format->pageSize) + ")");

    const HeaderLayout& layout = format->header;
    DatabaseHeader header;
    header.format = format;
    header.unmasked.assign(firstPage.begin(), firstPage.begin() + format->pageSize);
    // RC4 is its own inverse, so applying the fixed key over the region unmasks it; for Jet 4 that
    // covers bytes 0x18 to 0x97 (128 bytes).
    rc4Apply(kHeaderMaskKey, std::span(header.unmasked).subspan(layout.maskedRegionOffset, layout.maskedRegionLength));

    ByteReader page(header.unmasked, "header page");
    header.codePage = page.u16(layout.codePageOffset);
    header.sortOrder = page.u16(layout.sortOrderOffset);
    // The sort order's version sits in the high byte of the following u16; textSortOrder shifts it
    // down.
    header.sortOrderVersion = page.u16(layout.sortOrderOffset + 2);
    // Only opened formats get this far, and each of them sets creationDateOffset, so value() does
    // not throw here.
    header.creationDate = page.f64(layout.creationDateOffset.value());

    // A nonzero key means the other pages are encrypted; only a format with an Office
    // EncryptionInfo offset (ACE) goes on, keeping the key for the page codec.
    if (page.u32(layout.encodingKeyOffset) != 0) {
        if (!layout.officeEncryptionInfoOffset)
            throw Error(ErrorKind::Encrypted, "the database is encrypted; encrypted databases cannot be opened");
        auto key = page.sub(layout.encodingKeyOffset, 4);
        std::copy(key.begin(), key.end(), header.encodingKey.begin());
        // The password field of an encrypted file holds no Jet password.
        return header;
    }

    // Every one of the passwordLength bytes (40 for Jet 4) must XOR to zero with the date mask,
    // taken cyclically by i % 4; any other byte means a password is set.
    auto maskBytes = passwordMask(header.creationDate);
    auto password = page.sub(layout.passwordOffset, layout.passwordLength);
    for (size_t i = 0; i < password.size(); ++i) {
        if ((password[i] ^ maskBytes[i % 4]) != 0)
            throw Error(ErrorKind::PasswordProtected,
                        "the database is protected by a password; password-protected databases cannot be opened");
    }
    return header;
}

std::vector<uint8_t> headerPageInTheClear(std::span<const uint8_t> headerPage, const FileFormat& format)
{
    const HeaderLayout& layout = format.header;
    // The work is done on a copy of the stored page: the masked region is unmasked, edited and
    // masked again with the same key, so the result is again in stored form.
    std::vector<uint8_t> page(headerPage.begin(), headerPage.end());
    auto masked = std::span(page).subspan(layout.maskedRegionOffset, layout.maskedRegionLength);
    rc4Apply(kHeaderMaskKey, masked);
    // A zero encoding key is what makes readHeader treat the copy as unencrypted.
    std::fill_n(page.begin() + std::ptrdiff_t(layout.encodingKeyOffset), 4, uint8_t(0));
    // An encrypted file keeps other bytes where a clear one keeps its (unset) password.
    auto mask = passwordMask(ByteReader(page, "header page").f64(layout.creationDateOffset.value()));
    // Writing the mask bytes themselves into the password field makes readHeader's XOR yield all
    // zeros, which is the unset password.
    for (size_t i = 0; i < layout.passwordLength; ++i)
        page[layout.passwordOffset + i] = mask[i % 4];
    // The second application re-masks the region after the edits.
    rc4Apply(kHeaderMaskKey, masked);
    if (layout.officeEncryptionInfoOffset) {
        size_t at = *layout.officeEncryptionInfoOffset;
        // The stored 16-bit little-endian length does not count its own two bytes, so 2 is added;
        // for example, a length of 0x00F0 clears 242 bytes from 0x299, clipped at the end of the
        // page.
        size_t length = 2 + size_t(page[at] | page[at + 1] << 8);
        std::fill_n(page.begin() + std::ptrdiff_t(at), std::min(length, page.size() - at), uint8_t(0));
    }
    return page;
}

}  // namespace morvik::jet
