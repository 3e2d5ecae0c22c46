// The records of the lock file Access keeps beside a database it has open
// (name.ldb; name.laccdb for .accdb files): one 64-byte record per user, the
// computer name then the user name, 32 bytes each, padded with zeros, in the
// Windows ANSI code page.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace morvik::jet {

inline constexpr size_t kLockFileRecordSize = 64;
inline constexpr size_t kLockFileNameSize = 32;

// Someone a lock file names: the bytes of the two names, up to their first zero.
struct LockFileUser {
    std::string computer;
    std::string user;
    bool operator==(const LockFileUser&) const = default;
};

// The lock file Access uses for the database at `database`.
std::filesystem::path lockFilePath(const std::filesystem::path& database);

// This process as a lock file names it: the host name and the login name,
// each cut to what its field holds.
LockFileUser thisLockFileUser();

std::array<uint8_t, kLockFileRecordSize> lockFileRecord(const LockFileUser& user);

// The users the records name, in file order, each once; empty records (a
// slot nobody holds) are left out. A short last record counts as well.
std::vector<LockFileUser> lockFileUsers(std::span<const uint8_t> bytes);

}  // namespace morvik::jet
