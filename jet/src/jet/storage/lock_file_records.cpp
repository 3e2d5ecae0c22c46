/*
 * Builds and parses the 64-byte lock file records. Names are cut to their 32-byte field on a UTF-8
 * character boundary and written zero-padded by lockFileRecord. lockFileUsers reads them back,
 * stopping each name at its first zero and dropping blank and repeated records. This process's
 * record comes from the host name and the login name, each with a fallback when the system gives
 * none.
 */
#include "jet/storage/lock_file_records.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace morvik::jet {

namespace {

// Cuts a name to its field without splitting a UTF-8 character.
std::string fitted(std::string name)
{
    if (name.size() <= kLockFileNameSize)
        return name;
    size_t end = kLockFileNameSize;
    // Backs up while the byte at the cut is a UTF-8 continuation byte (10xxxxxx), so the cut lands
    // before that character's lead byte: 31 ASCII bytes followed by a two-byte character give end
    // 31 and a 31-byte name.
    while (end > 0 && (uint8_t(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string nameAt(std::span<const uint8_t> record, size_t offset)
{
    if (record.size() <= offset)
        return {};
    // A field is 32 bytes or whatever the record has left; a name that fills its whole field has
    // no zero and is taken whole.
    const auto field = record.subspan(offset, std::min(kLockFileNameSize, record.size() - offset));
    const auto end = std::find(field.begin(), field.end(), uint8_t(0));
    return std::string(field.begin(), end);
}

std::string loginName()
{
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name[0])
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    return "Admin";  // what Access names a user when nobody logged in
}

}  // namespace

std::filesystem::path lockFilePath(const std::filesystem::path& database)
{
    std::string extension = database.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::filesystem::path lockFile = database;
    lockFile.replace_extension(extension == ".accdb" ? ".laccdb" : ".ldb");
    return lockFile;
}

LockFileUser thisLockFileUser()
{
    char host[256] = {};
    // Passing one byte less than the buffer keeps its last byte zero, so the name is terminated
    // even when it was cut.
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0])
        std::snprintf(host, sizeof host, "localhost");
    return {fitted(host), fitted(loginName())};
}

std::array<uint8_t, kLockFileRecordSize> lockFileRecord(const LockFileUser& user)
{
    std::array<uint8_t, kLockFileRecordSize> record{};
    const std::string computer = fitted(user.computer);
    const std::string name = fitted(user.user);
    std::copy(computer.begin(), computer.end(), record.begin());
    std::copy(name.begin(), name.end(), record.begin() + kLockFileNameSize);
    return record;
}

std::vector<LockFileUser> lockFileUsers(std::span<const uint8_t> bytes)
{
    std::vector<LockFileUser> users;
    // A 150-byte input gives records at 0, 64 and 128; the last has only 22 bytes, so its user
    // name reads as empty.
    for (size_t offset = 0; offset < bytes.size(); offset += kLockFileRecordSize) {
        const auto record = bytes.subspan(offset, std::min(kLockFileRecordSize, bytes.size() - offset));
        LockFileUser user{nameAt(record, 0), nameAt(record, kLockFileNameSize)};
        if ((user.computer.empty() && user.user.empty()) ||
            std::find(users.begin(), users.end(), user) != users.end())
            continue;
        users.push_back(std::move(user));
    }
    return users;
}

}  // namespace morvik::jet
