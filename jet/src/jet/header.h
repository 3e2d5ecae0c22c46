// The database definition page (page 0): which engine wrote the file, and the
// few settings it keeps there. A region of this page is masked with a fixed
// RC4 key; the masked bytes hold the code page, the sort order, the
// creation date and the (masked again) database password.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace morvik::jet {

struct DatabaseHeader {
    static constexpr uint32_t kPageSize = 4096;

    uint16_t codePage = 0;
    uint16_t sortOrder = 0;         // a Windows locale id; 0x409 is "General"
    uint16_t sortOrderVersion = 0;
    double creationDate = 0;        // a Jet date value
    std::vector<uint8_t> unmasked;  // the first page with its masked region decoded
};

// Checks the first page of a file (fewer bytes when the file is shorter) and
// decodes it. Throws Error naming why the file is refused: empty, not a Jet
// file, Jet 3, ACE, truncated, password protected or encrypted.
DatabaseHeader readHeader(std::span<const uint8_t> firstPage, uint64_t fileSize);

// Offsets and length of the masked header region (Jet 4).
inline constexpr size_t kHeaderMaskOffset = 0x18;
inline constexpr size_t kHeaderMaskLength = 128;

}  // namespace morvik::jet
