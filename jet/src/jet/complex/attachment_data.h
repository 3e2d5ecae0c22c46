// An attachment's FileData as Access stores it: an 8-byte wrapper (a u32
// saying whether the rest is deflated, 1, or stored as it is, 0, and a u32
// length of what follows once inflated), then a header (a u32 of its own
// length, a u32, the character count and text of the file's extension)
// followed by the file's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace morvik::jet {

// The size of the attached file itself, read from the wrapper and the
// header (only the header's first bytes are inflated); nothing when the
// data is not in that form.
std::optional<uint64_t> attachmentFileSize(std::span<const uint8_t> fileData);

}  // namespace morvik::jet
