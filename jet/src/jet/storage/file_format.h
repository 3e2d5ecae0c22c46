// What one version of the Access file format is: page size, where the
// engine finds things on the header page, in a table definition, on data and
// index pages, the limits it enforces, how text is stored, the default sort
// order and which features exist. Everything in the engine that depends on
// the version reads it from here, so that Jet 4, ACE (.accdb) and Jet 3
// (.mdb of Access 97) are variants of one description rather than
// conditions spread through the code.
//
// Jet 4 and ACE are opened. The Jet 3 description holds what is known about
// that version (from mdbtools' HACKING.md and Jackcess' JetFormat) so that
// its reader starts from the facts; `opened` says which versions the engine
// accepts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace morvik::jet {

// Every version keeps its identification in the same place, which is how a
// file's version is found before its description is known.
inline constexpr size_t kEngineNameOffset = 4;     // "Standard Jet DB" or "Standard ACE DB", zero-terminated
inline constexpr size_t kVersionByteOffset = 0x14;
inline constexpr std::string_view kJetEngineName = "Standard Jet DB";
inline constexpr std::string_view kAceEngineName = "Standard ACE DB";
// The RC4 key of the masked region of the header page.
inline constexpr std::array<uint8_t, 4> kHeaderMaskKey = {0xc7, 0xda, 0x39, 0x6b};
// Enough bytes to hold the header page of any version.
inline constexpr uint32_t kLargestPageSize = 4096;

// Positions on page 0. The masked region is RC4-masked with a fixed key; the
// code page, sort order, password and creation date lie inside it.
struct HeaderLayout {
    size_t maskedRegionOffset;
    size_t maskedRegionLength;
    size_t codePageOffset;
    size_t encodingKeyOffset;  // nonzero when the pages are encrypted
    size_t passwordOffset;
    size_t passwordLength;
    size_t sortOrderOffset;     // the locale id, then (Jet 4 on) its version in the next u16
    std::optional<size_t> creationDateOffset;  // Jet 3 keeps no creation date here
    // Where Office password encryption (ACE) keeps its EncryptionInfo, a
    // 16-bit length first; a nonzero encoding key then means the other pages
    // are encrypted with the password. Older versions encode pages otherwise.
    std::optional<size_t> officeEncryptionInfoOffset;
};

// Positions in a table definition, counted as its pages join up (see
// table_definition_layout.h for what the fields mean).
struct DefinitionLayout {
    size_t nextPageOffset;
    size_t definitionLengthOffset;
    size_t continuationHeader;  // bytes of a continuation page before its share of the definition
    size_t rowCountOffset;
    std::optional<size_t> autoNumberOffset;  // the last autonumber handed out; not yet known for Jet 3
    size_t tableTypeOffset;
    size_t maxColumnsOffset;
    size_t variableColumnsOffset;
    size_t columnCountOffset;
    size_t logicalIndexCountOffset;
    size_t realIndexCountOffset;
    size_t ownedPagesOffset;
    size_t freeSpacePagesOffset;
    size_t realIndexBlockOffset;  // the end of the fixed part
    size_t realIndexEntrySize;
    size_t columnEntrySize;
    size_t realIndexColumnsEntrySize;
    size_t logicalIndexEntrySize;
    size_t nameLengthSize;  // the length before each name (names are then text of this format)
};

// Data pages (and long-value pages, which share their layout).
struct DataPageLayout {
    size_t freeSpaceOffset;
    size_t ownerOffset;  // the table definition page, or "LVAL"
    size_t rowCountOffset;
    size_t rowTableOffset;
};

// Index pages, intermediate and leaf.
struct IndexPageLayout {
    size_t freeSpaceOffset;
    size_t tableOffset;
    size_t previousOffset;
    size_t nextOffset;
    size_t tailOffset;
    size_t prefixLengthOffset;
    size_t entryMaskOffset;
    size_t entryMaskSize;
    constexpr size_t entriesOffset() const { return entryMaskOffset + entryMaskSize; }
};

struct FormatLimits {
    size_t maxColumns;         // per table
    size_t maxIndexes;         // per table
    size_t maxIndexColumns;    // per index
    size_t maxNameLength;      // tables, columns, indexes (characters)
    size_t maxRowSize;         // a row's stored bytes, long values outside
    size_t maxInlineLongValue; // a Memo or OLE value kept inside its row
    size_t maxLongValueRow;    // one row of a long value on a long-value page
    size_t inlineMapBitmapBytes;  // an inline page map covers eight pages per byte
};

