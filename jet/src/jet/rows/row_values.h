// The values of a stored row read through an operation's pages, so that a
// row (and its long values) written earlier in the same operation reads as
// written. Used where the writer needs values back, e.g. for index keys.
#pragma once

#include <span>
#include <vector>

#include "jet/storage/page_transaction.h"
#include "jet/catalog/table_definition.h"
#include "jet/rows/value.h"

namespace morvik::jet {

// Values by position in the definition's columns; columns not wanted read as null.
std::vector<Value> readRowValues(const PageTransaction& pages, const TableDefinition& table,
                                 std::span<const uint8_t> row, const std::vector<bool>& wanted);

}  // namespace morvik::jet
