// The page maps of the new file, written once their pages are known: an
// inline bitmap when the pages fit in one window of 512 pages, else a list
// of pointers to bitmap pages (each covering 32736 pages from a multiple of
// that number). Both take a row of 69 bytes, as Access stores them.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/compaction/output_pages.h"
#include "jet/storage/file_format.h"

namespace morvik::jet {

// An inline map row: its kind, the first page of its window, then the bits.
inline constexpr size_t kPageMapRowSize = 5 + kJet4Format.limits.inlineMapBitmapBytes;

// The row for a map listing `pages` (ascending); bitmap pages, when needed,
// are taken from `out` and written there. Throws Unsupported for pages past
// what a map can reach (a file over 2 GB).
std::vector<uint8_t> encodePageMap(const std::vector<PageNumber>& pages, OutputPages& out);

}  // namespace morvik::jet
