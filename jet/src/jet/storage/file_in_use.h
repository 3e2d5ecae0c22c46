// The refusal to write a database another program has open. Callers that
// can make do with reading switch to reading; the users say who has it open
// as far as its lock file tells.
#pragma once

#include <filesystem>
#include <vector>

#include "jet/error.h"
#include "jet/storage/lock_file_records.h"

namespace morvik::jet {

class FileInUse : public Error {
public:
    // `users`: the others the lock file names; empty when it names nobody
    // but us, or there is none.
    FileInUse(const std::filesystem::path& database, std::vector<LockFileUser> users);
    const std::vector<LockFileUser>& users() const { return users_; }

private:
    std::vector<LockFileUser> users_;
};

}  // namespace morvik::jet
