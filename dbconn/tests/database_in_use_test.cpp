// Access files that another program has open, and our own mark on a file we
// write: the lock file beside it (name.ldb), with one 64-byte record per user
// (computer name, user name, 32 bytes each, zero-padded) and byte-range locks
// while they have it open. The lock files and the locks are the tests' own,
// held by a child process or by a second open of the file in this one.
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/database_in_use.h"
#include "dbconn/db_error.h"
#include "dbconn/recordset.h"
#include "jet/storage/lock_file_records.h"
#include "opendlg/tests/qt_printers.h"

#include "needs_fixtures.h"
#include "record_access_support.h"

#include <QStringList>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace morvik;
using morvik::testing::errorOf;
using morvik::testing::printedLines;
namespace fs = std::filesystem;

namespace morvik {
void PrintTo(const DatabaseUser& user, std::ostream* out)
{
    *out << user.computer.toStdString() << '/' << user.user.toStdString();
}
}  // namespace morvik

namespace {

// A folder of its own with a copy of delTestV2000.mdb: Table(a, b), two records.
class SharedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        MORVIK_NEEDS_FIXTURES();
        static int counter = 0;
        folder = fs::temp_directory_path() /
                 ("morvik-in-use-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(folder);
        fs::create_directories(folder);
        database = folder / "delTestV2000.mdb";
        freshCopy();
    }
    void TearDown() override
    {
        if (!folder.empty())
            fs::remove_all(folder);
    }

    void freshCopy()
    {
        fs::copy_file(jet::testing::fixture("delTestV2000.mdb"), database, fs::copy_options::overwrite_existing);
        fs::permissions(database, fs::perms::owner_read | fs::perms::owner_write);
    }

    QString connectionString() const
    {
        return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QString::fromStdString(database.string());
    }

    fs::path folder;
    fs::path database;
};

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A lock file record as Access writes it.
std::string record(const std::string& computer, const std::string& user)
{
    std::string bytes(64, '\0');
    bytes.replace(0, computer.size(), computer);
    bytes.replace(32, user.size(), user);
    return bytes;
}

void writeFile(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

std::string loginName()
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? entry->pw_name : "";
}

// The lines mdb-json prints for the table: one record each.
QStringList mdbJson(const fs::path& file)
{
    return printedLines("mdb-json '" + file.string() + "' Table");
}


// How another program holds a file.
enum class Hold {
    nothing,
    recordLockInAProcess,     // a byte-range lock, as Access takes them, by another process
    recordLockInThisProcess,  // the same by a second open of the file in this process
    flockInAProcess,          // a whole-file lock of the other kind
};

// Takes a lock on a file the way `hold` says and keeps it until destroyed.
class LockHolder {
public:
    LockHolder(const fs::path& file, Hold hold)
    {
        if (hold == Hold::nothing)
            return;
        if (hold == Hold::recordLockInThisProcess) {
            descriptor_ = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            struct flock range = accessRange(F_WRLCK);
            locked_ = descriptor_ >= 0 && ::fcntl(descriptor_, F_OFD_SETLK, &range) == 0;
            return;
        }
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int descriptor = ::open(file.c_str(), O_RDWR);
            struct flock range = accessRange(F_WRLCK);
            const bool ok = descriptor >= 0 && (hold == Hold::flockInAProcess ? ::flock(descriptor, LOCK_EX) == 0
                                                                              : ::fcntl(descriptor, F_SETLK, &range) == 0);
            char answer = ok ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1)
                ::_exit(1);
            ::read(release[0], &answer, 1);  // returns once the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = 'n';
        locked_ = child_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        release_ = release[1];
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return locked_; }
    void release()
    {
        if (descriptor_ >= 0)
            ::close(std::exchange(descriptor_, -1));
        if (release_ >= 0)
            ::close(std::exchange(release_, -1));
        if (child_ > 0)
            ::waitpid(std::exchange(child_, -1), nullptr, 0);
    }

    // One byte far beyond the records, where Jet keeps its user locks.
    static struct flock accessRange(short type)
    {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = 0x10000001;
        range.l_len = 1;
        return range;
    }