enum class TextStorage {
    CodePage,             // single bytes in the database's code page (Jet 3)
    Ucs2MaybeCompressed,  // UCS-2, compressed to one byte per character where it can be (Jet 4 on)
};

struct SortOrder {
    uint16_t locale;   // a Windows locale id; 0x409 is General
    uint8_t version;   // 0 for the legacy form of General, 1 for the form of Access 2010 on
};

// How a Decimal column's index key is built when the column is descending.
// Jet 3 and 4 set the key's sign byte after inverting its bytes, so such an
// index does not list its values in order (a known fault of Jet 4); Access
// 2007 on set it before, and the index sorts by value.
enum class DecimalKeyForm : uint8_t {
    SignByteAfterInversion,
    SignByteBeforeInversion,
};

struct FormatFeatures {
    bool complexColumns;     // attachments and multi-value fields (Access 2007 on)
    bool calculatedColumns;  // Access 2010 on
    bool largeNumbers;       // the 64-bit Large Number type (Access 2016 on)
    bool themeResources = false;  // MSysResources, where Access keeps the Office theme (Access 2010 on)
    std::string_view propertyMapMagic;  // what an LvProp blob starts with
};

struct FileFormat {
    std::string_view name;      // for messages: "Access 2000-2003 (Jet 4)"
    std::string_view engineName;
    uint8_t versionByte;
    bool opened;                // whether this engine opens files of the version
    uint32_t pageSize;
    HeaderLayout header;
    DefinitionLayout definition;
    DataPageLayout dataPage;
    IndexPageLayout indexPage;
    FormatLimits limits;
    TextStorage text;
    SortOrder defaultSortOrder;
    DecimalKeyForm decimalKeys;
    FormatFeatures features;
};

// General as Access 2000-2003 write it (Access 2010 calls it "General -
// Legacy"), and the General of Access 2010 on, whose keys differ.
inline constexpr SortOrder kGeneralLegacySortOrder{0x409, 0};
inline constexpr SortOrder kGeneralSortOrder2010{0x409, 1};

inline constexpr FileFormat kJet4Format{
    .name = "Access 2000-2003 (Jet 4)",
    .engineName = kJetEngineName,
    .versionByte = 1,
    .opened = true,
    .pageSize = 4096,
    .header = {.maskedRegionOffset = 0x18, .maskedRegionLength = 128, .codePageOffset = 0x3c,
               .encodingKeyOffset = 0x3e, .passwordOffset = 0x42, .passwordLength = 40,
               .sortOrderOffset = 0x6e, .creationDateOffset = 0x72, .officeEncryptionInfoOffset = std::nullopt},
    .definition = {.nextPageOffset = 4, .definitionLengthOffset = 8, .continuationHeader = 8, .rowCountOffset = 16,
                   .autoNumberOffset = 20, .tableTypeOffset = 40, .maxColumnsOffset = 41,
                   .variableColumnsOffset = 43, .columnCountOffset = 45, .logicalIndexCountOffset = 47,
                   .realIndexCountOffset = 51, .ownedPagesOffset = 55, .freeSpacePagesOffset = 59,
                   .realIndexBlockOffset = 63, .realIndexEntrySize = 12, .columnEntrySize = 25,
                   .realIndexColumnsEntrySize = 52, .logicalIndexEntrySize = 28, .nameLengthSize = 2},
    .dataPage = {.freeSpaceOffset = 2, .ownerOffset = 4, .rowCountOffset = 12, .rowTableOffset = 14},
    .indexPage = {.freeSpaceOffset = 2, .tableOffset = 4, .previousOffset = 12, .nextOffset = 16, .tailOffset = 20,
                  .prefixLengthOffset = 24, .entryMaskOffset = 27, .entryMaskSize = 453},
    .limits = {.maxColumns = 255, .maxIndexes = 32, .maxIndexColumns = 10, .maxNameLength = 64, .maxRowSize = 4060,
               .maxInlineLongValue = 64, .maxLongValueRow = 4076, .inlineMapBitmapBytes = 64},
    .text = TextStorage::Ucs2MaybeCompressed,
    .defaultSortOrder = kGeneralLegacySortOrder,
    .decimalKeys = DecimalKeyForm::SignByteAfterInversion,
    .features = {.complexColumns = false, .calculatedColumns = false, .largeNumbers = false,
                 .propertyMapMagic = "MR2"},
};

