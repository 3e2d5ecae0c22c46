// The database definition page (page 0) of a new Jet 4 or ACE file: the
// inverse of readHeader for a database without a password or encryption.
#pragma once

#include <cstdint>

#include "jet/storage/file_format.h"
#include "jet/storage/page_channel.h"

namespace morvik::jet {

struct NewHeaderSettings {
    const FileFormat* format = &kJet4Format;  // its engine name and version byte
    uint16_t codePage = 1252;
    SortOrder sortOrder = kJet4Format.defaultSortOrder;
    double creationDate = 0;     // a Jet date; it also masks the password area
    // A 32-bit field after the password area whose meaning is not known; Jet
    // writes a different small number in every file.
    uint32_t unknownField = 0;
};

Page encodeHeaderPage(const NewHeaderSettings& settings);

}  // namespace morvik::jet
