// The tables a new database starts with, defined as the engine that makes
// such a database defines them. Every version has the four of the Jet
// provider: MSysObjects (the catalog), MSysACEs (permissions), MSysQueries
// (saved queries) and MSysRelationships. ACE files add those of complex
// columns (MSysComplexColumns and the MSysComplexType_ templates), the tables
// Access keeps its own objects and navigation pane in, and from Access 2010
// MSysResources, whose attachment column has a hidden flat table of its own.
// Only the definitions and how the catalog lists them: where their pages go
// is create_database's business.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/catalog/table_definition.h"
#include "jet/storage/file_format.h"

namespace morvik::jet {

// Who may do what with a table, as MSysACEs grants it.
enum class TableAccess {
    EngineCatalog,  // the Jet provider's four: rows of their own (system_rows.cpp)
    ReadOnly,       // the engine's: its owner administers, users read
    AccessPrivate,  // Access's navigation pane: users read and write rows
    Open,           // everyone may do anything
    Shared,         // everyone may do anything but administer it
    Inherited,      // a complex column's flat table: rights pass on to its rows
};

struct SystemTable {
    std::string name;
    // Columns, real and logical indexes as stored; no pages, page maps, or
    // long-value maps yet (the columns that need those are the Memo and OLE
    // Object ones).
    TableDefinition definition;
    int32_t catalogFlags = int32_t(0x80000000u);  // MSysObjects Flags: a system object of the engine
    bool hasOwner = true;                          // Access leaves the Owner of the complex tables unset
    TableAccess access = TableAccess::EngineCatalog;
};

// What the random parts of Access's names are in one new file.
struct NewNames {
    std::string flatTableGuid;    // 32 hexadecimal digits
    std::string indexGuid;
};

// In the order their definitions take pages from page 2 (MSysObjects first:
// readers find the catalog at page 2). sortOrder: that of the new file.
std::vector<SystemTable> systemTables(const FileFormat& format, SortOrder sortOrder, const NewNames& names);

// A table of the list by name; throws std::out_of_range when missing.
const SystemTable& systemTableNamed(const std::vector<SystemTable>& tables, const std::string& name);

}  // namespace morvik::jet
