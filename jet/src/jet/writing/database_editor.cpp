/*
 * Opens a database for writing and runs each change as one committed operation. The constructor
 * checks that the path is writable and is a database before the Access lock file and the writer's
 * lock exist, undoes any interrupted write, and only then opens the database read-write. Row
 * changes go through apply, which builds TableWriters over a fresh PageTransaction, runs the
 * operation and commits it. Schema changes go through applyChange, which also reads the catalog
 * again. A failed commit that leaves its journal on disk sets unfinished_, and every later write
 * is refused until the file is opened again.
 */
#include "jet/writing/database_editor.h"

#include <algorithm>

#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/storage/header.h"
#include "jet/storage/page_source.h"
#include "jet/storage/page_transaction.h"
#include "jet/writing/table_writers.h"

namespace morvik::jet {

namespace {

// Returns the path unchanged so it can be chained in the member initialiser list. A status error
// counts the same as a missing file.
const std::filesystem::path& writablePath(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status))
        throw Error(ErrorKind::Io, "cannot open " + path.string() + ": no such file");
    // Checked by its permission bits, so it holds for privileged users too.
    constexpr auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Read-only means no write bit is set for owner, group or others.
    if ((status.permissions() & anyWrite) == fs::perms::none)
        throw Error(ErrorKind::Io, "cannot write " + path.string() + ": the file is read-only");
    return path;
}

// Only a database gets a lock file beside it: anything else is refused the
// way the reader refuses it, before a lock file appears beside it.
const std::filesystem::path& databasePath(const std::filesystem::path& path)
{
    // Opened read-only, so a refused file is left exactly as it was.
    FilePageSource file(path, OpenMode::ReadOnly);
    // The first page may be any supported size, so up to the largest page size is read, or the
    // whole file when it is shorter.
    std::vector<uint8_t> first(size_t(std::min<uint64_t>(file.size(), kLargestPageSize)));
    file.read(0, first);
    readHeader(first, file.size());
    return path;
}

}  // namespace

// Members are built in declaration order, so both path checks run before accessLock_ and lock_ are
// made, and a refused file gets no lock file beside it.
DatabaseEditor::DatabaseEditor(const std::filesystem::path& path, WriteHook hook, const OpenOptions& options)
    : path_(path), accessLock_(databasePath(writablePath(path))), lock_(path), hook_(std::move(hook))
{
    // Runs with both locks held and before the database is opened, so the catalog is read from
    // restored pages.
    rollBackJournal(path_);
    database_ = Database::openSource(std::make_unique<FilePageSource>(path_, OpenMode::ReadWrite), options);
}

std::unique_ptr<DatabaseEditor> DatabaseEditor::open(const std::filesystem::path& path, WriteHook hook,
                                                     const OpenOptions& options)
{
    // Made with new because the constructor is private.
    return std::unique_ptr<DatabaseEditor>(new DatabaseEditor(path, std::move(hook), options));
}

void DatabaseEditor::checkWritable() const
{
    // unfinished_ is set only by commit, when a failed commit left the journal behind.
    if (unfinished_)
        throw Error(ErrorKind::Io, "an earlier write to " + path_.string() +
                                       " could not be undone here; open the file again to restore it");
}

void DatabaseEditor::commit(PageTransaction& pages)
{
    try {
        // On failure, cached definitions and pages are dropped because they may describe writes
        // that were undone.
        commitPages(path_, database_->channel(), pages, hook_);
    } catch (...) {
        database_->forgetTableDefinitions();
        database_->channel().forgetCachedPages();
        std::error_code error;
        // A journal still present means the undo did not finish here. If the check itself fails,
        // the flag stays false.
        unfinished_ = std::filesystem::exists(journalPath(path_), error);
        throw;
    }
    // A commit may have changed definition pages, such as row counts and the next autonumber, so
    // cached definitions are dropped on success too.
    database_->forgetTableDefinitions();
}

