// The pages of the file a compaction writes, handed out in ascending order:
// each new page takes the next number, so the file grows without gaps and
// holds nothing but what was written into it.
#pragma once

#include <cstdint>
#include <span>

#include "jet/compaction/staged_file.h"
#include "jet/storage/page_channel.h"

namespace morvik::jet {

class OutputPages {
public:
    OutputPages(StagedFile& file, uint32_t pageSize, PageNumber firstFree)
        : file_(&file), pageSize_(pageSize), next_(firstFree)
    {
    }

    uint32_t pageSize() const { return pageSize_; }
    // The number of the next page; it is written later with write().
    PageNumber allocate() { return next_++; }
    PageNumber pageCount() const { return next_; }
    void write(PageNumber number, std::span<const uint8_t> page) { file_->write(uint64_t(number) * pageSize_, page); }

private:
    StagedFile* file_;
    uint32_t pageSize_;
    PageNumber next_;
};

}  // namespace morvik::jet
