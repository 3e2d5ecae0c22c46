// The database definition page (page 0): which engine wrote the file, and the
// few settings it keeps there. A region of this page is masked with a fixed
// RC4 key; the masked bytes hold the code page, the sort order, the
// creation date and the (masked again) database password.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/storage/file_format.h"

namespace morvik::jet {

struct DatabaseHeader {
    const FileFormat* format = &kJet4Format;  // the version the file is written in
    uint16_t codePage = 0;
    uint16_t sortOrder = 0;         // a Windows locale id; 0x409 is "General"
    uint16_t sortOrderVersion = 0;  // the form of the sort order in its high byte
    double creationDate = 0;        // a Jet date value
    std::vector<uint8_t> unmasked;  // the first page with its masked region decoded

    // The database's sort order, the one its new text columns take.
    SortOrder textSortOrder() const { return SortOrder{sortOrder, uint8_t(sortOrderVersion >> 8)}; }
};

// Checks the first page of a file (fewer bytes when the file is shorter) and
// decodes it, picking the file's FileFormat from its engine name and version
// byte. Throws Error naming why the file is refused: empty, not a Jet file, a
// version the engine does not open (Jet 3, ACE), truncated, password
// protected or encrypted.
DatabaseHeader readHeader(std::span<const uint8_t> firstPage, uint64_t fileSize);

}  // namespace morvik::jet
