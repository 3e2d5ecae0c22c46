// A new file written under a temporary name beside its target and renamed to
// the target only once it is complete and on disk. Until commit() the target
// does not exist; a StagedFile destroyed without commit (an error, an
// exception) removes its temporary file, so a failed write leaves nothing
// behind under the target's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace morvik::jet {

class StagedFile {
public:
    // Refuses (Error, Io) a target that already exists or whose folder
    // cannot take a new file.
    explicit StagedFile(std::filesystem::path target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    const std::filesystem::path& temporaryPath() const { return temporary_; }
    void write(uint64_t offset, std::span<const uint8_t> bytes);
    // Syncs the file, renames it to the target (refusing to replace a file
    // that appeared there meanwhile) and syncs the folder.
    void commit();

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace morvik::jet
