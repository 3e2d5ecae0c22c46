/*
 * Tests the store that remembers opened databases and the helpers that turn connection strings
 * into remembered entries and back. Each value in the store lives under "Database/<key>" and holds
 * whole entries joined by CRLF. withEntryAdded is tested as a pure function, and rememberDatabase,
 * storedDatabases and rememberedEntries are tested against a real settings file. Every test that
 * touches the store first makes a ScratchSettings, which redirects the per-user store to a
 * temporary folder, so it must exist before any store call.
 */
#include "dbconn/database_entry.h"
#include "dbconn/remembered_databases.h"
#include "scratch_settings.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace morvik;

namespace {

// The separator between entries inside one stored value.
const QString crlf = QStringLiteral("\r\n");

// An entry counts as present only if it equals a whole CRLF-separated piece, compared
// case-sensitively; a substring match is not enough.
TEST(RememberedDatabases, AnEntryIsAddedOnceAsAWholeEntryInItsCase)
{
    struct Case {
        const char* what;
        QString stored;
        QString entry;
        QString expected;
    };
    // For example, "SQLEXPRESS$sales2" contains "SQLEXPRESS$sales" but is not equal to it, so the
    // shorter entry is appended after a CRLF. Likewise "a\r\nb" appears across the pieces "x$a"
    // and "b$y" but matches neither of them.
    const Case cases[] = {
        {"first entry, without a leading separator", "", "SQLEXPRESS$sales", "SQLEXPRESS$sales"},
        {"the same entry again", "SQLEXPRESS$sales", "SQLEXPRESS$sales", "SQLEXPRESS$sales"},
        {"equal to a middle entry", "a" + crlf + "b" + crlf + "c", "b", "a" + crlf + "b" + crlf + "c"},
        {"inside a stored entry", "SQLEXPRESS$sales2", "SQLEXPRESS$sales",
         "SQLEXPRESS$sales2" + crlf + "SQLEXPRESS$sales"},
        {"spanning two stored entries", "x$a" + crlf + "b$y", "a" + crlf + "b",
         "x$a" + crlf + "b$y" + crlf + "a" + crlf + "b"},
        {"differs in case only", "/data/Sales.mdb", "/data/sales.mdb", "/data/Sales.mdb" + crlf + "/data/sales.mdb"},
        {"empty entry, nothing stored", "", "", ""},
        {"empty entry is never appended", "a", "", "a"},
    };
    // Each case is labelled with its description, so a failure names the case that broke.
    for (const Case& c : cases)
        EXPECT_EQ(withEntryAdded(c.stored, c.entry), c.expected) << c.what;
}

// The repeated write of the same path must leave it once, in its first position, rather than
// moving it to the end.
TEST(RememberedDatabases, EntriesSurviveTheFileWithTheirSeparatorsUnderTheirKeys)
{
    ScratchSettings settings;
    // A path with non-ASCII characters and a space checks that the file keeps the text unchanged.
    const QString chinese = QStringLiteral("/home/用户/数据 库.mdb");
    rememberDatabase(QStringLiteral("Access"), chinese);
    rememberDatabase(QStringLiteral("Access"), QStringLiteral("/tmp/b.mdb"));
    rememberDatabase(QStringLiteral("Access"), chinese);
    rememberDatabase(QStringLiteral("MsSql"), QStringLiteral("SQLEXPRESS$sales"));

    // Read from a copy: the store's own cache cannot answer for it, the file must.
    QTemporaryDir copyDir;
    const QString copy = copyDir.filePath(QStringLiteral("copy.conf"));
    ASSERT_TRUE(QFile::copy(settings.file(), copy));
    QSettings fromDisk(copy, QSettings::IniFormat);
    // The Access value keeps its first-seen order and holds the repeated path only once.
    EXPECT_EQ(fromDisk.value(QStringLiteral("Database/Access")).toString(), chinese + crlf + "/tmp/b.mdb");
    EXPECT_EQ(fromDisk.value(QStringLiteral("Database/MsSql")).toString(), "SQLEXPRESS$sales");
    // Only the "Database" section may appear in the file.
    EXPECT_EQ(fromDisk.childGroups(), QStringList({"Database"}));

    EXPECT_EQ(storedDatabases(QStringLiteral("Access")), chinese + crlf + "/tmp/b.mdb");
    // A key that was never written reads as an empty string.
    EXPECT_EQ(storedDatabases(QStringLiteral("nothing")), "");
}

TEST(RememberedDatabases, ReadersSkipEmptyPieces)
{
    ScratchSettings settings;
    // Writes a value directly, bypassing rememberDatabase, with a leading separator, a doubled one
    // and a trailing one.
    settings.put(QStringLiteral("MsSql"), crlf + "$master" + crlf + crlf + "SQLEXPRESS$a" + crlf);
    // Empty pieces are dropped and the order is kept; "$master", an entry whose instance part is
    // empty, is not an empty piece and stays.
    EXPECT_EQ(rememberedEntries(QStringLiteral("MsSql")), QStringList({"$master", "SQLEXPRESS$a"}));
    // A missing key yields an empty list.
    EXPECT_EQ(rememberedEntries(QStringLiteral("Access")), QStringList());
}

TEST(RememberedDatabases, AnUnwritableStoreIsAFailure)
{
    ScratchSettings settings;
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(settings.file()));
    // The failed write must surface as std::runtime_error rather than being lost silently.
    EXPECT_THROW(rememberDatabase(QStringLiteral("Access"), QStringLiteral("/tmp/a.mdb")), std::runtime_error);
}

