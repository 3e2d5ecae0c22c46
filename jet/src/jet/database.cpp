/*
 * Opens a database from any page source. It reads the header from the first page-sized block, sets
 * up a page codec when the file is password-encrypted, wraps the source in a cached channel and
 * reads the catalog. Table definitions are read on first use and cached by definition page until
 * reloadCatalog clears them. readEverything opens a file or buffer and reads every property blob
 * and converts every value of every local table to text, so any read error comes out as an
 * exception.
 */
#include "jet/database.h"

#include <algorithm>

#include "jet/error.h"
#include "jet/storage/encryption/office_encryption.h"
#include "jet/storage/journal.h"

namespace morvik::jet {

Database::Database(std::unique_ptr<PageSource> source, const OpenOptions& options)
{
    uint64_t size = source->size();
    // The page size is not known yet, so at most kLargestPageSize bytes are read; a smaller file
    // is read whole.
    std::vector<uint8_t> first(size_t(std::min<uint64_t>(size, kLargestPageSize)));
    source->read(0, first);
    header_ = readHeader(first, size);
    std::shared_ptr<const PageCodec> codec;
    // Only a password-encrypted file gets a codec; otherwise the codec stays null.
    if (header_.passwordEncrypted())
        codec = officePageCodec(header_.unmasked, *header_.format->header.officeEncryptionInfoOffset,
                                header_.encodingKey, options.password);
    channel_ = std::make_unique<PageChannel>(std::move(source), *header_.format, PageChannel::kDefaultCachePages,
                                             std::move(codec));
    catalog_ = Catalog::read(*channel_);
}

std::unique_ptr<Database> Database::open(const std::filesystem::path& path, const OpenOptions& options)
{
    // First recovers any interrupted write at this path, then opens the file read-only;
    // openUnchanged skips the recovery.
    recoverInterruptedWrite(path);
    return openUnchanged(path, options);
}

std::unique_ptr<Database> Database::openUnchanged(const std::filesystem::path& path, const OpenOptions& options)
{
    return std::unique_ptr<Database>(new Database(std::make_unique<FilePageSource>(path, OpenMode::ReadOnly), options));
}

std::unique_ptr<Database> Database::openBytes(std::vector<uint8_t> bytes, const OpenOptions& options)
{
    return std::unique_ptr<Database>(new Database(std::make_unique<MemoryPageSource>(std::move(bytes)), options));
}

std::unique_ptr<Database> Database::openSource(std::unique_ptr<PageSource> source, const OpenOptions& options)
{
    return std::unique_ptr<Database>(new Database(std::move(source), options));
}

Table Database::table(std::string_view name)
{
    const CatalogObject* object = catalog_.findTable(name);
    if (!object)
        throw Error(ErrorKind::NotFound, "no table named " + std::string(name));
    return table(*object);
}

Table Database::table(const CatalogObject& object)
{
    if (!object.isLocalTable())
        throw Error(ErrorKind::Unsupported, object.name + " is a linked table; its rows are in another database");
    PageNumber page = object.definitionPage();
    // The first lookup leaves an empty slot that is filled below; the shared_ptr lets each Table
    // keep its definition.
    auto& definition = definitions_[page];
    if (!definition) {
        TableDefinition read = readTableDefinition(*channel_, page);
        // Result types come from the table's properties, not from its definition page, so they are
        // filled in before the definition is cached.
        readCalculatedResultTypes(read, object);
        definition = std::make_shared<TableDefinition>(std::move(read));
    }
    return Table(*channel_, definition, object.name);
}

void Database::readCalculatedResultTypes(TableDefinition& definition, const CatalogObject& object)
{
    if (std::none_of(definition.columns.begin(), definition.columns.end(),
                     [](const ColumnDefinition& c) { return c.isCalculated(); }))
        return;
    const ObjectProperties objectProperties = properties(object);
    for (ColumnDefinition& column : definition.columns) {
        if (!column.isCalculated())
            continue;
        const Value resultType = objectProperties.column(column.name).value("ResultType");
        const std::string text = resultType.isNull() ? std::string() : resultType.toText();
        // Accepts only up to three plain decimal digits, so stoi neither throws nor overflows; an
        // unknown code leaves resultTypeCode as it was. Example: "10" is used only if code 10 is a
        // known column type.
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() < 4 &&
            isKnownColumnType(uint8_t(std::stoi(text))))
            column.resultTypeCode = uint8_t(std::stoi(text));
    }
}

void Database::reloadCatalog()
{
    // Cached definitions are keyed by page and may no longer match the new catalog, so they are
    // dropped.
    definitions_.clear();
    catalog_ = Catalog::read(*channel_);
}

std::vector<std::string> Database::userTableNames() const
{
    std::vector<std::string> names;
    for (const auto& object : catalog_.objects())
        if (object.kind == ObjectKind::UserTable)
            names.push_back(object.name);
    return names;
}

ObjectProperties Database::properties(const CatalogObject& object) const
{
    return parseProperties(catalog_.propertyBlob(object));
}

namespace {

void readAll(Database& db)
{
    for (const auto& object : db.catalog().objects()) {
        // The result is discarded; the call is made for the parse alone.
        db.properties(object);
        if (!object.isLocalTable())
            continue;
        Table table = db.table(object);
        for (RowId id : table.rowIds()) {
            Row row = table.row(id);
            for (size_t column = 0; column < table.columns().size(); ++column)
                row.value(column).toText();
        }
    }
}

}  // namespace

void readEverything(const std::filesystem::path& path)
{
    auto db = Database::open(path);
    readAll(*db);
}

void readEverything(std::vector<uint8_t> bytes)
{
    auto db = Database::openBytes(std::move(bytes));
    readAll(*db);
}

}  // namespace morvik::jet
