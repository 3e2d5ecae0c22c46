/*
 * Builds the FileInUse error, whose message lists each other user as "user on computer", separated
 * by commas, or says "another program" when the list is empty, and ends with the database path.
 */
#include "jet/storage/file_in_use.h"

#include <string>

namespace morvik::jet {

namespace {

std::string describe(const std::filesystem::path& database, const std::vector<LockFileUser>& users)
{
    std::string who;
    for (const LockFileUser& user : users)
        who += (who.empty() ? "" : ", ") + user.user + " on " + user.computer;
    return "the file is in use by " + (who.empty() ? std::string("another program") : who) + ": " +
           database.string();
}

}  // namespace

FileInUse::FileInUse(const std::filesystem::path& database, std::vector<LockFileUser> users)
    : Error(ErrorKind::Io, describe(database, users)), users_(std::move(users))
{
}

}  // namespace morvik::jet
