// Databases Access encrypted with a password: they open with it and with
// nothing else, read as mdbtools reads a copy in the clear, and stay
// encrypted with the same password through edits, an undone write and
// compaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command_output.h"
#include "fixtures.h"
#include "mdbtools_agreement.h"
#include "needs_fixtures.h"
#include "jet/compaction/compaction.h"
#include "jet/database.h"
#include "jet/error.h"
#include "jet/writing/database_editor.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::commandOutput;
using testing::copyFixture;

struct EncryptedFixture {
    const char* name;
    const char* password;
    const char* table;  // a user table with a Text column Field1
};

void PrintTo(const EncryptedFixture& fixture, std::ostream* out) { *out << fixture.name; }

class EncryptedFixtureTest : public ::testing::TestWithParam<EncryptedFixture> {
protected:
    void SetUp() override { MORVIK_NEEDS_FIXTURES(); }
    std::string path() const { return std::string("encrypted/") + GetParam().name; }
    OpenOptions rightPassword() const { return OpenOptions{GetParam().password}; }
};

ErrorKind refusal(const std::filesystem::path& file, const std::string& password)
{
    try {
        Database::open(file, OpenOptions{password});
    } catch (const Error& error) {
        return error.kind();
    }
    ADD_FAILURE() << file << " opened with password '" << password << "'";
    return ErrorKind::Unsupported;
}

// What jettool prints for a table, the password passed as users pass it.
std::string dump(const std::filesystem::path& file, const std::string& table, const std::string& password = "")
{
    int status = 0;
    std::string out = commandOutput("MORVIK_DB_PASSWORD='" + password + "' ASAN_OPTIONS=detect_leaks=0 " +
                                        JETTOOL_PATH + " dump '" + file.string() + "' '" + table + "' 2>&1",
                                    &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

TEST_P(EncryptedFixtureTest, OpensWithItsPasswordOnly)
{
    std::filesystem::path file = testing::fixture(path());
    std::string right = GetParam().password;
    EXPECT_EQ(refusal(file, ""), ErrorKind::PasswordRequired);
    for (const std::string& wrong : {std::string("wrong"), right + " ", right.substr(1), std::string("密码")})
        EXPECT_EQ(refusal(file, wrong), ErrorKind::WrongPassword) << wrong;
    auto db = Database::open(file, rightPassword());
    EXPECT_FALSE(db->table(GetParam().table).rowIds().empty());
}

// mdbtools cannot decrypt; it reads the copy in the clear, which must read
// as the encrypted file reads.
TEST_P(EncryptedFixtureTest, ReadsAsMdbtoolsReadsItsCopyInTheClear)
{
    std::filesystem::path file = copyFixture(path());
    std::filesystem::path clear = file.parent_path() / "clear" / "clear.accdb";
    std::filesystem::create_directory(clear.parent_path());
    compactDatabase(file, clear, {}, CompactionOptions{GetParam().password, true});
    testing::expectMdbtoolsAgrees(clear);
    auto encrypted = Database::open(file, rightPassword());
    for (const std::string& table : encrypted->userTableNames())
        EXPECT_EQ(dump(file, table, GetParam().password), dump(clear, table)) << table;
}

TEST_P(EncryptedFixtureTest, EditsStayEncryptedWithTheSamePassword)
{
    std::filesystem::path file = copyFixture(path());
    const std::string table = GetParam().table;
    {
        auto editor = DatabaseEditor::open(file, {}, rightPassword());
        RowId added = editor->insert(table, {{"Field1", std::string("新的一行")}});
        editor->update(table, added, {{"Field1", std::string("changed")}});
        editor->insert(table, {{"Field1", std::string("second")}});
    }
    std::string after = dump(file, table, GetParam().password);
    EXPECT_NE(after.find("\"changed\""), std::string::npos) << after;
    EXPECT_NE(after.find("\"second\""), std::string::npos) << after;
    EXPECT_EQ(after.find("新的一行"), std::string::npos) << after;

    // The file holds no page in the clear: each stored page differs from the page read.
    auto db = Database::open(file, rightPassword());
    std::vector<uint8_t> bytes = testing::fileBytes(file);
    PageChannel& channel = db->channel();
    for (PageNumber page = 1; page < channel.pageCount(); ++page) {
        auto plain = channel.readPage(page);
        ASSERT_FALSE(std::equal(plain->begin(), plain->end(), bytes.begin() + std::ptrdiff_t(page) * 4096))
            << "page " << page << " is stored in the clear";
    }
    EXPECT_EQ(refusal(file, ""), ErrorKind::PasswordRequired);
    EXPECT_EQ(refusal(file, "wrong"), ErrorKind::WrongPassword);

    // A compacted copy opens with the same password, and only with it.
    std::filesystem::path compacted = file.parent_path() / "compacted.accdb";
    compactDatabase(file, compacted, {}, CompactionOptions{GetParam().password, false});
    EXPECT_EQ(refusal(compacted, ""), ErrorKind::PasswordRequired);
    EXPECT_EQ(dump(compacted, table, GetParam().password), after);
    std::filesystem::path clear = file.parent_path() / "clear" / "clear.accdb";
    std::filesystem::create_directory(clear.parent_path());
    compactDatabase(compacted, clear, {}, CompactionOptions{GetParam().password, true});
    testing::expectMdbtoolsAgrees(clear);
    EXPECT_EQ(dump(clear, table), after);
}

// The journal keeps pages as stored: an undone write puts encrypted pages back.
TEST_P(EncryptedFixtureTest, AnUndoneWriteLeavesTheFileAsItWas)
{
    std::filesystem::path file = copyFixture(path());
    std::string before = dump(file, GetParam().table, GetParam().password);
    std::vector<uint8_t> bytes = testing::fileBytes(file);
    {
        auto editor = DatabaseEditor::open(
            file,
            [](WriteStep step, size_t) {
                if (step == WriteStep::FileSync)
                    throw Error(ErrorKind::Io, "the disk is gone");
            },
            rightPassword());
        EXPECT_THROW(editor->insert(GetParam().table, {{"Field1", std::string("lost")}}), Error);
    }
    EXPECT_EQ(testing::fileBytes(file), bytes);
    EXPECT_EQ(dump(file, GetParam().table, GetParam().password), before);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EncryptedFixtureTest,
                         ::testing::Values(EncryptedFixture{"db2007-enc.accdb", "Test123", "Table1"},
                                           EncryptedFixture{"db2013-enc.accdb", "1234", "Customers"}),
                         [](const auto& info) { return std::string(info.param.name).substr(0, 6); });

}  // namespace
}  // namespace morvik::jet
