/*
 * Keeps one TableWriter per table for a write operation, keyed by the page where the table's
 * definition starts. A lookup by name or by definition page reaches entry, which builds an Entry
 * from the database's table and properties, lists it, and only then builds its writer with this
 * object as the related writers. A writer's own construction can therefore ask for other tables,
 * or for its own. Entries live as long as the TableWriters, and each writer refers to the
 * definition its entry holds.
 */
#include "jet/writing/table_writers.h"

#include "jet/error.h"

namespace morvik::jet {

// Held through unique_ptr in entries_, so an Entry never moves once listed and the writer's
// reference to table's definition stays valid as more tables are added.
struct TableWriters::Entry {
    Table table;  // keeps the definition the writer refers to
    ObjectProperties properties;
    std::string name;
    std::unique_ptr<TableWriter> writer;
};

TableWriters::TableWriters(PageTransaction& pages, Database& database, double now,
                           std::map<PageNumber, PlacementHints>* hints)
    : pages_(pages), database_(database), now_(now), hints_(hints)
{
}

TableWriters::~TableWriters() = default;

TableWriters::Entry& TableWriters::entry(const CatalogObject& object)
{
    const PageNumber page = object.definitionPage();
    if (auto found = entries_.find(page); found != entries_.end())
        return *found->second;
    // The writer slot starts empty and is filled below only after the entry is in entries_.
    auto fresh = std::make_unique<Entry>(Entry{database_.table(object), database_.properties(object), object.name, {}});
    Entry& made = *fresh;
    // Listed before the writer exists: a writer looks up the tables its
    // relationships name, which may be its own.
    entries_.emplace(page, std::move(fresh));
    // If the writer's constructor throws (Unsupported, for example), the half-made entry is taken
    // out again, so a later request tries afresh instead of finding an entry with no writer.
    try {
        made.writer = std::make_unique<TableWriter>(pages_, made.table.definition(), made.properties, made.name, now_,
                                                    hints_ ? &(*hints_)[page] : nullptr, this);
    } catch (...) {
        entries_.erase(page);
        throw;
    }
    return made;
}

TableWriters::Entry& TableWriters::entryAt(PageNumber page)
{
    if (auto found = entries_.find(page); found != entries_.end())
        return *found->second;
    // Not made yet: a linear search of the catalog for the local table whose definition starts at
    // this page.
    for (const CatalogObject& object : database_.catalog().objects())
        if (object.isLocalTable() && object.definitionPage() == page)
            return entry(object);
    throw Error(ErrorKind::Corrupt, "a relationship refers to the table at page " + std::to_string(page) +
                                        ", which the catalog does not list");
}

TableWriter& TableWriters::byName(std::string_view name)
{
    const CatalogObject* object = database_.catalog().findTable(name);
    if (!object || !object->isLocalTable())
        throw Error(ErrorKind::NotFound, "no table named " + std::string(name));
    Entry& found = entry(*object);
    // The entry exists with no writer only while that table's writer is still being constructed,
    // so this is a request coming back from inside its own setup.
    if (!found.writer)
        throw Error(ErrorKind::Corrupt, "table " + found.name + " is still being set up");
    return *found.writer;
}

TableWriter& TableWriters::byDefinitionPage(PageNumber page)
{
    Entry& found = entryAt(page);
    if (!found.writer)
        throw Error(ErrorKind::Corrupt, "table " + found.name + " is still being set up");
    return *found.writer;
}

const TableDefinition& TableWriters::definitionAt(PageNumber page)
{
    return entryAt(page).table.definition();
}

const std::string& TableWriters::nameAt(PageNumber page)
{
    return entryAt(page).name;
}

}  // namespace morvik::jet
