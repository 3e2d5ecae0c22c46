/*
 * Gives pages their bytes from a stdio file or from a byte vector in memory. FilePageSource
 * measures the file once when it opens it, then keeps size_ current through its own writes and
 * truncations. Reads and writes seek to an absolute offset and throw an Io error on any short
 * transfer.
 */
#include "jet/storage/page_source.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

#include "jet/error.h"

namespace morvik::jet {

namespace {

std::string systemReason() { return std::strerror(errno); }

}  // namespace

FilePageSource::FilePageSource(const std::filesystem::path& path, OpenMode mode) : mode_(mode)
{
    std::error_code ec;
    // A directory is refused before fopen, so the error names the cause.
    if (std::filesystem::is_directory(path, ec))
        throw Error(ErrorKind::Io, "cannot open " + path.string() + ": it is a directory");
    file_ = std::fopen(path.c_str(), mode == OpenMode::ReadOnly ? "rb" : "r+b");
    if (!file_)
        throw Error(ErrorKind::Io, "cannot open " + path.string() + ": " + systemReason());
    // A writer's bytes go to the file at once: a failed write must not linger
    // in a buffer and land later, after the change was undone.
    if (mode == OpenMode::ReadWrite)
        std::setvbuf(file_, nullptr, _IONBF, 0);
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        std::fclose(file_);
        throw Error(ErrorKind::Io, "cannot read " + path.string() + ": " + systemReason());
    }
    long end = std::ftell(file_);
    if (end < 0) {
        std::fclose(file_);
        throw Error(ErrorKind::Io, "cannot read " + path.string() + ": " + systemReason());
    }
    size_ = uint64_t(end);
}

FilePageSource::~FilePageSource()
{
    if (file_)
        std::fclose(file_);
}

void FilePageSource::read(uint64_t offset, std::span<uint8_t> out)
{
    // A read that comes up short, as at the end of the file, throws instead of leaving part of out
    // unfilled.
    if (std::fseek(file_, long(offset), SEEK_SET) != 0 || std::fread(out.data(), 1, out.size(), file_) != out.size())
        throw Error(ErrorKind::Io, "read of " + std::to_string(out.size()) + " bytes at offset " +
                                       std::to_string(offset) + " failed");
}

void FilePageSource::write(uint64_t offset, std::span<const uint8_t> in)
{
    if (mode_ != OpenMode::ReadWrite)
        throw Error(ErrorKind::Io, "the database is open for reading only");
    if (std::fseek(file_, long(offset), SEEK_SET) != 0 || std::fwrite(in.data(), 1, in.size(), file_) != in.size())
        throw Error(ErrorKind::Io, "write of " + std::to_string(in.size()) + " bytes at offset " +
                                       std::to_string(offset) + " failed: " + systemReason());
    // A write past the end grows the remembered size; a write inside the file leaves it as it is.
    if (offset + in.size() > size_)
        size_ = offset + in.size();
}

void FilePageSource::flush()
{
    if (file_ && std::fflush(file_) != 0)
        throw Error(ErrorKind::Io, "flush failed: " + systemReason());
}

void FilePageSource::sync()
{
    // The stdio buffer is emptied first; fsync alone only pushes what the descriptor already has.
    flush();
    if (file_ && ::fsync(fileno(file_)) != 0)
        throw Error(ErrorKind::Io, "sync failed: " + systemReason());
}

void FilePageSource::truncate(uint64_t size)
{
    // Flushing first keeps buffered bytes from landing after the cut and lengthening the file
    // again.
    flush();
    if (::ftruncate(fileno(file_), off_t(size)) != 0)
        throw Error(ErrorKind::Io, "truncate failed: " + systemReason());
    size_ = size;
}

void MemoryPageSource::read(uint64_t offset, std::span<uint8_t> out)
{
    // An empty read returns before memcpy, which must not be given a null pointer even for zero
    // bytes.
    if (out.empty())
        return;
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

void MemoryPageSource::write(uint64_t offset, std::span<const uint8_t> in)
{
    // Writing past the end grows the buffer, and resize fills any gap with zeros.
    if (offset + in.size() > bytes_.size())
        bytes_.resize(offset + in.size());
    std::memcpy(bytes_.data() + offset, in.data(), in.size());
}

}  // namespace morvik::jet
