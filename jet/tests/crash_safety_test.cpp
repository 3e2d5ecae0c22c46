// Each write is all or nothing. An operation is stopped at every step of its
// commit (journal write and sync, each page write, the file's sync, the
// journal's removal), once by an error thrown there (a full disk) and once
// by ending the process there; afterwards the file passes the structure
// check and shows the old rows or the new ones, never a mix.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "needs_fixtures.h"
#include "write_support.h"

namespace morvik::jet {
namespace {

using testing::kEveryTypeTable;

struct Operation {
    const char* name;
    std::function<void(DatabaseEditor&, const std::vector<RowId>&)> run;
};

std::vector<Operation> operations()
{
    return {
        {"insert with a chained memo",
         [](DatabaseEditor& e, const auto&) {
             e.insert(kEveryTypeTable, {{"Name", std::string("new")}, {"Notes", std::string(9000, 'n')}});
         }},
        {"update that moves the row and replaces its long values",
         [](DatabaseEditor& e, const auto& ids) {
             e.update(kEveryTypeTable, ids[0], {{"Notes", std::string(60, 'm')}, {"Blob", Bytes(5000, 7)},
                                                {"Raw", Bytes(16, 1)}});
         }},
        {"delete with long values",
         [](DatabaseEditor& e, const auto& ids) { e.remove(kEveryTypeTable, ids[1]); }},
    };
}

// A table whose first page is full, with long values in all forms.
std::filesystem::path baseDatabase(std::vector<RowId>& ids)
{
    auto file = testing::everyTypeDatabase("crash_base.mdb");
    auto editor = DatabaseEditor::open(file);
    for (int i = 0; i < 30; ++i)
        ids.push_back(editor->insert(kEveryTypeTable, {{"Name", std::string(20, char('a' + i % 26))},
                                                        {"Blob", Bytes(64, uint8_t(i))},
                                                        {"Notes", std::string(i < 2 ? 3000 : 10, 'x')}}));
    return file;
}

std::filesystem::path copyOf(const std::filesystem::path& file, const std::string& name)
{
    auto target = file.parent_path() / name;
    std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

std::vector<std::vector<Value>> rowValues(const std::filesystem::path& file)
{
    std::vector<std::vector<Value>> values;
    for (auto& row : testing::readRows(file, kEveryTypeTable))
        values.push_back(row.values);
    return values;
}

size_t countSteps(const std::filesystem::path& base, const Operation& operation, const std::vector<RowId>& ids)
{
    auto file = copyOf(base, "count.mdb");
    size_t steps = 0;
    auto editor = DatabaseEditor::open(file, [&](WriteStep, size_t) { ++steps; });
    operation.run(*editor, ids);
    return steps;
}

TEST(CrashSafetyTest, EveryStopPointLeavesTheOldOrTheNewState)
{
    MORVIK_NEEDS_FIXTURES();
    std::vector<RowId> ids;
    auto base = baseDatabase(ids);
    const auto oldRows = rowValues(base);
    const auto oldBytes = testing::fileBytes(base);
    size_t stopPoints = 0;
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        auto done = copyOf(base, "done.mdb");
        operation.run(*DatabaseEditor::open(done), ids);
        const auto newRows = rowValues(done);
        ASSERT_NE(newRows, oldRows);
        const size_t steps = countSteps(base, operation, ids);
        ASSERT_GE(steps, 5u);
        for (size_t stop = 0; stop < steps; ++stop) {
            SCOPED_TRACE("stop at step " + std::to_string(stop));
            // A write that fails there (the disk is full): refused, the file as it was.
            auto failed = copyOf(base, "failed.mdb");
            {
                size_t step = 0;
                auto editor = DatabaseEditor::open(failed, [&](WriteStep, size_t) {
                    if (step++ == stop) {
                        errno = ENOSPC;
                        throw Error(ErrorKind::Io, "No space left on device");
                    }
                });
                try {
                    operation.run(*editor, ids);
                    ADD_FAILURE() << "the stopped write reported success";
                } catch (const Error& error) {
                    EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos);
                    EXPECT_NE(std::string(error.what()).find("the file is as it was"), std::string::npos);
                }
                EXPECT_EQ(rowValues(failed), oldRows);  // also while the writer stays open
            }
            EXPECT_FALSE(std::filesystem::exists(journalPath(failed)));
            EXPECT_EQ(testing::fileBytes(failed), oldBytes);
            ++stopPoints;

            // The process ends there (killed, or the machine stops).
            auto killed = copyOf(base, "killed.mdb");
            pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                size_t step = 0;
                try {
                    auto editor = DatabaseEditor::open(killed, [&](WriteStep, size_t) {
                        if (step++ == stop)
                            ::_exit(0);
                    });
                    operation.run(*editor, ids);
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop where asked";
            EXPECT_NO_THROW(testing::checkFile(killed));  // opening rolls the journal back
            EXPECT_FALSE(std::filesystem::exists(journalPath(killed)));
            auto rows = rowValues(killed);
            EXPECT_TRUE(rows == oldRows || rows == newRows);
            ++stopPoints;
        }
    }
    std::cout << "[ stop points tried: " << stopPoints << " ]\n";
    EXPECT_GE(stopPoints, 30u);
}

// A journal cut short was written before the file changed: it is dropped.
// A complete one is played back, whoever opens the file next.
TEST(CrashSafetyTest, JournalsFoundOnOpenAreRolledBackOrDropped)
{
    MORVIK_NEEDS_FIXTURES();
    std::vector<RowId> ids;
    auto base = baseDatabase(ids);
    const auto oldBytes = testing::fileBytes(base);

    auto killed = copyOf(base, "killed.mdb");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto editor = DatabaseEditor::open(killed, [](WriteStep step, size_t) {
            if (step == WriteStep::JournalRemove)
                ::_exit(0);
        });
        editor->remove(kEveryTypeTable, ids[0]);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(journalPath(killed)));
    auto journal = testing::fileBytes(journalPath(killed));
    EXPECT_NE(testing::fileBytes(killed), oldBytes);  // the change reached the file, the journal is still there

    auto torn = copyOf(base, "torn.mdb");
    {
        std::ofstream out(journalPath(torn), std::ios::binary);
        out.write(reinterpret_cast<const char*>(journal.data()), std::streamsize(journal.size() / 2));
    }
    Database::open(killed);  // a reader restores it
    EXPECT_EQ(testing::fileBytes(killed), oldBytes);
    EXPECT_FALSE(std::filesystem::exists(journalPath(killed)));
    DatabaseEditor::open(torn);
    EXPECT_EQ(testing::fileBytes(torn), oldBytes);
    EXPECT_FALSE(std::filesystem::exists(journalPath(torn)));
}

}  // namespace
}  // namespace morvik::jet
