// jettool's contract with its callers: results on standard output, errors on
// standard error with a non-zero exit status; and what it reads from every
// fixture is what the independent reader, mdbtools, reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "needs_fixtures.h"

namespace {

// Holds what one jettool run left behind: the exit status and the full text of each output stream.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each stream goes to its own temporary file named with the process id, so the two can be read
// separately after the run. The files are removed once they are read.
Outcome runTool(const std::string& arguments)
{
    auto dir = std::filesystem::temp_directory_path();
    auto out = dir / ("jettool_test_out_" + std::to_string(::getpid()));
    auto err = dir / ("jettool_test_err_" + std::to_string(::getpid()));
    std::string command = std::string(JETTOOL_PATH) + " " + arguments + " >" + out.string() + " 2>" + err.string();
    Outcome outcome;
    int raw = std::system(command.c_str());
    // A run that did not end normally, for example one killed by a signal, is reported as -1,
    // which matches no expected status.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = slurp(out);
    outcome.err = slurp(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
}

// Single quotes keep a path containing spaces as one shell argument.
std::string quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

TEST(JettoolTest, ListsObjectsWithRowCounts)
{
    MORVIK_NEEDS_FIXTURES();
    Outcome result = runTool("tables " + quoted(morvik::jet::testing::fixture("delTestV2000.mdb")));
    EXPECT_EQ(result.status, 0) << result.err;
    // Output is tab-separated lines of kind and name, with a count of 2 for this user table.
    EXPECT_NE(result.out.find("table\tTable\t2\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("system-table\tMSysObjects\t"), std::string::npos);
}

TEST(JettoolTest, DumpsRowsAsJson)
{
    MORVIK_NEEDS_FIXTURES();
    Outcome result = runTool("dump " + quoted(morvik::jet::testing::fixture("testV2000.mdb")) + " Table1");
    EXPECT_EQ(result.status, 0) << result.err;
    // Only the first line is compared. It shows each value's printed form, with the date as text
    // and H with four decimals.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              R"({"A":"abcdefg","B":"hijklmnop","C":2,"D":222,"E":333333333,"F":444.555,)"
              R"("G":"1974-09-21 00:00:00","H":"3.5000","I":true})");
}

TEST(JettoolTest, ErrorsGoToStandardError)
{
    MORVIK_NEEDS_FIXTURES();
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    // Status 1 is for a file or name that fails and 2 for a wrong command line. The jettool
    // executable itself serves as a file that is not a database.
    const Case cases[] = {
        {"tables " + quoted(JETTOOL_PATH), 1, "not an Access database"},
        {"dump " + quoted(morvik::jet::testing::fixture("testV2000.mdb")) + " NoSuchTable", 1, "no table named"},
        {"tables", 2, "usage"},
        {"frobnicate x", 2, "unknown command"},
    };
    for (const auto& c : cases) {
        Outcome result = runTool(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments;
        // Nothing may reach standard output when a run fails.
        EXPECT_TRUE(result.out.empty()) << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// Tables, columns, every value of every row and the properties of every
// table (user and system) of every fixture; the script lists each difference.
TEST(JettoolTest, ReadsEveryFixtureAsMdbtoolsDoes)
{
    MORVIK_NEEDS_FIXTURES();
    // The script's exit status alone decides the test, and the full command is printed so it can
    // be run by hand.
    const std::string command = std::string(PYTHON3_PATH) + " " + COMPARE_WITH_MDBTOOLS + " " + JETTOOL_PATH + " " +
                                quoted(morvik::jet::testing::fixturesDir());
    EXPECT_EQ(std::system(command.c_str()), 0) << "run: " << command;
}

// The same for the files of Access 2007 and later.
TEST(JettoolTest, ReadsEveryAccdbFixtureAsMdbtoolsDoes)
{
    MORVIK_NEEDS_FIXTURES();
    const std::string command = std::string(PYTHON3_PATH) + " " + COMPARE_WITH_MDBTOOLS + " " + JETTOOL_PATH + " " +
                                quoted(morvik::jet::testing::fixturesRoot() / "accdb");
    EXPECT_EQ(std::system(command.c_str()), 0) << "run: " << command;
}

}  // namespace
