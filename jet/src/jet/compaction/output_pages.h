// The pages of the file a compaction writes, handed out in ascending order:
// each new page takes the next number, so the file grows without gaps and
// holds nothing but what was written into it. An encrypted copy gets the
// page codec of its source: every page but the header is encrypted as it is
// written, so the copy opens with the same password.
#pragma once

#include <cstdint>
#include <span>

#include "jet/compaction/staged_file.h"
#include "jet/storage/page_channel.h"

namespace morvik::jet {

class OutputPages {
public:
    OutputPages(StagedFile& file, uint32_t pageSize, PageNumber firstFree, const PageCodec* codec = nullptr)
        : file_(&file), pageSize_(pageSize), next_(firstFree), codec_(codec)
    {
    }

    uint32_t pageSize() const { return pageSize_; }
    // The number of the next page; it is written later with write().
    PageNumber allocate() { return next_++; }
    PageNumber pageCount() const { return next_; }
    void write(PageNumber number, std::span<const uint8_t> page)
    {
        if (!codec_ || number == 0)
            return file_->write(uint64_t(number) * pageSize_, page);
        Page stored(page.begin(), page.end());
        codec_->encode(number, stored);
        file_->write(uint64_t(number) * pageSize_, stored);
    }

private:
    StagedFile* file_;
    uint32_t pageSize_;
    PageNumber next_;
    const PageCodec* codec_;
};

}  // namespace morvik::jet