private:
    bool locked_ = false;
    int descriptor_ = -1;
    pid_t child_ = -1;
    int release_ = -1;
};

// Whether a lock on the file's bytes, as Access takes them, is refused.
bool lockRefused(const fs::path& file)
{
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    struct flock range = LockHolder::accessRange(F_WRLCK);
    const bool refused = descriptor >= 0 && ::fcntl(descriptor, F_OFD_SETLK, &range) != 0;
    if (descriptor >= 0)
        ::close(descriptor);
    return refused;
}

// Adds a record "c" through a table result set of the connection.
void addRecord(Connection& cn)
{
    Recordset rs;
    rs.setCursorLocation(adUseClient);
    rs.Open("Table", cn, adOpenKeyset, adLockOptimistic);
    rs.AddNew();
    rs.field("a").setValue(QString("c"));
    rs.Update();
}

const QStringList kRecords = {R"({"a":"z","b":"y"})", R"({"a":"v","b":"u"})"};

}  // namespace

TEST_F(SharedFile, AWriterNamesItselfInTheLockFileHoldsItAndRemovesItOnClose)
{
    const fs::path lock = folder / "delTestV2000.ldb";
    for (int round = 0; round < 2; ++round) {  // open, close, and open again
        SCOPED_TRACE(round);
        Connection cn;
        cn.Open(connectionString());
        EXPECT_FALSE(cn.otherUsers().has_value());
        EXPECT_EQ(inUseNotice(cn), std::nullopt);
        EXPECT_EQ(bytesOf(lock), record(hostName().substr(0, 32), loginName().substr(0, 32)));
        // Access, trying to lock its place in the lock file, finds the file in use.
        EXPECT_TRUE(lockRefused(lock));
        // So does a second connection of this program.
        Connection second;
        second.Open(connectionString());
        EXPECT_EQ(second.otherUsers(), std::vector<DatabaseUser>());
        EXPECT_EQ(inUseNotice(second), QString("此数据库正由其他程序使用（另一个程序），只能查看"));
        second.Close();
        EXPECT_TRUE(fs::exists(lock)) << "the reader removed the writer's lock file";

        addRecord(cn);
        cn.Close();
        EXPECT_FALSE(fs::exists(lock));
        EXPECT_EQ(mdbJson(database).size(), kRecords.size() + round + 1);
    }
}

