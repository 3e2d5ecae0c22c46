/*
 * Turns a SQL Server Data Source string into a host, an instance and a port. For a named instance
 * it finds the port by asking the SQL Server Browser over UDP. parseDataSource only parses text
 * and never touches the network. resolvePort takes its result and returns at once when a port was
 * given or the instance is the default; otherwise it sends one request through askBrowser to the
 * endpoint browserEndpoint picks, and reads the port from the reply with portFromBrowserAnswer.
 * Every failure, from an unknown host to an instance without TCP, ends as a DbError.
 */
#include "sqlserver_address.h"

#include "db_error.h"

#include <QByteArray>
#include <QStringList>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace morvik {

namespace {

constexpr std::uint16_t kDefaultInstancePort = 1433;
constexpr std::uint16_t kBrowserPort = 1434;
// Two attempts of 1500 ms each limit the wait for a Browser answer to about three seconds.
constexpr int kBrowserWaitMs = 1500;
constexpr int kBrowserAttempts = 2;

// An empty host counts as local, so a data source such as ",1500" names this machine; case and
// surrounding blanks are ignored.
bool isLocalName(const QString& host)
{
    const QString h = host.trimmed().toLower();
    return h.isEmpty() || h == "(local)" || h == "." || h == "localhost";
}

// Closes the socket on every way out.
struct SocketGuard {
    int fd;
    ~SocketGuard()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// A UDP exchange with the Browser: one request, one answer, or an empty
// answer after the attempts have run out.
QByteArray askBrowser(const QString& host, std::uint16_t port, const QByteArray& request)
{
    // Only the first address that getaddrinfo returns is tried; AF_UNSPEC lets it be IPv4 or IPv6.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || !found)
        throw DbError(("the SQL Server host " + host + " is not known").toStdString());
    const int fd = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (fd < 0) {
        freeaddrinfo(found);
        throw DbError(std::string("cannot ask the SQL Server Browser: ") + std::strerror(errno));
    }
    SocketGuard guard{fd};
    // The target is copied out before freeaddrinfo, so that every attempt's sendto can still use
    // it.
    const sockaddr_storage target = [&] {
        sockaddr_storage s{};
        std::memcpy(&s, found->ai_addr, found->ai_addrlen);
        return s;
    }();
    const socklen_t targetLength = found->ai_addrlen;
    freeaddrinfo(found);
    // A failed send ends the attempts at once. A poll timeout or an empty read leads to one more
    // send, and after the last attempt the empty result tells the caller that nobody replied.
    for (int attempt = 0; attempt < kBrowserAttempts; ++attempt) {
        if (::sendto(fd, request.constData(), size_t(request.size()), 0, reinterpret_cast<const sockaddr*>(&target),
                     targetLength) < 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kBrowserWaitMs) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            return QByteArray(buffer, int(n));
    }
    return {};
}

// The host is the text before the last colon and the port the number after it, so "browser:1500"
// gives host "browser" and port 1500. ":1500", a missing port, or a port outside 1..65535 is
// refused.
std::pair<QString, std::uint16_t> browserEndpoint(const QString& serverHost)
{
    const QByteArray configured = qgetenv("MORVIK_SQL_BROWSER");
    if (configured.isEmpty())
        return {serverHost, kBrowserPort};
    const QString text = QString::fromUtf8(configured);
    const int colon = text.lastIndexOf(':');
    bool ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535)
        throw DbError("MORVIK_SQL_BROWSER must be host:port");
    return {text.left(colon), std::uint16_t(port)};
}

}  // namespace

SqlServerAddress parseDataSource(const QString& dataSource)
{
    SqlServerAddress address;
    QString text = dataSource.trimmed();
    const int comma = text.lastIndexOf(',');
    if (comma >= 0) {
        bool ok = false;
        const uint port = text.mid(comma + 1).trimmed().toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            throw DbError(("the data source " + dataSource + " names no valid port").toStdString());
        address.port = std::uint16_t(port);
        text = text.left(comma).trimmed();
    }
    const int slash = text.indexOf('\\');
    const QString host = slash < 0 ? text : text.left(slash).trimmed();
    address.instance = slash < 0 ? QString() : text.mid(slash + 1).trimmed();
    if (address.instance.compare("MSSQLSERVER", Qt::CaseInsensitive) == 0)
        address.instance.clear();  // the default instance's own name
    address.local = isLocalName(host);
    address.host = address.local ? QStringLiteral("127.0.0.1") : host;
    return address;
}

// For "ServerName;H;InstanceName;SQLEXPRESS;tcp;49172;;" and the instance "sqlexpress", the result
// is 49172; an answer with no matching instance gives 0.
std::uint16_t portFromBrowserAnswer(const QString& answer, const QString& instance)
{
    // "ServerName;H;InstanceName;I;IsClustered;No;Version;V;tcp;1433;;", one such
    // list per instance; pairs of key and value.
    for (const QString& record : answer.split(";;", Qt::SkipEmptyParts)) {
        const QStringList parts = record.split(';');
        QString name;
        uint port = 0;
        // Keys sit at even positions with their values after them, and an odd last part is
        // dropped. A record whose tcp value is missing or not a number keeps port 0 and is passed
        // over.
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].compare("InstanceName", Qt::CaseInsensitive) == 0)
                name = parts[i + 1];
            else if (parts[i].compare("tcp", Qt::CaseInsensitive) == 0)
                port = parts[i + 1].toUInt();
        }
        if (name.compare(instance, Qt::CaseInsensitive) == 0 && port > 0 && port <= 65535)
            return std::uint16_t(port);
    }
    return 0;
}

std::uint16_t resolvePort(const SqlServerAddress& address)
{
    if (address.port != 0)
        return address.port;
    if (address.instance.isEmpty())
        return kDefaultInstancePort;
    const auto [browserHost, browserPort] = browserEndpoint(address.host);
    // CLNT_UCAST_INST: one byte 4, then the instance name, NUL-terminated.
    QByteArray request(1, '\x04');
    // The instance name is sent in the local 8-bit encoding, and the reply is decoded in the same
    // one.
    request += address.instance.toLocal8Bit();
    request += '\0';
    const QByteArray reply = askBrowser(browserHost, browserPort, request);
    const std::string where = "SQL Server instance " + address.instance.toStdString() + " on " +
                              address.host.toStdString();
    // A reply shorter than its three-byte header, or with any other first byte, counts as no
    // answer; askBrowser's empty result also ends here.
    if (reply.size() < 3 || reply[0] != '\x05')
        throw DbError(where + " was not found: the SQL Server Browser service gave no answer");
    const std::uint16_t port = portFromBrowserAnswer(QString::fromLocal8Bit(reply.mid(3)), address.instance);
    if (port == 0)
        throw DbError(where + " does not accept TCP connections");
    return port;
}

}  // namespace morvik
