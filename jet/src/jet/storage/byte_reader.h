// Bounds-checked little-endian reads over a byte range. Every structure in a
// Jet file is read through one of these so that a bad offset or length turns
// into a Corrupt error instead of a read outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "jet/error.h"

namespace morvik::jet {

// Holds only a view, so the bytes must outlive the reader and every span or sub-reader taken from
// it.
class ByteReader {
public:
    // what is kept as a raw pointer and named in every Corrupt message, so the text it points to
    // must outlive the reader.
    ByteReader(std::span<const uint8_t> data, const char* what) : data_(data), what_(what) {}

    size_t size() const { return data_.size(); }
    std::span<const uint8_t> bytes() const { return data_; }

    uint8_t u8(size_t offset) const { return check(offset, 1)[0]; }
    uint16_t u16(size_t offset) const
    {
        const uint8_t* p = check(offset, 2);
        // Byte 0 is the least significant, so the bytes 0x34 0x12 read as 0x1234.
        return uint16_t(p[0] | (p[1] << 8));
    }
    uint32_t u24(size_t offset) const
    {
        const uint8_t* p = check(offset, 3);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    uint32_t u32(size_t offset) const
    {
        const uint8_t* p = check(offset, 4);
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    // Two checked u32 reads, low word first; a range with only 4 to 7 bytes left passes the first
    // and throws on the second.
    uint64_t u64(size_t offset) const { return uint64_t(u32(offset)) | (uint64_t(u32(offset + 4)) << 32); }
    // The signed reads take the unsigned bits as two's complement, so 0xFFFF reads as -1.
    int16_t i16(size_t offset) const { return int16_t(u16(offset)); }
    int32_t i32(size_t offset) const { return int32_t(u32(offset)); }
    int64_t i64(size_t offset) const { return int64_t(u64(offset)); }
    float f32(size_t offset) const
    {
        uint32_t bits = u32(offset);
        float value;
        // memcpy moves the raw bits into the float without breaking aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double f64(size_t offset) const
    {
        uint64_t bits = u64(offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::span<const uint8_t> sub(size_t offset, size_t length) const
    {
        return {check(offset, length), length};
    }
    // The sub-reader keeps the same what_ for its errors, and its offsets count from offset.
    ByteReader reader(size_t offset, size_t length) const { return ByteReader(sub(offset, length), what_); }

private:
    const uint8_t* check(size_t offset, size_t length) const
    {
        // The offset is tested first and the length against what remains, so offset + length is
        // never computed and cannot overflow. With 10 bytes, offset 8 and length 4 fail because 4
        // > 2. A zero length at offset == size passes and gives an empty span.
        if (offset > data_.size() || length > data_.size() - offset)
            throw Error(ErrorKind::Corrupt, std::string(what_) + ": " + std::to_string(length) +
                                                " bytes at offset " + std::to_string(offset) +
                                                " run past its end (" + std::to_string(data_.size()) +
                                                " bytes)");
        return data_.data() + offset;
    }

    std::span<const uint8_t> data_;
    const char* what_;
};

}  // namespace morvik::jet
