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

// Access database files, served by the program's own Jet 4 engine.
class JetProvider : public Provider {
public:
    // Opens the file for writing (locking out other writers), or for reading
    // only when it is read-only or another program writes it; throws DbError
    // naming the reason when it is no database we read.
    explicit JetProvider(const std::filesystem::path& file);
    ~JetProvider() override;

    std::unique_ptr<RowSource> openSource(const QString& source, long& recordsAffected) override;
    std::unique_ptr<RowSource> schemaTables() override;
    std::unique_ptr<RowSource> schemaColumns(const QString& table) override;
    long execute(const QString& statement) override;

    jet::Database& database() { return *db_; }
    // Why the file is open for reading only; empty when it is open for writing.
    const std::string& readOnlyReason() const { return readOnlyReason_; }

private:
    std::unique_ptr<jet::DatabaseEditor> editor_;
    std::unique_ptr<jet::Database> reader_;
    jet::Database* db_ = nullptr;
    std::string readOnlyReason_;
};

// True when the connection string's provider names the Jet OLE DB provider.
bool isJetProviderName(const QString& provider);

}  // namespace morvik
