/*
 * Tests the parser for connection text made of key=value pairs: looking up a value by key,
 * refusing text that is not a list of pairs, masking passwords, and deciding from the Mode key
 * whether only reading is asked for. Each test runs a table of inputs through
 * ConnectionString::parse and streams the input text with every check, so a failing case names
 * itself.
 */
#include "dbconn/connection_mode.h"
#include "dbconn/connection_string.h"
#include "dbconn/db_error.h"

#include <gtest/gtest.h>

using namespace morvik;

TEST(ConnectionString, FindsValuesByKeyWithoutRegardToCaseAndUnquotes)
{
    struct Case {
        const char* text;
        const char* key;
        std::optional<QString> value;
    };
    // Only the first '=' splits a pair, so "/tmp/x=y.mdb" stays whole. Spaces around keys and
    // values are dropped. A double-quoted value may hold ';', and in a single-quoted one a doubled
    // quote stands for one. When a key repeats, the last value wins: "A=1;A=2" gives "2". An
    // absent key gives nullopt. A backslash does not escape the ';' after it, so the value ends as
    // "(local)\".
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\db\\a.mdb", "data source", "C:\\db\\a.mdb"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/x=y.mdb", "Data Source", "/tmp/x=y.mdb"},
        {"provider = SQLOLEDB ; Initial Catalog = sales ;", "PROVIDER", "SQLOLEDB"},
        {"Provider=SQLOLEDB;Initial Catalog = sales ;", "Initial Catalog", "sales"},
        {"Data Source=\"/tmp/a;b.mdb\";Provider=X", "Data Source", "/tmp/a;b.mdb"},
        {"Password='it''s'", "password", "it's"},
        {"A=1;A=2", "a", "2"},
        {"Provider=X", "Data Source", std::nullopt},
        {"Provider=SQLOLEDB;Integrated Security=SSPI;Data Source=(local)\\;Initial Catalog=master", "Data Source",
         "(local)\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConnectionString::parse(c.text).value(c.key), c.value) << c.text;
}

TEST(ConnectionString, RefusesTextThatIsNoListOfPairs)
{
    // Refused: a key with no '=', a trailing piece with no '=', an empty key, a quote never
    // closed, and text after a closing quote.
    for (const char* text : {"Provider", "Provider=X;junk", "=value", "Data Source=\"/tmp/a.mdb", "A=\"b\" c"})
        EXPECT_THROW(ConnectionString::parse(text), DbError) << text;
}

TEST(ConnectionString, MasksPasswordsAndKeepsOtherStringsAsTyped)
{
    const QString plain = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/a.mdb";
    // Text with no password comes back exactly as typed, spacing and order included.
    EXPECT_EQ(ConnectionString::parse(plain).masked(), plain);
    const QString secret = "Provider=SQLOLEDB;User ID=sa;Password=hunter2;Initial Catalog=db";
    const QString masked = ConnectionString::parse(secret).masked();
    EXPECT_FALSE(masked.contains("hunter2"));
    EXPECT_TRUE(masked.contains("Password=****"));
    EXPECT_TRUE(masked.contains("User ID=sa"));
    // PWD counts as a password key too, and its quoted value is hidden whole, ';' included.
    EXPECT_FALSE(ConnectionString::parse("Provider=X;PWD='a;b'").masked().contains("a;b"));
}

TEST(ConnectionMode, OnlyAModeThatReadsWithoutWritingAsksForReadingOnly)
{
    struct Case {
        const char* text;
        bool readOnly;
    };
    // Mode names ignore case and spaces, and parts joined by '|' may come in any order. Read-only
    // holds only when Read is asked for without Write; numbers 1 and 17 count as read-only, 16
    // does not.
    const Case cases[] = {
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb", false},
        {"Data Source=a.mdb;Mode=Read", true},
        {"Mode = read ", true},
        {"Mode=Read|Share Deny None", true},
        {"Mode=Share Deny Write | Read", true},
        {"Mode=1", true},
        {"Mode=17", true},
        {"Mode=ReadWrite", false},
        {"Mode=Read|Write", false},
        {"Mode=Share Deny None", false},
        {"Mode=Share Exclusive", false},
        {"Mode=Write", false},
        {"Mode=16", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(asksForReadingOnly(ConnectionString::parse(c.text)), c.readOnly) << c.text;
    // A misspelt or unknown part, an empty value, an empty part between bars and the numbers 32
    // and -1 are refused rather than read as writable.
    for (const char* text : {"Mode=Reed", "Mode=Read|Nope", "Mode=", "Mode=Read||Write", "Mode=32", "Mode=-1"})
        EXPECT_THROW(asksForReadingOnly(ConnectionString::parse(text)), DbError) << text;
}
