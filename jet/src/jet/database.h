// An open Jet 4 database: the entry point of the engine.
//
//   auto db = Database::open("data.mdb");
//   for (const auto& object : db->catalog().objects()) ...
//   Table table = db->table("Customers");
//   for (RowId id : table.rowIds()) { Row row = table.row(id); row.value("Name"); }
//
// Opening checks the header and reads the catalog; tables are read when asked
// for. Tables and rows refer to the database, which must outlive them.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "jet/catalog/catalog.h"
#include "jet/storage/header.h"
#include "jet/storage/page_channel.h"
#include "jet/catalog/properties.h"
#include "jet/table.h"

namespace morvik::jet {

// How a database is opened. The password (UTF-8) opens a file Access
// encrypted with one; it is only turned into the page key, never kept.
struct OpenOptions {
    std::string password;
};

class Database {
public:
    // Throws Error (kind says why) for files that are not Jet 4 databases,
    // are damaged, password protected or encrypted; an encrypted .accdb
    // without its password is PasswordRequired, with another WrongPassword.
    static std::unique_ptr<Database> open(const std::filesystem::path& path, const OpenOptions& options = {});
    // The same, but an interrupted write is left as it is, for readers that
    // must not change the file: another program has it open, or the caller
    // asked to read only. Its writer, or the next one, undoes it.
    static std::unique_ptr<Database> openUnchanged(const std::filesystem::path& path, const OpenOptions& options = {});
    // The same over bytes in memory (tests, fuzzing).
    static std::unique_ptr<Database> openBytes(std::vector<uint8_t> bytes, const OpenOptions& options = {});
    // Over any page source (the writer opens its file for writing this way).
    static std::unique_ptr<Database> openSource(std::unique_ptr<PageSource> source, const OpenOptions& options = {});

    const DatabaseHeader& header() const { return header_; }
    // The version the file is written in; readers and writers take page
    // size, layout positions and limits from it.
    const FileFormat& format() const { return *header_.format; }
    const Catalog& catalog() const { return catalog_; }
    PageChannel& channel() { return *channel_; }

    // Local user or system table by name (case-insensitive). NotFound when
    // there is none; Unsupported for a linked table.
    Table table(std::string_view name);
    Table table(const CatalogObject& object);
    // Names of the user tables, in catalog order.
    std::vector<std::string> userTableNames() const;
    ObjectProperties properties(const CatalogObject& object) const;
    // After a write: table definitions are read again when next asked for
    // (Tables handed out before keep the definition they had).
    void forgetTableDefinitions() { definitions_.clear(); }
    // After a change of the design (tables created or dropped, properties):
    // the catalog and the definitions are read again.
    void reloadCatalog();

private:
    Database(std::unique_ptr<PageSource> source, const OpenOptions& options);
    // The types of the results calculated columns store, from their properties.
    void readCalculatedResultTypes(TableDefinition& definition, const CatalogObject& object);

    DatabaseHeader header_;
    std::unique_ptr<PageChannel> channel_;
    Catalog catalog_;
    std::map<PageNumber, std::shared_ptr<const TableDefinition>> definitions_;
};

// Opens a database and reads everything in it: every table's definition,
// every row's every value and every object's properties. Returns normally or
// throws Error; used by the fuzzer and by damage tests.
void readEverything(const std::filesystem::path& path);
void readEverything(std::vector<uint8_t> bytes);

}  // namespace morvik::jet
