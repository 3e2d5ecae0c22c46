// Our place in Access's lock file while we write a database. Access marks a
// database in use with a lock file beside it that holds a record for each
// user and byte-range locks while they have it open. A writer here does the
// same, so that Access sees the file in use, and never writes a file that
// Access (or any program that locks it) has open.
#pragma once

#include <filesystem>

namespace morvik::jet {

class AccessLockFile {
public:
    // Writes our record (lock_file_records.h) into the database's lock file,
    // creating it, and holds it locked until destroyed. Throws FileInUse when
    // another open of the lock file or of the database holds a lock, or when
    // the lock file names anyone but us: Access leaves its records behind
    // when it ends abnormally, and a record of someone else cannot tell
    // whether they are still there. A lock file that names only us and that
    // nobody holds was left by an earlier run of ours and is taken over.
    // Throws Error (Io) when the lock file cannot be made or locked.
    explicit AccessLockFile(const std::filesystem::path& database);
    // Removes the lock file, which nobody else can hold while we do.
    ~AccessLockFile();
    AccessLockFile(const AccessLockFile&) = delete;
    AccessLockFile& operator=(const AccessLockFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
};

}  // namespace morvik::jet
