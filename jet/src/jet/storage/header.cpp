#include "jet/storage/header.h"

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
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

}  // namespace

DatabaseHeader readHeader(std::span<const uint8_t> firstPage, uint64_t fileSize)
{
    if (fileSize == 0)
        throw Error(ErrorKind::Empty, "the file is empty");
    constexpr size_t kJetMagicEnd = kMagicOffset + kJetEngineName.size() + 1;
    if (firstPage.size() < kJetMagicEnd && firstPage[0] == 0 && firstPage.size() > kMagicOffset &&
        std::memcmp(firstPage.data() + kMagicOffset, kJetEngineName.data(),
                    std::min(firstPage.size() - kMagicOffset, kJetEngineName.size())) == 0)
        throw Error(ErrorKind::Truncated, "the file ends inside its header page (" + std::to_string(fileSize) +
                                              " bytes)");
    if (firstPage.size() < kJetMagicEnd || firstPage[0] != 0)
        throw Error(ErrorKind::NotJetFile, "not an Access database: the file does not start with a Jet header");
    if (!hasMagic(firstPage, kJetEngineName) && !hasMagic(firstPage, kAceEngineName))
        throw Error(ErrorKind::NotJetFile, "not an Access database: the file does not start with a Jet header");
    if (firstPage.size() <= kVersionByteOffset)
        throw Error(ErrorKind::Truncated, "the file ends inside its header page");
    const FileFormat* format = findFileFormat(firstPage);
    if (!format || !format->opened)
        throw Error(ErrorKind::UnsupportedVersion,
                    versionName(format, firstPage[kVersionByteOffset]) + "; only Access 2000 and later files (Jet 4 .mdb, ACE .accdb) are supported");
    if (firstPage.size() < format->pageSize)
        throw Error(ErrorKind::Truncated, "the file ends inside its header page (" + std::to_string(fileSize) +
                                              " bytes, a page of " + std::string(format->name) + " is " +
                                              std::to_string(format->pageSize) + ")");

    const HeaderLayout& layout = format->header;
    DatabaseHeader header;
    header.format = format;
    header.unmasked.assign(firstPage.begin(), firstPage.begin() + format->pageSize);
    rc4Apply(kHeaderMaskKey, std::span(header.unmasked).subspan(layout.maskedRegionOffset, layout.maskedRegionLength));

    ByteReader page(header.unmasked, "header page");
    header.codePage = page.u16(layout.codePageOffset);
    header.sortOrder = page.u16(layout.sortOrderOffset);
    header.sortOrderVersion = page.u16(layout.sortOrderOffset + 2);
    header.creationDate = page.f64(layout.creationDateOffset.value());

    if (page.u32(layout.encodingKeyOffset) != 0)
        throw Error(ErrorKind::Encrypted, "the database is encrypted; encrypted databases cannot be opened");

    // The stored password is masked a second time with the integer part of the
    // creation date; an unset password decodes to all zero bytes.
    uint32_t dateMask = uint32_t(saturatingInt32(header.creationDate));
    uint8_t maskBytes[4] = {uint8_t(dateMask), uint8_t(dateMask >> 8), uint8_t(dateMask >> 16),
                            uint8_t(dateMask >> 24)};
    auto password = page.sub(layout.passwordOffset, layout.passwordLength);
    for (size_t i = 0; i < password.size(); ++i) {
        if ((password[i] ^ maskBytes[i % 4]) != 0)
            throw Error(ErrorKind::PasswordProtected,
                        "the database is protected by a password; password-protected databases cannot be opened");
    }
    return header;
}

}  // namespace morvik::jet
