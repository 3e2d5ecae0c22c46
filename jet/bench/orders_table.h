// The orders table the generator builds and the write benchmark works on:
// an autonumber primary key, an indexed customer name (Chinese and ASCII),
// numbers, currency, a date, a Yes/No and a memo of about 3,000 characters
// on every tenth row. Rows are made from their number alone, so a rebuild
// gives the same file contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/schema/create_table.h"
#include "jet/writing/table_writer.h"

namespace morvik::bench {

inline constexpr const char* kOrdersTable = "订单";

std::vector<jet::ColumnSpec> orderColumns();
std::vector<jet::IndexSpec> orderIndexes();
// The values of order number `n` (counting from 0); the key is left to the autonumber.
std::vector<jet::ColumnValue> orderRow(uint64_t n);

}  // namespace morvik::bench
