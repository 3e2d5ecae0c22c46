// Where the pages of a database live: a file on disk, or a buffer in memory
// (tests and the fuzzer). The page channel sits on top of one of these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace morvik::jet {

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly out.size() bytes at offset; the caller has checked the range.
    virtual void read(uint64_t offset, std::span<uint8_t> out) = 0;
    // Writes bytes at offset, growing the source when needed.
    virtual void write(uint64_t offset, std::span<const uint8_t> in) = 0;
    virtual void flush() {}
    // Makes every write so far durable (reaches the disk, for a file).
    virtual void sync() { flush(); }
    // Cuts the source back to size bytes (undoing a growth).
    virtual void truncate(uint64_t size) = 0;
    virtual bool writable() const = 0;
};

enum class OpenMode { ReadOnly, ReadWrite };

class FilePageSource : public PageSource {
public:
    FilePageSource(const std::filesystem::path& path, OpenMode mode);
    ~FilePageSource() override;
    FilePageSource(const FilePageSource&) = delete;
    FilePageSource& operator=(const FilePageSource&) = delete;

    uint64_t size() const override { return size_; }
    void read(uint64_t offset, std::span<uint8_t> out) override;
    void write(uint64_t offset, std::span<const uint8_t> in) override;
    void flush() override;
    void sync() override;
    void truncate(uint64_t size) override;
    bool writable() const override { return mode_ == OpenMode::ReadWrite; }

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    OpenMode mode_;
};

class MemoryPageSource : public PageSource {
public:
    explicit MemoryPageSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    uint64_t size() const override { return bytes_.size(); }
    void read(uint64_t offset, std::span<uint8_t> out) override;
    void write(uint64_t offset, std::span<const uint8_t> in) override;
    void truncate(uint64_t size) override { bytes_.resize(size); }
    bool writable() const override { return true; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace morvik::jet
