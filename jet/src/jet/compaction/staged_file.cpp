/*
 * Writes a new file under a temporary name made by mkstemp in the target's folder. commit() syncs
 * and closes it, renames it onto the target without replacing anything, then syncs the folder. The
 * destructor closes the descriptor and unlinks the temporary file unless commit() got as far as
 * the rename. Calls go: constructor, any number of writes, then commit() once.
 */
#include "jet/compaction/staged_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "jet/error.h"

namespace morvik::jet {

namespace {

Error ioError(const std::string& what, const std::filesystem::path& path, int reason)
{
    return Error(ErrorKind::Io, what + " " + path.string() + ": " + std::strerror(reason));
}

std::filesystem::path folderOf(const std::filesystem::path& path)
{
    std::filesystem::path folder = path.parent_path();
    // A bare file name has an empty parent, so "." sends both the temporary file and the folder
    // sync to the current directory.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

StagedFile::StagedFile(std::filesystem::path target) : target_(std::move(target))
{
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling symbolic link at the target also counts
    // as existing.
    if (std::filesystem::symlink_status(target_, ignored).type() != std::filesystem::file_type::not_found)
        throw Error(ErrorKind::Io, "the target " + target_.string() + " already exists");
    // mkstemp picks a name nobody else has and creates the file exclusively.
    std::string pattern = (folderOf(target_) / ("." + target_.filename().string() + ".part-XXXXXX")).string();
    // mkstemp fills in the XXXXXX of pattern in place, so pattern holds the real name that is
    // stored below.
    descriptor_ = ::mkstemp(pattern.data());
    if (descriptor_ < 0)
        throw ioError("cannot create a file beside", target_, errno);
    ::fcntl(descriptor_, F_SETFD, FD_CLOEXEC);
    temporary_ = pattern;
}

StagedFile::~StagedFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void StagedFile::write(uint64_t offset, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // pwrite at an explicit offset lets pages be written in any order. The loop retries after
        // EINTR and continues after a partial write; a write of zero bytes is reported as EIO.
        ssize_t n = ::pwrite(descriptor_, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ioError("cannot write", temporary_, n < 0 ? errno : EIO);
        done += size_t(n);
    }
}

void StagedFile::commit()
{
    if (::fsync(descriptor_) != 0)
        throw ioError("cannot sync", temporary_, errno);
    if (::close(descriptor_) != 0) {
        // The descriptor is marked closed before throwing, so the destructor does not close it a
        // second time.
        descriptor_ = -1;
        throw ioError("cannot close", temporary_, errno);
    }
    descriptor_ = -1;
    // The rename refuses to replace a file that appeared under the target's
    // name meanwhile; file systems without that option get a plain rename
    // after a last look.
    int renamed = ::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    // EINVAL means the file system does not take the RENAME_NOREPLACE flag.
    if (renamed != 0 && errno == EINVAL) {
        std::error_code ignored;
        if (std::filesystem::exists(target_, ignored))
            errno = EEXIST;
        else
            renamed = ::rename(temporary_.c_str(), target_.c_str());
    }
    if (renamed != 0) {
        if (errno == EEXIST)
            throw Error(ErrorKind::Io, "the target " + target_.string() + " already exists");
        throw ioError("cannot rename the finished file to", target_, errno);
    }
    // The temporary name is gone once the rename succeeds, so the destructor must not unlink it. A
    // failure to sync the folder after this point is not reported.
    committed_ = true;
    int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace morvik::jet
