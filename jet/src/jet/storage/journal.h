// The rollback journal that makes each write operation all or nothing. Before
// the first byte of the database changes, the original content of every page
// the operation touches (and the file's size) is written to FILE-journal and
// synced; then the pages are written and the file is synced; then the journal
// is removed. A journal still present means the operation did not finish:
// rolling it back restores the file as it was before the operation. A journal
// cut short was never followed by a change to the file, so it is dropped.
// Without a journal the file is a plain Jet 4 database.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>

#include "jet/storage/page_channel.h"
#include "jet/storage/page_transaction.h"

namespace morvik::jet {

enum class WriteStep { JournalWrite, JournalSync, PageWrite, FileSync, JournalRemove };

// A test seam: called before each step of a commit (index counts page
// writes). Tests throw from it, or end the process, to stop a commit there.
using WriteHook = std::function<void(WriteStep step, size_t index)>;

std::filesystem::path journalPath(const std::filesystem::path& database);

// Writes the operation's pages to the database file through channel. On a
// failure the file is restored at once when possible; else the journal stays
// for the next open and the error says so.
void commitPages(const std::filesystem::path& database, PageChannel& channel, const PageTransaction& pages,
                 const WriteHook& hook);

// Rolls back the journal of database, if there is one, into the file (which
// must not be open elsewhere for writing). Returns true when a change was undone.
bool rollBackJournal(const std::filesystem::path& database);

// For readers: rolls back a journal left by a writer that ended (when no
// writer holds the file now). Throws Error (Io) when it cannot.
void recoverInterruptedWrite(const std::filesystem::path& database);

}  // namespace morvik::jet
