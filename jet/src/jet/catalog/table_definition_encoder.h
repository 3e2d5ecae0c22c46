// A table definition (TDEF) back into the bytes of its pages: the inverse of
// readTableDefinition. Used to define new tables and to change a definition
// in place (counters, columns).
//
//   std::vector<uint8_t> bytes = encodeTableDefinition(definition);
//   std::vector<Page> pages = definitionPages(bytes, pageSize, {first, next...});
#pragma once

#include <cstdint>
#include <vector>

#include "jet/storage/page_channel.h"
#include "jet/catalog/table_definition.h"

namespace morvik::jet {

// The definition as one run of bytes, laid out as readTableDefinition joins
// its pages (the first page's header included, continuation headers left
// out). Column entries are written in the definition's (ordinal) order, as
// Access stores them, names after them; fixed offsets, variable indexes and lengths are taken as given.
// Throws Unsupported for names longer than 64 characters, more than 255
// columns or an index with more than 10 columns.
std::vector<uint8_t> encodeTableDefinition(const TableDefinition& table);

// How many pages the encoded definition needs.
size_t definitionPageCount(size_t encodedSize, uint32_t pageSize);

// The pages holding `encoded`, chained in the order of `numbers` (one per
// page, definitionPageCount of them).
std::vector<Page> definitionPages(const std::vector<uint8_t>& encoded, uint32_t pageSize,
                                  const std::vector<PageNumber>& numbers);

}  // namespace morvik::jet
