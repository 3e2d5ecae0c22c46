// The database definition page (page 0): which engine wrote the file, and the
// few settings it keeps there. A region of this page is masked with a fixed
// RC4 key; the masked bytes hold the code page, the sort order, the
// creation date and the (masked again) database password.
#pragma once

#include <array>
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
    // Nonzero when the other pages are encrypted with a password (ACE's
    // Office encryption); the page codec mixes it into each page's key.
    std::array<uint8_t, 4> encodingKey{};
    bool passwordEncrypted() const { return encodingKey != std::array<uint8_t, 4>{}; }
};

// Checks the first page of a file (fewer bytes when the file is shorter) and
// decodes it, picking the file's FileFormat from its engine name and version
// byte. Throws Error naming why the file is refused: empty, not a Jet file, a
// version the engine does not open (Jet 3), truncated, password protected or
// encrypted in a way other than ACE's password encryption (which it reports
// in encodingKey for the caller to decode with the password).
DatabaseHeader readHeader(std::span<const uint8_t> firstPage, uint64_t fileSize);

// The header page (as stored) of a copy in the clear: the encoding key is
// zero and the encryption information gone, so any reader takes the other
// pages as they are.
std::vector<uint8_t> headerPageInTheClear(std::span<const uint8_t> headerPage, const FileFormat& format);

}  // namespace morvik::jet
