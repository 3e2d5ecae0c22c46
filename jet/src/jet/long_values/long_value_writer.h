// Writing and freeing Memo and OLE Object values. A short value (up to 64
// bytes) stays in its row; a value up to one page row goes into a single row
// of a long-value page; a longer one into a chain of rows, each on its own
// page. Freed rows are deleted, and a long-value page left without rows goes
// back to the free pages.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/storage/file_format.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

// Long values are written as Jet 4 lays them out.
inline constexpr size_t kMaxInlineLongValue = kJet4Format.limits.maxInlineLongValue;
// The most a long-value row holds: a page less its header and one row pointer.
inline constexpr size_t kMaxLongValueRow = kJet4Format.limits.maxLongValueRow;

// Returns the field stored in the row: the 12-byte header, with the data
// itself when it stays inline.
std::vector<uint8_t> writeLongValue(PageTransaction& pages, std::span<const uint8_t> data, bool allowInline);
void freeLongValue(PageTransaction& pages, std::span<const uint8_t> field);

}  // namespace morvik::jet