// Each case checks the key and the entry that a connection string maps to. Strings built by the
// helpers must give back the exact entry, even when a path contains ';' or '='.
TEST(DatabaseEntry, ConnectionStringsAndTheEntriesThatNameThem)
{
    struct Case {
        QString connectionString;
        QString key;
        QString entry;
    };
    // The prefix ends with "(local)\", so the instance name follows the backslash directly and an
    // empty instance leaves nothing after it.
    const QString sql = QStringLiteral("Provider=SQLOLEDB;Integrated Security=SSPI;Data Source=(local)\\");
    const QString jet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
    // "data source" in lower case is still read as Access. A provider written in lower case is not
    // recognised, so the whole string becomes an MsSql entry.
    const Case cases[] = {
        {accessConnectionString("/data/a;b=c.mdb"), "Access", "/data/a;b=c.mdb"},
        {accessConnectionString("C:\\db\\x.mdb"), "Access", "C:\\db\\x.mdb"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;data source=/x.mdb", "Access", "/x.mdb"},
        {"provider=microsoft.jet.oledb.4.0;Data Source=/x.mdb", "MsSql",
         "provider=microsoft.jet.oledb.4.0;Data Source=/x.mdb"},
        {sqlServerConnectionString("SQLEXPRESS$sales"), "MsSql", "SQLEXPRESS$sales"},
        {sqlServerConnectionString("$master"), "MsSql", "$master"},
        {sqlServerConnectionString("a$b$c"), "MsSql", "a$b$c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rememberedKey(c.connectionString), c.key) << c.connectionString.toStdString();
        EXPECT_EQ(entryOfConnectionString(c.connectionString), c.entry) << c.connectionString.toStdString();
    }
    EXPECT_EQ(accessConnectionString("/d/x.mdb"), jet + "/d/x.mdb");
    EXPECT_EQ(sqlServerConnectionString("$master"), sql + ";Initial Catalog=master");
    // Each '$'-separated piece after the instance becomes its own Initial Catalog clause.
    EXPECT_EQ(sqlServerConnectionString("i$a$b"), sql + "i;Initial Catalog=a;Initial Catalog=b");
    // An empty instance lists on the local default instance, with master as the catalog.
    EXPECT_EQ(instanceListingConnectionString(""), sql + ";Initial Catalog=master");
    EXPECT_EQ(instanceListingConnectionString("SQLEXPRESS"), sql + "SQLEXPRESS;Initial Catalog=master");
}

}  // namespace
