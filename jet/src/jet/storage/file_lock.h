// The writer's exclusive lock on a database file: one process (one open) at
// a time may write a file; readers do not lock. The lock ends when the
// FileLock is destroyed or the process ends, however it ends.
#pragma once

#include <filesystem>

namespace morvik::jet {

class FileLock {
public:
    // Throws FileInUse when another writer holds it.
    explicit FileLock(const std::filesystem::path& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // True when the lock is free now (nobody writes the file).
    static bool isFree(const std::filesystem::path& path);

private:
    int descriptor_ = -1;
};

}  // namespace morvik::jet
