// The complex columns of a table (attachments, multi-value fields, the
// version history of an append-only memo) and where their values live.
//
// A complex column's field holds an id; MSysComplexColumns names, for the
// column (ColumnName, with the table as ConceptualTableID), a hidden "flat"
// table (FlatTableID) and a template table (ComplexTypeObjectID, one of the
// MSysComplexType_* tables). The flat table has the template's columns, an
// autonumber of its own and a Long naming the id of the row each value
// belongs to. Ids in MSysComplexColumns are catalog ids, i.e. definition
// pages. The kind of a column is read from the shape of its template, so a
// template Access adds later is still found, as Unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/database.h"

namespace morvik::jet {

enum class ComplexKind {
    Attachment,      // FileName, FileType, FileData, FileURL, FileTimeStamp, FileFlags
    MultiValue,      // one value of a simple type
    VersionHistory,  // a memo text and the time it was saved
    Unknown,         // a template of another shape
};

struct ComplexColumn {
    std::string name;
    size_t position = 0;  // in the table's columns
    ComplexKind kind = ComplexKind::Unknown;
    int32_t complexId = 0;  // MSysComplexColumns.ComplexID
    PageNumber flatTable = 0;
    std::string flatTableName;
    // Positions in the flat table's columns.
    size_t ownerColumn = 0;              // the id of the row the value belongs to
    std::vector<size_t> templateColumns;  // the template's columns, in the flat table's order
    std::optional<size_t> fileName;       // attachments
    std::optional<size_t> fileData;       // attachments
    std::optional<size_t> text;           // version history: the memo's text
    std::optional<size_t> modified;       // version history: when it was saved
};

// The complex columns of a local table, in column order. A complex column
// MSysComplexColumns does not describe, or whose flat table is missing or
// has no owner column, is Corrupt.
std::vector<ComplexColumn> findComplexColumns(Database& database, const Table& table);
std::vector<ComplexColumn> findComplexColumns(Database& database, const TableDefinition& definition,
                                              const std::string& tableName);

bool hasComplexColumns(const TableDefinition& table);

}  // namespace morvik::jet
