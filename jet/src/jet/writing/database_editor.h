// A database open for writing. Each insert, update and delete is one
// operation that reaches the file completely or not at all (see journal.h);
// the file is locked against other writers while the editor lives, and
// Access's lock file beside it names us (access_lock_file.h).
//
//   auto editor = DatabaseEditor::open("orders.mdb");      // throws "the file is in use"
//   RowId id = editor->insert("Customers", {{"Name", std::string("Ann")}});
//   editor->update("Customers", id, {{"City", Null{}}});
//   editor->remove("Customers", id);
//   editor->database().table("Customers")...               // reads see every change
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "jet/storage/access_lock_file.h"
#include "jet/schema/create_table.h"
#include "jet/database.h"
#include "jet/storage/file_lock.h"
#include "jet/storage/journal.h"
#include "jet/writing/table_writer.h"

namespace morvik::jet {

class DatabaseEditor {
public:
    // Refuses read-only files, and files another writer or Access holds
    // (FileInUse); undoes an interrupted write left by an earlier writer
    // before anything else.
    // An encrypted database takes its password in options; what is written
    // stays encrypted with it.
    static std::unique_ptr<DatabaseEditor> open(const std::filesystem::path& path, WriteHook hook = {},
                                                const OpenOptions& options = {});

    Database& database() { return *database_; }
    const std::filesystem::path& path() const { return path_; }

    RowId insert(std::string_view table, const std::vector<ColumnValue>& values);
    void update(std::string_view table, RowId id, const std::vector<ColumnValue>& changes);
    void remove(std::string_view table, RowId id);

    // Many rows in one operation: all of them, or none when one is refused.
    std::vector<RowId> insertMany(std::string_view table, const std::vector<std::vector<ColumnValue>>& rows);
    // Rows from a source until it returns false, committed `batchSize` rows
    // at a time (each batch one operation), so memory stays bounded however
    // many rows come. A refused row stops the load; the batches committed
    // before it stay. Returns the number of rows inserted.
    using RowSource = std::function<bool(std::vector<ColumnValue>& row)>;
    uint64_t insertMany(std::string_view table, const RowSource& next, size_t batchSize = 2000);

    // A new table (create_table.h), in one operation; returns its definition page.
    PageNumber createTable(std::string_view name, const std::vector<ColumnSpec>& columns,
                           const std::vector<IndexSpec>& indexes = {}, const ObjectProperties& properties = {});

    // Any set of changes as one operation: `change` works on the operation's
    // pages (several tables, the catalog) and everything it wrote is committed
    // together, or nothing when it throws. The catalog is read again afterwards.
    void applyChange(const std::function<void(PageTransaction&)>& change);

    // For writers that commit on their own (SQL statements): what the editor
    // learnt about where rows fit may no longer hold.
    void forgetPlacementHints() { hints_.clear(); }

private:
    DatabaseEditor(const std::filesystem::path& path, WriteHook hook, const OpenOptions& options);
    template <typename Operation>
    auto apply(std::string_view table, Operation operation);
    void checkWritable() const;
    void commit(PageTransaction& pages);

    std::filesystem::path path_;
    AccessLockFile accessLock_;  // made before the writer's lock and removed after it
    FileLock lock_;
    std::unique_ptr<Database> database_;
    WriteHook hook_;
    bool unfinished_ = false;  // a failed write left its journal behind
    std::map<PageNumber, PlacementHints> hints_;  // by table definition page
};

}  // namespace morvik::jet
