#include "jet/new_database/header_page.h"

#include <array>
#include <bit>
#include <cstring>

#include "jet/header.h"
#include "jet/page_types.h"
#include "jet/rc4.h"

namespace morvik::jet {

namespace {

// The layout readHeader reads (header.cpp); the masked region holds the
// fields from 0x18 up to 0x98.
constexpr std::array<uint8_t, 4> kHeaderMaskKey = {0xc7, 0xda, 0x39, 0x6b};
constexpr char kJetMagic[] = "Standard Jet DB";
constexpr size_t kMagicOffset = 4;
constexpr size_t kVersionOffset = 0x14;
constexpr uint8_t kJet4Version = 1;
constexpr size_t kCodePageOffset = 0x3c;
constexpr size_t kPasswordOffset = 0x42;
constexpr size_t kPasswordLength = 40;
constexpr size_t kUnknownFieldOffset = 0x6a;
constexpr size_t kSortOrderOffset = 0x6e;
constexpr size_t kCreationDateOffset = 0x72;

// Bytes every Jet 4 file we have seen carries unchanged: the start of the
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
    Page page(DatabaseHeader::kPageSize, 0);
    page[0] = kPageTypeHeader;
    page[1] = 0x01;
    std::memcpy(page.data() + kMagicOffset, kJetMagic, sizeof kJetMagic);
    page[kVersionOffset] = kJet4Version;

    std::memcpy(page.data() + kHeaderMaskOffset, kMaskedRegionStart, sizeof kMaskedRegionStart);
    putU16(page, kCodePageOffset, settings.codePage);
    // The database key (0x3e) stays zero: the file is not encrypted. An
    // unset password is stored as zero bytes masked with the integer part of
    // the creation date.
    const uint32_t dateMask = uint32_t(int32_t(settings.creationDate));
    for (size_t i = 0; i < kPasswordLength; ++i)
        page[kPasswordOffset + i] = uint8_t(dateMask >> (8 * (i % 4)));
    putU32(page, kUnknownFieldOffset, settings.unknownField);
    putU16(page, kSortOrderOffset, settings.sortOrder);  // its version (0x70) stays 0, the Jet 4 form
    const uint64_t dateBits = std::bit_cast<uint64_t>(settings.creationDate);
    putU32(page, kCreationDateOffset, uint32_t(dateBits));
    putU32(page, kCreationDateOffset + 4, uint32_t(dateBits >> 32));
    rc4Apply(kHeaderMaskKey, std::span(page).subspan(kHeaderMaskOffset, kHeaderMaskLength));

    std::memcpy(page.data() + kEngineVersionOffset, kEngineVersion, sizeof kEngineVersion);
    for (size_t at = kEntryTableOffset; at < page.size(); at += 2)
        putU16(page, at, 0x0100);
    page[kEntryTableOffset] = 0x01;
    return page;
}

}  // namespace morvik::jet
