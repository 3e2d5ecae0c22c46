/*
 * Reads the size of an attached file from its stored FileData without inflating the whole of it.
 * The wrapper gives the form and the inflated length. The header's own length comes from the raw
 * bytes when the data is stored, or from the first four inflated bytes when it is deflated. The
 * file size is the inflated length minus that header length.
 */
#include "jet/complex/attachment_data.h"

#include <zlib.h>

#include <array>

namespace morvik::jet {

namespace {

constexpr size_t kWrapperSize = 8;
constexpr uint32_t kStored = 0;
constexpr uint32_t kDeflated = 1;

uint32_t u32At(std::span<const uint8_t> bytes, size_t at)
{
    // Little-endian u32 at `at`; the caller must leave four bytes from there.
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The first four bytes of a zlib stream, or nothing when it is damaged or shorter.
std::optional<std::array<uint8_t, 4>> inflateStart(std::span<const uint8_t> stream)
{
    std::array<uint8_t, 4> out{};
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int status = Z_OK;
    // Stops once four bytes are out, or when inflate reports the stream's end or an error; only a
    // full four bytes counts as success.
    while (z.avail_out > 0 && status == Z_OK)
        status = inflate(&z, Z_NO_FLUSH);
    const bool complete = z.avail_out == 0;
    inflateEnd(&z);
    if (!complete)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<uint64_t> attachmentFileSize(std::span<const uint8_t> fileData)
{
    // Twelve bytes at least: the wrapper plus the header's leading u32 when the data is stored.
    if (fileData.size() < kWrapperSize + 4)
        return std::nullopt;
    const uint32_t form = u32At(fileData, 0);
    const uint32_t contentLength = u32At(fileData, 4);
    uint32_t headerLength = 0;
    if (form == kStored) {
        headerLength = u32At(fileData, kWrapperSize);
    } else if (form == kDeflated) {
        auto start = inflateStart(fileData.subspan(kWrapperSize));
        if (!start)
            return std::nullopt;
        headerLength = u32At(*start, 0);
    } else {
        return std::nullopt;
    }
    // Example: contentLength 100 and headerLength 20 give 80. A header shorter than its own length
    // field, or longer than the content, gives nothing, so the subtraction cannot wrap.
    if (headerLength < 4 || headerLength > contentLength)
        return std::nullopt;
    return uint64_t(contentLength - headerLength);
}

}  // namespace morvik::jet
