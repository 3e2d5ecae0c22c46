// How the pages of an encrypted database are turned into what the readers
// see and back. The page channel applies its codec to every page but the
// header page, which stays in the clear: it says how the others are encoded.
#pragma once

#include <cstdint>
#include <span>

namespace morvik::jet {

class PageCodec {
public:
    virtual ~PageCodec() = default;
    // Both work in place on one whole page.
    virtual void decode(uint32_t pageNumber, std::span<uint8_t> page) const = 0;
    virtual void encode(uint32_t pageNumber, std::span<uint8_t> page) const = 0;
};

}  // namespace morvik::jet
