/*
 * Identifies a file's version by matching the header page's version byte and its zero-terminated
 * engine name against the six known descriptions, returning the first description that matches
 * both.
 */
#include "jet/storage/file_format.h"

#include <algorithm>
#include <array>

namespace morvik::jet {

namespace {

constexpr std::array<const FileFormat*, 6> kKnownFormats = {&kJet3Format,     &kJet4Format,     &kAce2007Format,
                                                           &kAce2010Format, &kAce2016Format, &kAce2019Format};

bool namesEngine(std::span<const uint8_t> page, std::string_view engineName)
{
    // The name must be followed by a zero byte, so the page must be longer than end for page[end]
    // to exist; for "Standard Jet DB" (15 characters) end is 4 + 15 = 19.
    size_t end = kEngineNameOffset + engineName.size();
    return page.size() > end && std::equal(engineName.begin(), engineName.end(), page.begin() + kEngineNameOffset) &&
           page[end] == 0;
}

}  // namespace

const FileFormat* findFileFormat(std::span<const uint8_t> headerPage)
{
    if (headerPage.size() <= kVersionByteOffset)
        return nullptr;
    uint8_t version = headerPage[kVersionByteOffset];
    for (const FileFormat* format : kKnownFormats) {
        if (format->versionByte == version && namesEngine(headerPage, format->engineName))
            return format;
    }
    return nullptr;
}

}  // namespace morvik::jet