inline constexpr uint8_t kAce2010VersionByte = 3;

// ACE keeps Jet 4's pages and layout; what changes from one Access version
// to the next is what the files may hold.
constexpr FileFormat aceFormat(std::string_view name, uint8_t versionByte, SortOrder sortOrder,
                               bool calculatedColumns, bool largeNumbers)
{
    FileFormat format = kJet4Format;
    format.name = name;
    format.engineName = kAceEngineName;
    format.versionByte = versionByte;
    format.opened = true;
    format.defaultSortOrder = sortOrder;
    format.decimalKeys = DecimalKeyForm::SignByteBeforeInversion;
    format.features.complexColumns = true;
    format.features.calculatedColumns = calculatedColumns;
    format.features.largeNumbers = largeNumbers;
    format.features.themeResources = versionByte >= kAce2010VersionByte;
    format.header.officeEncryptionInfoOffset = 0x299;
    return format;
}

inline constexpr FileFormat kAce2007Format = aceFormat("Access 2007 (ACE)", 2, kGeneralLegacySortOrder, false, false);
inline constexpr FileFormat kAce2010Format = aceFormat("Access 2010 (ACE)", 3, kGeneralSortOrder2010, true, false);
inline constexpr FileFormat kAce2016Format = aceFormat("Access 2016 (ACE)", 5, kGeneralSortOrder2010, true, true);
inline constexpr FileFormat kAce2019Format = aceFormat("Access 2019 (ACE)", 6, kGeneralSortOrder2010, true, true);

// Access 97: 2 KB pages, text in the code page, narrower fields throughout.
inline constexpr FileFormat kJet3Format{
    .name = "Access 97 (Jet 3)",
    .engineName = kJetEngineName,
    .versionByte = 0,
    .opened = false,
    .pageSize = 2048,
    .header = {.maskedRegionOffset = 0x18, .maskedRegionLength = 126, .codePageOffset = 0x3c,
               .encodingKeyOffset = 0x3e, .passwordOffset = 0x42, .passwordLength = 20,
               .sortOrderOffset = 0x3a, .creationDateOffset = std::nullopt,
               .officeEncryptionInfoOffset = std::nullopt},
    .definition = {.nextPageOffset = 4, .definitionLengthOffset = 8, .continuationHeader = 8, .rowCountOffset = 12,
                   .autoNumberOffset = std::nullopt, .tableTypeOffset = 20, .maxColumnsOffset = 21,
                   .variableColumnsOffset = 23, .columnCountOffset = 25, .logicalIndexCountOffset = 27,
                   .realIndexCountOffset = 31, .ownedPagesOffset = 35, .freeSpacePagesOffset = 39,
                   .realIndexBlockOffset = 43, .realIndexEntrySize = 8, .columnEntrySize = 18,
                   .realIndexColumnsEntrySize = 39, .logicalIndexEntrySize = 20, .nameLengthSize = 1},
    .dataPage = {.freeSpaceOffset = 2, .ownerOffset = 4, .rowCountOffset = 8, .rowTableOffset = 10},
    .indexPage = {.freeSpaceOffset = 2, .tableOffset = 4, .previousOffset = 8, .nextOffset = 12, .tailOffset = 16,
                  .prefixLengthOffset = 20, .entryMaskOffset = 22, .entryMaskSize = 226},
    .limits = {.maxColumns = 255, .maxIndexes = 32, .maxIndexColumns = 10, .maxNameLength = 64, .maxRowSize = 2012,
               .maxInlineLongValue = 64, .maxLongValueRow = 2032, .inlineMapBitmapBytes = 128},
    .text = TextStorage::CodePage,
    .defaultSortOrder = kGeneralLegacySortOrder,
    .decimalKeys = DecimalKeyForm::SignByteAfterInversion,
    .features = {.complexColumns = false, .calculatedColumns = false, .largeNumbers = false,
                 .propertyMapMagic = "KKD"},
};

// The description of the version a header page names (its engine name and
// version byte), or nullptr for a version none describes. Says nothing about
// whether the version is opened.
const FileFormat* findFileFormat(std::span<const uint8_t> headerPage);

}  // namespace morvik::jet