TEST_F(SharedFile, AFileAnotherProgramHasOpenOnlyReadsSaysWhoAndIsLeftAsItIs)
{
    const std::string self = record(hostName(), loginName());
    const std::string gbkName = "\xB2\xC6\xCE\xF1\xCA\xD2";  // 财务室 in the Chinese ANSI code page
    struct Case {
        const char* what;
        std::optional<std::string> lockFile;  // its bytes; none when there is none
        Hold hold;
        bool onTheDatabase;  // the lock is on the database itself, not on the lock file
        std::vector<DatabaseUser> users;
        QString notice;
        bool writableOnceReleased;
    };
    const Case cases[] = {
        {"Access on another computer", record("PC-ANNA", "Admin"), Hold::recordLockInAProcess, false,
         {{"PC-ANNA", "Admin"}}, "此数据库正由其他程序使用（计算机 PC-ANNA，用户 Admin），只能查看", false},
        {"names in the Chinese code page", record(gbkName, "Admin") + record("PC-BOB", "Bob"),
         Hold::recordLockInAProcess, false, {{"财务室", "Admin"}, {"PC-BOB", "Bob"}},
         "此数据库正由其他程序使用（计算机 财务室，用户 Admin；计算机 PC-BOB，用户 Bob），只能查看", false},
        {"another open in this process naming us", self, Hold::recordLockInThisProcess, false, {},
         "此数据库正由其他程序使用（另一个程序），只能查看", true},
        {"a process holding an empty lock file", std::string(), Hold::flockInAProcess, false, {},
         "此数据库正由其他程序使用（另一个程序），只能查看", true},
        {"a lock file nobody holds naming another computer", record("PC-BOB", "Admin") + std::string(64, '\0'),
         Hold::nothing, false, {{"PC-BOB", "Admin"}}, "此数据库正由其他程序使用（计算机 PC-BOB，用户 Admin），只能查看",
         false},
        {"a lock file nobody holds naming us and another user here", self + record(hostName(), "someone"),
         Hold::nothing, false, {{QString::fromStdString(hostName()), "someone"}}, QString(), false},
        {"no lock file and a process locking the database", std::nullopt, Hold::recordLockInAProcess, true, {},
         "此数据库正由其他程序使用（另一个程序），只能查看", true},
    };
    const fs::path lock = folder / "delTestV2000.ldb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCopy();
        const std::string before = bytesOf(database);
        fs::remove(lock);
        if (c.lockFile)
            writeFile(lock, *c.lockFile);
        LockHolder holder(c.onTheDatabase ? database : lock, c.hold);
        ASSERT_EQ(holder.locked(), c.hold != Hold::nothing);

        Connection cn;
        cn.Open(connectionString());
        EXPECT_EQ(cn.otherUsers(), c.users);
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(inUseNotice(cn), c.notice);
        }
        // Reading works; every write is refused and says why.
        Recordset rs;
        rs.setCursorLocation(adUseClient);
        rs.Open("Table", cn, adOpenKeyset, adLockOptimistic);
        EXPECT_EQ(rs.RecordCount(), 2);
        EXPECT_THROW(rs.field("b").setValue(QString("x")), DbError);
        EXPECT_THROW(rs.AddNew(), DbError);
        EXPECT_THROW(rs.Delete(), DbError);
        const QString error = errorOf([&] { cn.Execute("DELETE FROM [Table]"); });
        EXPECT_TRUE(error.contains("in use")) << error.toStdString();
        rs.Close();
        cn.Close();
        EXPECT_EQ(bytesOf(database), before);
        // The other program's lock file stays as it was.
        EXPECT_EQ(fs::exists(lock), c.lockFile.has_value());
        if (c.lockFile) {
            EXPECT_EQ(bytesOf(lock), *c.lockFile);
        }

        // Once the other program lets go, a lock file that names only us, or
        // nobody, no longer keeps us out; one that names others still does.
        holder.release();
        Connection again;
        again.Open(connectionString());
        EXPECT_EQ(!again.otherUsers().has_value(), c.writableOnceReleased);
        if (c.writableOnceReleased) {
            addRecord(again);
            again.Close();
            EXPECT_FALSE(fs::exists(lock));
            EXPECT_EQ(mdbJson(database), kRecords + QStringList{R"({"a":"c"})"});
        }
    }
}

TEST_F(SharedFile, ALockFileLeftByAnEarlierRunOfOursIsTakenOver)
{
    const fs::path lock = folder / "delTestV2000.ldb";
    const std::string ours = record(hostName(), loginName());
    writeFile(lock, ours + std::string(64, '\0') + ours);
    Connection cn;
    cn.Open(connectionString());
    EXPECT_FALSE(cn.otherUsers().has_value());
    EXPECT_EQ(bytesOf(lock), ours);
    addRecord(cn);
    cn.Close();
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(mdbJson(database), kRecords + QStringList{R"({"a":"c"})"});
}

TEST(LockFilePath, TheLockFileIsNamedAfterTheDatabaseAsAccessNamesIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/data/orders.mdb", "/data/orders.ldb"},       {"/data/Orders.MDB", "/data/Orders.ldb"},
        {"/data/orders.accdb", "/data/orders.laccdb"},  {"/data/orders.ACCDB", "/data/orders.laccdb"},
        {"/data/orders.2024.mdb", "/data/orders.2024.ldb"}, {"/data/orders", "/data/orders.ldb"},
    };
    for (const auto& [database, lockFile] : cases)
        EXPECT_EQ(jet::lockFilePath(database), fs::path(lockFile)) << database;
}
