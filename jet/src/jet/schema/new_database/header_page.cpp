#include "jet/schema/new_database/header_page.h"

#include <array>
#include <bit>
#include <cstring>

#include "jet/storage/header.h"
#include "jet/storage/page_types.h"
#include "jet/storage/rc4.h"

namespace morvik::jet {

namespace {

// A field in the masked region whose meaning is not known (see
// NewHeaderSettings::unknownField).
constexpr size_t kUnknownFieldOffset = 0x6a;

// Bytes every Jet 4 and ACE file we have seen carries unchanged: the start of the
// masked region, the engine's version after it, and a table of 256 16-bit
// entries in the last 512 bytes of the page (its first entry 0x0101 in a
// new file, the rest 0x0100).
constexpr uint8_t kMaskedRegionStart[] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                          0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
constexpr size_t kEngineVersionOffset = 0x98;
constexpr uint8_t kEngineVersion[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0x00};
constexpr size_t kEntryTableOffset = 0xe00;

void putU16(Page& page, size_t at, uint16_t value)
{
    page[at] = uint8_t(value);
    page[at + 1] = uint8_t(value >> 8);
}

void putU32(Page& page, size_t at, uint32_t value)
{
    putU16(page, at, uint16_t(value));
    putU16(page, at + 2, uint16_t(value >> 16));
}

}  // namespace

Page encodeHeaderPage(const NewHeaderSettings& settings)
{
    const FileFormat& format = *settings.format;
    const HeaderLayout& layout = format.header;  // as readHeader reads it (header.cpp)
    Page page(format.pageSize, 0);
    page[0] = kPageTypeHeader;
    page[1] = 0x01;
    std::memcpy(page.data() + kEngineNameOffset, format.engineName.data(), format.engineName.size());  // zero-terminated by the page
    page[kVersionByteOffset] = format.versionByte;

    std::memcpy(page.data() + layout.maskedRegionOffset, kMaskedRegionStart, sizeof kMaskedRegionStart);
    putU16(page, layout.codePageOffset, settings.codePage);
    // The database key (0x3e) stays zero: the file is not encrypted. An
    // unset password is stored as zero bytes masked with the integer part of
    // the creation date.
    const uint32_t dateMask = uint32_t(int32_t(settings.creationDate));
    for (size_t i = 0; i < layout.passwordLength; ++i)
        page[layout.passwordOffset + i] = uint8_t(dateMask >> (8 * (i % 4)));
    putU32(page, kUnknownFieldOffset, settings.unknownField);
    putU16(page, layout.sortOrderOffset, settings.sortOrder.locale);
    page[layout.sortOrderOffset + 3] = settings.sortOrder.version;  // the high byte of the u16 after the locale
    const uint64_t dateBits = std::bit_cast<uint64_t>(settings.creationDate);
    const size_t dateOffset = layout.creationDateOffset.value();
    putU32(page, dateOffset, uint32_t(dateBits));
    putU32(page, dateOffset + 4, uint32_t(dateBits >> 32));
    rc4Apply(kHeaderMaskKey, std::span(page).subspan(layout.maskedRegionOffset, layout.maskedRegionLength));

    std::memcpy(page.data() + kEngineVersionOffset, kEngineVersion, sizeof kEngineVersion);
    for (size_t at = kEntryTableOffset; at < page.size(); at += 2)
        putU16(page, at, 0x0100);
    page[kEntryTableOffset] = 0x01;
    return page;
}

}  // namespace morvik::jet
