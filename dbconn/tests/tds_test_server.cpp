/*
 * Runs the Python TDS test server as a child process, one per TdsTestServer, in a fresh temporary
 * folder named by process id and a counter. The constructor waits for the child to print its TCP
 * and UDP ports on standard output, and points FreeTDS and the provider at them through
 * FREETDSCONF and MORVIK_SQL_BROWSER. Tests then connect through connectionString and count what
 * the server received by reading its log. The destructor kills the child and removes the folder.
 */
#include "tds_test_server.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace morvik::testing {

namespace {
// Gives each server in the same process its own folder.
std::atomic<int> serial{0};
}

TdsTestServer::TdsTestServer()
{
    folder_ = std::filesystem::temp_directory_path() /
              ("morvik-tds-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    // Clears a folder left behind by an earlier process with the same id.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    database_ = folder_ / "sales.db";
    log_ = folder_ / "server.log";
    // FreeTDS reads no system configuration in the tests.
    const auto conf = folder_ / "freetds.conf";
    std::ofstream(conf) << "[global]\n";
    ::setenv("FREETDSCONF", conf.c_str(), 1);

    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    const std::string databaseArg = std::string(kDatabase) + "=" + database_.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execlp("python3", "python3", MORVIK_TDS_TEST_SERVER, "--database", databaseArg.c_str(), "--seed",
                 MORVIK_TDS_TEST_FIXTURE, "--instance", kInstance, "--log", log_.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // Reads until the first newline, end of file, or 20 seconds with no data.
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buffer[256];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, size_t(n));
    }
    ::close(out[0]);
    std::istringstream words(line);
    std::string tag;
    unsigned tcp = 0, udp = 0;
    // The first line is expected as "PORTS <tcp> <udp>".
    words >> tag >> tcp >> udp;
    if (tag != "PORTS") {
        // The destructor does not run when the constructor throws, so the child is killed here.
        kill();
        throw std::runtime_error("the TDS test server did not start: " + line);
    }
    tcpPort_ = std::uint16_t(tcp);
    udpPort_ = std::uint16_t(udp);
    ::setenv("MORVIK_SQL_BROWSER", ("127.0.0.1:" + std::to_string(udp)).c_str(), 1);
}

TdsTestServer::~TdsTestServer()
{
    kill();
    // MORVIK_TDS_TEST_KEEP keeps the database and the server's log for a look afterwards.
    std::error_code ignored;
    if (!std::getenv("MORVIK_TDS_TEST_KEEP"))
        std::filesystem::remove_all(folder_, ignored);
}

void TdsTestServer::kill()
{
    // Makes kill safe to call twice, as the destructor does after a test has killed the server.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

QString TdsTestServer::connectionString(const QString& database, const QString& password) const
{
    return QStringLiteral("Provider=SQLOLEDB;Data Source=(local)\\%1;Initial Catalog=%2;User ID=morvik;Password=%3")
        .arg(QString::fromLatin1(kInstance), database, password);
}

int TdsTestServer::statementsContaining(const std::string& text) const
{
    std::ifstream in(log_);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SQL ", 0) == 0 && line.find(text) != std::string::npos)
            ++count;
    return count;
}

}  // namespace morvik::testing
