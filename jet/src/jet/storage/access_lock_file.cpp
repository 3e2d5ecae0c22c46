#include "jet/storage/access_lock_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "jet/error.h"
#include "jet/storage/file_in_use.h"
#include "jet/storage/lock_file_records.h"

namespace morvik::jet {

namespace {

constexpr size_t kMostUsers = 255;  // Jet's limit of concurrent users: the records worth reading

// Closes a descriptor unless it is kept. Only open-file-description locks are
// taken here, so closing our other descriptors of a file never drops a lock.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_;
};

struct flock wholeFile(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;  // to the end, however far the file grows: Access locks far beyond its records
    return range;
}

// A record lock that another process, or another open of the file in this
// process, holds on any byte.
bool recordLockedElsewhere(int descriptor)
{
    struct flock probe = wholeFile(F_WRLCK);
    return ::fcntl(descriptor, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// A record lock as above, or a flock of another open.
bool lockedElsewhere(int descriptor)
{
    if (recordLockedElsewhere(descriptor))
        return true;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(descriptor, LOCK_UN);
    return false;
}

// Both kinds of lock on the whole file, so that every program that tests one
// of them sees us. False when another open holds either.
bool lockWhole(int descriptor, const std::filesystem::path& path)
{
    struct flock range = wholeFile(F_WRLCK);
    if (::fcntl(descriptor, F_OFD_SETLK, &range) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw Error(ErrorKind::Io, "cannot lock " + path.string() + ": " + std::strerror(errno));
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return false;
        throw Error(ErrorKind::Io, "cannot lock " + path.string() + ": " + std::strerror(errno));
    }
    return true;
}

// Whether the path still names the file the descriptor has open: the last
// user of a lock file removes it, perhaps just after we opened it.
bool stillNamedBy(int descriptor, const std::filesystem::path& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The users the lock file names, but us.
std::vector<LockFileUser> othersNamedIn(int descriptor)
{
    std::vector<uint8_t> bytes(kMostUsers * kLockFileRecordSize);
    size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::pread(descriptor, bytes.data() + filled, bytes.size() - filled, off_t(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    bytes.resize(filled);
    std::vector<LockFileUser> users = lockFileUsers(bytes);
    std::erase(users, thisLockFileUser());
    return users;
}

// What a lock file we cannot open for writing tells: in use, or not.
void refuseWhenInUse(const std::filesystem::path& lockFile, const std::filesystem::path& database)
{
    Descriptor descriptor(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (descriptor.get() < 0)
        return;
    std::vector<LockFileUser> others = othersNamedIn(descriptor.get());
    if (!others.empty() || lockedElsewhere(descriptor.get()))
        throw FileInUse(database, std::move(others));
}

// Access locks bytes of the database itself too. (Our own writers' flock on
// it is FileLock's business.)
void refuseWhenDatabaseLocked(const std::filesystem::path& lockFile, const std::filesystem::path& database)
{
    Descriptor descriptor(::open(database.c_str(), O_RDONLY | O_CLOEXEC));
    if (descriptor.get() < 0 || !recordLockedElsewhere(descriptor.get()))
        return;
    Descriptor named(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    throw FileInUse(database, named.get() < 0 ? std::vector<LockFileUser>{} : othersNamedIn(named.get()));
}

// Our record alone: the records of earlier runs of ours are ours to drop.
void writeRecord(int descriptor, const std::filesystem::path& path)
{
    const auto record = lockFileRecord(thisLockFileUser());
    if (::ftruncate(descriptor, 0) == 0 &&
        ::pwrite(descriptor, record.data(), record.size(), 0) == ssize_t(record.size()))
        return;
    const std::string reason = std::strerror(errno);
    ::unlink(path.c_str());  // we hold it: nobody else is using it
    throw Error(ErrorKind::Io, "cannot write " + path.string() + ": " + reason);
}

}  // namespace

AccessLockFile::AccessLockFile(const std::filesystem::path& database) : path_(lockFilePath(database))
{
    refuseWhenDatabaseLocked(path_, database);
    for (int attempt = 0; attempt < 10; ++attempt) {
        Descriptor descriptor(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (descriptor.get() < 0) {
            const int reason = errno;
            refuseWhenInUse(path_, database);
            throw Error(ErrorKind::Io, "cannot create the lock file " + path_.string() + ": " + std::strerror(reason));
        }
        if (!lockWhole(descriptor.get(), path_))
            throw FileInUse(database, othersNamedIn(descriptor.get()));
        if (!stillNamedBy(descriptor.get(), path_))
            continue;
        std::vector<LockFileUser> others = othersNamedIn(descriptor.get());
        if (!others.empty())
            throw FileInUse(database, std::move(others));
        writeRecord(descriptor.get(), path_);
        descriptor_ = descriptor.release();
        return;
    }
    throw Error(ErrorKind::Io, "the lock file " + path_.string() + " keeps being replaced");
}

AccessLockFile::~AccessLockFile()
{
    // Removed while we still hold it: whoever opened it meanwhile finds it gone
    // once they hold it, and makes a new one.
    if (stillNamedBy(descriptor_, path_))
        ::unlink(path_.c_str());
    ::close(descriptor_);
}

}  // namespace morvik::jet
