// A table definition (TDEF): the table's columns in ordinal order, its
// physical ("real") and logical indexes, its row count and the pointers to
// its usage maps. A definition may continue over several chained pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/rows/column_type.h"
#include "jet/storage/page_channel.h"
#include "jet/rows/row_id.h"

namespace morvik::jet {

struct ColumnDefinition {
    static constexpr uint8_t kFixedLengthFlag = 0x01;
    static constexpr uint8_t kAutoNumberFlag = 0x04;
    static constexpr uint8_t kReplicationFlag = 0x10;
    static constexpr uint8_t kAutoGuidFlag = 0x40;
    static constexpr uint8_t kHyperlinkFlag = 0x80;
    static constexpr uint8_t kCompressedUnicodeFlag = 0x01;  // in extFlags
    static constexpr uint8_t kCalculatedFlags = 0xc0;        // in extFlags (Access 2010 on)

    std::string name;
    ColumnType type = ColumnType::Binary;
    uint8_t typeCode = 0;        // as stored; differs from type for codes this reader does not know
    uint16_t number = 0;         // counts deleted columns too; selects the null-mask bit
    uint16_t index = 0;          // position among the live columns
    uint16_t variableIndex = 0;  // entry in a row's variable-offset table
    uint16_t fixedOffset = 0;    // offset in a row's fixed-length area
    uint16_t length = 0;         // bytes; for Text twice the character count
    uint8_t precision = 0;       // Decimal only
    uint8_t scale = 0;           // Decimal only
    uint16_t sortOrder = 0;      // textual columns: a Windows locale id (0x409 General)
    uint8_t sortOrderVersion = 0;  // textual columns: 0 for the sort order's Jet 4 form
    uint8_t flags = 0;
    uint8_t extFlags = 0;
    // A calculated column's stored result has the type its "ResultType"
    // property names (a type code), which may differ from the column's own
    // when the expression changed; 0 when not known.
    uint8_t resultTypeCode = 0;

    bool isFixedLength() const { return flags & kFixedLengthFlag; }
    bool isAutoNumber() const { return (flags & (kAutoNumberFlag | kAutoGuidFlag)) != 0; }
    bool isHyperlink() const { return type == ColumnType::Memo && (flags & kHyperlinkFlag); }
    bool isCompressedUnicode() const { return extFlags & kCompressedUnicodeFlag; }
    bool isComplex() const { return typeCode == kComplexTypeCode; }
    // The stored value is the result of the column's expression (its
    // "Expression" property), wrapped (calculated_value.h).
    bool isCalculated() const { return (extFlags & kCalculatedFlags) == kCalculatedFlags; }
    // A calculated long text result: a Text column without a length whose
    // field is a long value, as a Memo's is.
    bool isCalculatedLongText() const { return isCalculated() && type == ColumnType::Text && length == 0; }
    // Whether the field is a long value's header (Memo, OLE Object, calculated
    // long text): what every walk over a row's long values must follow.
    bool holdsLongValue() const
    {
        return (isLongValueType(type) && typeCode == uint8_t(type)) || isCalculatedLongText();
    }
    // Text length in characters, Binary length in bytes, 0 for others.
    uint32_t maxLength() const;

    bool operator==(const ColumnDefinition&) const = default;
};

struct IndexColumn {
    uint16_t columnNumber = 0;  // ColumnDefinition::number
    std::string columnName;
    bool ascending = true;

    bool operator==(const IndexColumn&) const = default;
};

// The physical index: the columns and the index pages.
struct RealIndex {
    static constexpr uint8_t kUniqueFlag = 0x01;
    static constexpr uint8_t kIgnoreNullsFlag = 0x02;
    static constexpr uint8_t kRequiredFlag = 0x08;
    // Set on every real index Access 2000 and later write; its meaning is not known.
    static constexpr uint8_t kAccessFlag = 0x80;

    std::vector<IndexColumn> columns;
    uint32_t ownedPagesPointer = 0;
    PageNumber rootPage = 0;
    uint8_t flags = 0;
    uint32_t rowCount = 0;  // as the definition's index list states it

    bool operator==(const RealIndex&) const = default;
};

enum class IndexKind : uint8_t { Normal = 0, PrimaryKey = 1, ForeignKey = 2 };

struct ForeignKeyReference {
    bool primaryTable = false;  // this side is the one referenced
    int32_t otherIndexNumber = -1;
    PageNumber otherTablePage = 0;
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
    bool cascadeNull = false;

    bool operator==(const ForeignKeyReference&) const = default;
};

// The logical index as users see it: several logical indexes (a foreign key
// and a user index on the same columns) may share one real index.
struct IndexDefinition {
    std::string name;
    uint32_t number = 0;
    uint32_t realIndex = 0;
    IndexKind kind = IndexKind::Normal;
    std::vector<IndexColumn> columns;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false;
    std::optional<ForeignKeyReference> foreignKey;

    bool isPrimaryKey() const { return kind == IndexKind::PrimaryKey; }

    bool operator==(const IndexDefinition&) const = default;
};

// The page maps of one Memo or OLE Object column's long values.
struct LongValueMaps {
    uint16_t columnNumber = 0;  // ColumnDefinition::number
    RowId ownedPages;
    RowId freeSpacePages;

    bool operator==(const LongValueMaps&) const = default;
};

struct TableDefinition {
    static constexpr uint8_t kUserTable = 0x4e;
    static constexpr uint8_t kSystemTable = 0x53;

    PageNumber page = 0;
    std::vector<PageNumber> pages;  // the first and its continuation pages
    // The version of the file the table is in, which decides how keys of
    // some types are built (index_key.h).
    const FileFormat* format = &kJet4Format;
    uint32_t rowCount = 0;
    uint32_t nextAutoNumber = 0;
    uint8_t tableType = 0;
    uint16_t maxColumnCount = 0;
    uint16_t variableColumnCount = 0;
    std::vector<ColumnDefinition> columns;  // ordinal order
    std::vector<RealIndex> realIndexes;
    std::vector<IndexDefinition> indexes;
    RowId ownedPages;      // the usage-map row listing the table's pages
    RowId freeSpacePages;  // the usage-map row listing pages with free space
    // Long-value page maps of columns that have their own (after the index
    // names, up to a 0xffff mark; not every definition has them).
    std::vector<LongValueMaps> longValueMaps;

    // Case-insensitive (ASCII) lookup; nullptr when absent.
    const ColumnDefinition* findColumn(std::string_view name) const;
    // Rows carry a variable-offset table only when the definition counts
    // variable-length columns (deleted ones included).
    bool hasVariableColumns() const;

    bool operator==(const TableDefinition&) const = default;
};

TableDefinition readTableDefinition(PageChannel& channel, PageNumber firstPage);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace morvik::jet
