/*
 * Makes a page write all-or-nothing with a rollback journal beside the database. commitPages first
 * writes and syncs "<database>-journal", which holds the original file size, the stored bytes of
 * every changed page that existed before, and an FNV-1a checksum. Only after that does it write
 * the pages, sync the file and remove the journal. A failure before the journal is durable leaves
 * the database untouched; a failure after that restores the pages from the journal.
 * recoverInterruptedWrite replays a journal left behind by a crash, but only when it can take the
 * writer's lock.
 */
#include "jet/storage/journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "jet/error.h"
#include "jet/storage/file_lock.h"

namespace morvik::jet {

namespace {

constexpr char kMagic[8] = {'M', 'R', 'V', 'K', 'J', 'N', 'L', '1'};
// The header is an 8-byte magic, a u32 page size, a u64 original size and a u32 record count, all
// little-endian: 24 bytes. Each record is a u32 page number followed by one page, and a u64
// checksum closes the file.
constexpr size_t kHeaderSize = 8 + 4 + 8 + 4;

uint64_t checksum(std::span<const uint8_t> bytes)
{
    // The 64-bit FNV-1a offset basis and prime; the sum detects a journal whose bytes were cut
    // short or garbled.
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (uint8_t byte : bytes)
        hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// Appends the low `bytes` bytes of value, least significant first; any higher bytes are dropped.
void put(std::vector<uint8_t>& out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Reads back what put wrote; the caller must keep at + bytes within in.
uint64_t get(std::span<const uint8_t> in, size_t at, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= uint64_t(in[at + i]) << (8 * i);
    return value;
}

Error ioError(const std::string& what)
{
    // Reads errno when it is called, so it must be built right after the failing call, before
    // anything else can change errno.
    return Error(ErrorKind::Io, what + ": " + std::strerror(errno));
}

void syncDirectoryOf(const std::filesystem::path& path)
{
    // Syncing the directory makes the creation or removal of the journal's entry durable, not only
    // the journal's contents.
    std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    int descriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw ioError("cannot open the folder of " + path.string());
    int result = ::fsync(descriptor);
    ::close(descriptor);
    if (result != 0)
        throw ioError("cannot sync the folder of " + path.string());
}

void writeAll(int descriptor, std::span<const uint8_t> bytes, uint64_t offset, const std::string& what)
{
    // pwrite may write fewer bytes than asked, so the loop advances both the span and the offset,
    // and retries on EINTR.
    while (!bytes.empty()) {
        ssize_t written = ::pwrite(descriptor, bytes.data(), bytes.size(), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw ioError(what);
        }
        bytes = bytes.subspan(size_t(written));
        offset += uint64_t(written);
    }
}

struct JournalContent {
    uint32_t pageSize = 0;
    uint64_t originalSize = 0;
    std::vector<std::pair<PageNumber, std::span<const uint8_t>>> pages;
};

// Nothing when the journal is incomplete (the write stopped while it was
// being written, before the file changed).
std::optional<JournalContent> parseJournal(std::span<const uint8_t> bytes)
{
    // Anything too short for the header plus checksum, or carrying the wrong magic, is treated as
    // no usable journal.
    if (bytes.size() < kHeaderSize + 8 || std::memcmp(bytes.data(), kMagic, 8) != 0)
        return std::nullopt;
    JournalContent content;
    content.pageSize = uint32_t(get(bytes, 8, 4));
    content.originalSize = get(bytes, 12, 8);
    uint64_t count = get(bytes, 20, 4);
    // The size must match exactly: for a page size of 4096 and 2 records it is 24 + 2 × (4 + 4096)
    // + 8 = 8232 bytes, and anything else was cut off.
    if (content.pageSize == 0 || content.pageSize > 65536 ||
        bytes.size() != kHeaderSize + count * (4 + content.pageSize) + 8)
        return std::nullopt;
    size_t body = bytes.size() - 8;
    // The checksum covers every byte before its own 8.
    if (checksum(bytes.first(body)) != get(bytes, body, 8))
        return std::nullopt;
    for (size_t i = 0, at = kHeaderSize; i < count; ++i, at += 4 + content.pageSize)
        content.pages.emplace_back(PageNumber(get(bytes, at, 4)), bytes.subspan(at + 4, content.pageSize));
    return content;
}

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        throw ioError("cannot read " + path.string());
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(descriptor);
            throw ioError("cannot read " + path.string());
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(descriptor);
    return bytes;
}

void removeJournal(const std::filesystem::path& database)
{
    std::filesystem::path journal = journalPath(database);
    // A journal that is already missing counts as removed; the directory is synced either way, so
    // the removal is durable.
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        throw ioError("cannot remove " + journal.string());
    syncDirectoryOf(journal);
}

}  // namespace

std::filesystem::path journalPath(const std::filesystem::path& database)
{
    std::filesystem::path journal = database;
    // The journal is the database path with "-journal" appended, for example data.accdb-journal.
    journal += "-journal";
    return journal;
}

void commitPages(const std::filesystem::path& database, PageChannel& channel, const PageTransaction& pages,
                 const WriteHook& hook)
{
    // With nothing changed there is no journal and no write.
    if (pages.changes().empty())
        return;
    auto step = [&](WriteStep what, size_t index) {
        if (hook)
            hook(what, index);
    };
    // The journal: the original bytes of each changed page inside the file.
    std::vector<uint8_t> journal(kMagic, kMagic + 8);
    put(journal, channel.pageSize(), 4);
    const uint64_t originalSize = channel.fileSize();
    put(journal, originalSize, 8);
    size_t count = 0;
    for (const auto& [number, page] : pages.changes())
        count += number < pages.originalPageCount();
    put(journal, count, 4);
    for (const auto& [number, page] : pages.changes()) {
        if (number >= pages.originalPageCount())
            continue;
        put(journal, number, 4);
        // As stored, so that putting it back needs no key (and an encrypted
        // file's pages never reach the journal in the clear).
        Page original = channel.readStoredPage(number);
        journal.insert(journal.end(), original.begin(), original.end());
    }
    put(journal, checksum(journal), 8);

    std::filesystem::path journalFile = journalPath(database);
    try {
        // The hook runs before each step, so a hook that throws stops the write exactly there.
        step(WriteStep::JournalWrite, 0);
        int descriptor = ::open(journalFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0)
            throw ioError("cannot create " + journalFile.string());
        try {
            writeAll(descriptor, journal, 0, "cannot write " + journalFile.string());
            step(WriteStep::JournalSync, 0);
            // The journal must be on disk before any database page changes; otherwise a crash
            // partway through the page writes would leave no copy of the old pages.
            if (::fsync(descriptor) != 0)
                throw ioError("cannot sync " + journalFile.string());
        } catch (...) {
            ::close(descriptor);
            throw;
        }
        ::close(descriptor);
        syncDirectoryOf(journalFile);
    } catch (const std::exception& failure) {
        ::unlink(journalFile.c_str());  // the database itself is untouched
        throw Error(ErrorKind::Io, std::string("the change was not written, the file is as it was: ") + failure.what());
    }

    try {
        size_t index = 0;
        for (const auto& [number, page] : pages.changes()) {
            step(WriteStep::PageWrite, index++);
            // Every changed page is written, including new ones beyond the old end of the file.
            channel.writePage(number, *page);
        }
        step(WriteStep::FileSync, 0);
        channel.sync();
        step(WriteStep::JournalRemove, 0);
        // Removing the journal is the commit point: once it is gone, a restart keeps the new
        // pages.
        removeJournal(database);
    } catch (const std::exception& failure) {
        std::string reason = failure.what();
        try {
            // Restores the old pages from the journal just written, then truncates away any pages
            // appended past the original size.
            rollBackJournal(database);
            channel.truncate(originalSize);
        } catch (const std::exception& rollback) {
            // rollBackJournal removes the journal only as its last step, so a rollback that throws
            // before then leaves the journal for recoverInterruptedWrite.
            throw Error(ErrorKind::Io, "the change was not written (" + reason +
                                           "), and undoing it failed too (" + rollback.what() +
                                           "); the file is restored when it is next opened for writing");
        }
        throw Error(ErrorKind::Io, "the change was not written, the file is as it was: " + reason);
    }
}

bool rollBackJournal(const std::filesystem::path& database)
{
    std::filesystem::path journalFile = journalPath(database);
    std::error_code error;
    // An error while checking for the journal is treated as no journal.
    if (!std::filesystem::exists(journalFile, error))
        return false;
    std::vector<uint8_t> bytes = readFile(journalFile);
    std::optional<JournalContent> content = parseJournal(bytes);
    // An incomplete journal means the database was never touched, so the journal is only removed;
    // the return value says whether pages were restored.
    if (content) {
        int descriptor = ::open(database.c_str(), O_RDWR | O_CLOEXEC);
        if (descriptor < 0)
            throw ioError("cannot open " + database.string() + " to undo an interrupted write");
        try {
            for (const auto& [number, page] : content->pages)
                writeAll(descriptor, page, uint64_t(number) * content->pageSize,
                         "cannot undo an interrupted write in " + database.string());
            // Truncating to the original size drops pages the interrupted write appended, and
            // fsync makes the restore durable before the journal is removed.
            if (::ftruncate(descriptor, off_t(content->originalSize)) != 0 || ::fsync(descriptor) != 0)
                throw ioError("cannot undo an interrupted write in " + database.string());
        } catch (...) {
            ::close(descriptor);
            throw;
        }
        ::close(descriptor);
    }
    removeJournal(database);
    return content.has_value();
}

void recoverInterruptedWrite(const std::filesystem::path& database)
{
    std::error_code error;
    if (!std::filesystem::exists(journalPath(database), error))
        return;
    // Holding the lock during the rollback keeps a writer from starting meanwhile; the lock is
    // released when the optional goes out of scope.
    std::optional<FileLock> lock;
    try {
        lock.emplace(database);
    } catch (const Error&) {
        return;  // a writer is at work; its journal is its own business
    }
    try {
        rollBackJournal(database);
    } catch (const Error& failure) {
        throw Error(ErrorKind::Io, std::string("an interrupted write left ") + journalPath(database).string() +
                                       " and it cannot be undone: " + failure.what());
    }
}

}  // namespace morvik::jet