template <typename Operation>
auto DatabaseEditor::apply(std::string_view tableName, Operation operation)
{
    // The lookup happens before the writable check, so an unknown table gives NotFound even on an
    // unfinished editor.
    const CatalogObject* object = database_->catalog().findTable(tableName);
    if (!object)
        throw Error(ErrorKind::NotFound, "no table named " + std::string(tableName));
    checkWritable();
    PageTransaction pages(database_->channel());
    try {
        // Every row of the operation gets the same time. Hints are passed by pointer, so what
        // placement learns carries over to the next operation.
        TableWriters writers(pages, *database_, currentJetTime(), &hints_);
        // The catalog's spelling of the name is used, not the caller's.
        auto result = operation(writers.byName(object->name));
        commit(pages);
        return result;
    } catch (...) {
        hints_.clear();  // they may describe pages of the undone operation
        throw;
    }
}

void DatabaseEditor::applyChange(const std::function<void(PageTransaction&)>& change)
{
    checkWritable();
    // Cleared before the change, because it may alter the schema that the hints describe.
    hints_.clear();
    PageTransaction pages(database_->channel());
    // Runs outside the try: if it throws, nothing was committed and the transaction is dropped, so
    // the catalog needs no reload.
    change(pages);
    try {
        commit(pages);
    } catch (...) {
        try {
            // A reload error is swallowed so that the commit's own error is the one that
            // propagates.
            database_->reloadCatalog();  // the file as it is after the undo
        } catch (const Error&) {
        }
        throw;
    }
    database_->reloadCatalog();
}

RowId DatabaseEditor::insert(std::string_view table, const std::vector<ColumnValue>& values)
{
    return apply(table, [&](TableWriter& writer) { return writer.insert(values); });
}

void DatabaseEditor::update(std::string_view table, RowId id, const std::vector<ColumnValue>& changes)
{
    // The lambda returns 0 because apply keeps the operation's result in an auto variable, which
    // cannot be void.
    apply(table, [&](TableWriter& writer) {
        writer.update(id, changes);
        return 0;
    });
}

void DatabaseEditor::remove(std::string_view table, RowId id)
{
    apply(table, [&](TableWriter& writer) {
        writer.remove(id);
        return 0;
    });
}

std::vector<RowId> DatabaseEditor::insertMany(std::string_view table, const std::vector<std::vector<ColumnValue>>& rows)
{
    // A single apply, so a refused row undoes every row of the list.
    return apply(table, [&](TableWriter& writer) {
        std::vector<RowId> ids;
        ids.reserve(rows.size());
        for (const auto& row : rows)
            ids.push_back(writer.insert(row));
        return ids;
    });
}

// Each apply is one batch, and `more` is shared with the lambda. With 4500 rows and a batch size
// of 2000, the operations take 2000, 2000 and 500 rows, and the source's false ends the loop. With
// exactly 4000 rows, a third operation commits nothing. A row that throws undoes its own batch
// only, and `inserted` counts committed batches.
uint64_t DatabaseEditor::insertMany(std::string_view table, const RowSource& next, size_t batchSize)
{
    uint64_t inserted = 0;
    bool more = true;
    std::vector<ColumnValue> row;
    while (more) {
        inserted += apply(table, [&](TableWriter& writer) {
            size_t count = 0;
            // A batch size of 0 is treated as 1.
            while (count < std::max<size_t>(batchSize, 1)) {
                // The vector is cleared but reused, so its capacity carries over from row to row.
                row.clear();
                if (!(more = next(row)))
                    break;
                writer.insert(row);
                ++count;
            }
            return count;
        });
    }
    return inserted;
}

PageNumber DatabaseEditor::createTable(std::string_view name, const std::vector<ColumnSpec>& columns,
                                       const std::vector<IndexSpec>& indexes, const ObjectProperties& properties)
{
    PageNumber page = 0;
    applyChange([&](PageTransaction& pages) {
        // `page` is captured by reference and set inside the change, so it is returned only after
        // the commit succeeded.
        page = jet::createTable(pages, *database_, name, columns, indexes, properties, currentJetTime());
    });
    return page;
}

}  // namespace morvik::jet
