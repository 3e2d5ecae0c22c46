// Starts the TDS test server (tds_test_server/tds_test_server.py) on loopback
// for one test: a fresh SQLite database made from the fixture script, a free
// TCP port for the server and a free UDP port for its SQL Server Browser, which
// the provider is pointed at through MORVIK_SQL_BROWSER.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <string>

namespace morvik::testing {

class TdsTestServer {
public:
    static constexpr const char* kInstance = "MORVIKTEST";
    static constexpr const char* kDatabase = "sales";

    TdsTestServer();
    ~TdsTestServer();
    TdsTestServer(const TdsTestServer&) = delete;
    TdsTestServer& operator=(const TdsTestServer&) = delete;

    // "Provider=SQLOLEDB;Data Source=(local)\MORVIKTEST;Initial Catalog=...;User ID=...;Password=..."
    QString connectionString(const QString& database = kDatabase, const QString& password = "secret") const;
    std::uint16_t tcpPort() const { return tcpPort_; }
    // Ends the server at once, as a network that goes away mid-session.
    void kill();
    // How many statements the server received that contain the text.
    int statementsContaining(const std::string& text) const;
    const std::filesystem::path& databaseFile() const { return database_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path database_;
    std::filesystem::path log_;
    int pid_ = -1;
    std::uint16_t tcpPort_ = 0;
    std::uint16_t udpPort_ = 0;
};

}  // namespace morvik::testing
