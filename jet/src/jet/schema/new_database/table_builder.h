// Table definitions of the engine's own tables, written as rows of a table:
// each column with its creation number and flags, each real index by the
// column numbers it covers, each logical index by name. The stored order of
// columns is by name; numbers give the row layout (which values come first
// in a row's fixed area, which variable-length slot a value takes).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "jet/catalog/table_definition.h"
#include "jet/storage/file_format.h"

namespace morvik::jet {

struct SystemColumn {
    const char* name;
    ColumnType type;
    uint16_t number;  // creation order; the stored (ordinal) order is by name
    uint8_t flags;
    uint8_t extFlags = 0;
    uint16_t length = 0;   // 0: the type's usual length (255 characters for Text)
    uint8_t typeCode = 0;  // a stored type this engine does not name (0: that of `type`)
    uint32_t typeData = 0;  // with typeCode: what the column keeps where others keep their sort order
};

struct SystemRealIndex {
    std::initializer_list<uint16_t> columns;  // column numbers, ascending
    uint8_t flags;                            // without RealIndex::kAccessFlag, which every index gets
};

struct SystemLogicalIndex {
    const char* name;
    uint32_t number;
    uint32_t realIndex;
    IndexKind kind;
};

// Where a definition records the sort order: the Jet provider writes it on
// every column of its catalog tables; Access's own tables carry it whole on
// textual columns only and the locale without the version on the others.
enum class SortOrderOn { EveryColumn, TextColumns };

TableDefinition defineSystemTable(uint8_t tableType, std::initializer_list<SystemColumn> columns,
                                  std::initializer_list<SystemRealIndex> realIndexes,
                                  std::initializer_list<SystemLogicalIndex> logicalIndexes, SortOrder sortOrder,
                                  SortOrderOn sortOrderOn = SortOrderOn::EveryColumn);

}  // namespace morvik::jet
