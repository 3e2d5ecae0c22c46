#pragma once

#include "provider.h"

#include <filesystem>
#include <memory>
#include <string>

namespace morvik {

namespace jet {
class Database;
class DatabaseEditor;
}

// How a connection asks to use an Access file (the connection string's Mode).
enum class JetAccess { readWrite, read };

// Access database files, served by the program's own Jet 4 engine.
class JetProvider : public Provider {
public:
    // Opens the file for writing (locking out other writers and announcing us
    // in Access's lock file), or for reading only when asked to, when it is
    // read-only or when another program has it open; throws DbError naming
    // the reason when it is no database we read. An encrypted file opens with
    // its password (DbPasswordError without it or with another one).
    explicit JetProvider(const std::filesystem::path& file, JetAccess access = JetAccess::readWrite,
                         const std::string& password = {});
    ~JetProvider() override;

    std::unique_ptr<RowSource> openSource(const QString& source, long& recordsAffected) override;
    std::unique_ptr<RowSource> schemaTables() override;
    std::unique_ptr<RowSource> schemaColumns(const QString& table) override;
    long execute(const QString& statement) override;
    std::optional<std::vector<DatabaseUser>> otherUsers() const override { return otherUsers_; }

    jet::Database& database() { return *db_; }
    // Why the file is open for reading only; empty when it is open for writing.
    const std::string& readOnlyReason() const { return readOnlyReason_; }

private:
    std::unique_ptr<jet::DatabaseEditor> editor_;
    std::unique_ptr<jet::Database> reader_;
    jet::Database* db_ = nullptr;
    std::string readOnlyReason_;
    std::optional<std::vector<DatabaseUser>> otherUsers_;
};

// True when the connection string's provider names the Jet OLE DB provider.
bool isJetProviderName(const QString& provider);

}  // namespace morvik
