/*
 * Takes and probes the writer's lock with flock on a read-only descriptor: the constructor holds
 * an exclusive non-blocking lock for the object's lifetime, the destructor releases it by closing,
 * and isFree takes the same lock and drops it at once.
 */
#include "jet/storage/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "jet/error.h"
#include "jet/storage/file_in_use.h"

namespace morvik::jet {

FileLock::FileLock(const std::filesystem::path& path)
{
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0)
        throw Error(ErrorKind::Io, "cannot open " + path.string() + ": " + std::strerror(errno));
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close, which may overwrite it; only EWOULDBLOCK becomes FileInUse,
        // with no users, and every other failure is a plain Io error.
        int reason = errno;
        ::close(descriptor_);
        descriptor_ = -1;
        if (reason == EWOULDBLOCK)
            throw FileInUse(path, {});
        throw Error(ErrorKind::Io, "cannot lock " + path.string() + ": " + std::strerror(reason));
    }
}

FileLock::~FileLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);  // closing the only descriptor releases the lock
}

bool FileLock::isFree(const std::filesystem::path& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened counts as not free.
    if (descriptor < 0)
        return false;
    bool free = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);
    return free;
}

}  // namespace morvik::jet
