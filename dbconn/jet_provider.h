#pragma once

#include "provider.h"

#include <filesystem>
#include <memory>

namespace morvik {

namespace jet {
class Database;
}

// Access database files, served by the program's own Jet 4 engine.
class JetProvider : public Provider {
public:
    // Opens the file; throws DbError naming the reason when it is no database we read.
    explicit JetProvider(const std::filesystem::path& file);
    ~JetProvider() override;

    std::unique_ptr<RowSource> openSource(const QString& source, long& recordsAffected) override;
    std::unique_ptr<RowSource> schemaTables() override;
    std::unique_ptr<RowSource> schemaColumns(const QString& table) override;
    long execute(const QString& statement) override;

    jet::Database& database() { return *db_; }

private:
    std::unique_ptr<jet::Database> db_;
};

// True when the connection string's provider names the Jet OLE DB provider.
bool isJetProviderName(const QString& provider);

}  // namespace morvik
