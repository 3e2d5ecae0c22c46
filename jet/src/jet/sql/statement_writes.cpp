/*
 * Gathers one statement's inserts, updates and deletes through table writers that share one page
 * transaction and one time value, then writes them in a single journaled commit. Afterwards,
 * success or not, cached table definitions are dropped; a failed commit drops cached pages too.
 */
#include "jet/sql/statement_writes.h"

#include "jet/rows/default_value.h"
#include "jet/error.h"
#include "jet/storage/journal.h"

namespace morvik::jet::sql {

StatementWrites::StatementWrites(DatabaseEditor& editor)
    : editor_(editor),
      pages_(editor.database().channel()),
      now_(currentJetTime()),
      writers_(pages_, editor.database(), now_)
{
}

StatementWrites::~StatementWrites() = default;

TableWriter& StatementWrites::writer(const std::string& name)
{
    // Set even when the write then throws, so empty() reports calls made, not pages changed.
    used_ = true;
    return writers_.byName(name);
}

RowId StatementWrites::insert(const std::string& table, const std::vector<ColumnValue>& values)
{
    return writer(table).insert(values);
}

void StatementWrites::update(const std::string& table, RowId id, const std::vector<ColumnValue>& changes)
{
    writer(table).update(id, changes);
}

void StatementWrites::remove(const std::string& table, RowId id)
{
    writer(table).remove(id);
}

void StatementWrites::commit()
{
    if (pages_.changes().empty())
        return;
    Database& db = editor_.database();
    editor_.forgetPlacementHints();
    std::error_code error;
    // With the error_code overload, a path that cannot be checked counts as absent instead of
    // throwing.
    if (std::filesystem::exists(journalPath(editor_.path()), error))
        throw Error(ErrorKind::Io, "an earlier write to " + editor_.path().string() +
                                       " could not be undone here; open the file again to restore it");
    try {
        commitPages(editor_.path(), db.channel(), pages_, {});
    } catch (...) {
        db.forgetTableDefinitions();
        db.channel().forgetCachedPages();
        throw;
    }
    db.forgetTableDefinitions();
}

}  // namespace morvik::jet::sql
