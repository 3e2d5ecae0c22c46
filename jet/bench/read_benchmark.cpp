// Read benchmark: rows per second for listing a table's row ids and for
// decoding every column of every row, and the peak resident memory.
//
//   read_benchmark                 the fixture table with the most rows
//   read_benchmark FILE            the table of FILE with the most rows
//   read_benchmark FILE TABLE      that table
//
// Each measurement repeats over the whole table until it has run for at
// least a second, so small tables give steady figures too. The figures are
// printed, never compared against anything.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "fixtures.h"
#include "jet/database.h"
#include "jet/error.h"

namespace {

using namespace morvik::jet;
using Clock = std::chrono::steady_clock;

constexpr double kMinimumSeconds = 1.0;

struct Choice {
    std::filesystem::path file;
    std::string table;
    uint64_t rows = 0;
};

// The local table with the highest stored row count (user and system tables).
std::optional<Choice> largestTable(const std::filesystem::path& file)
{
    auto db = Database::open(file);
    std::optional<Choice> best;
    for (const CatalogObject& object : db->catalog().objects()) {
        if (!object.isLocalTable())
            continue;
        uint64_t rows = db->table(object).rowCount();
        if (!best || rows > best->rows)
            best = Choice{file, object.name, rows};
    }
    return best;
}

std::optional<Choice> largestFixtureTable()
{
    std::optional<Choice> best;
    for (const auto& name : morvik::jet::testing::fixtureNames()) {
        auto candidate = largestTable(morvik::jet::testing::fixture(name));
        if (candidate && (!best || candidate->rows > best->rows))
            best = candidate;
    }
    return best;
}

struct Rate {
    uint64_t rows = 0;
    double seconds = 0;
    int rounds = 0;
    double perSecond() const { return seconds > 0 ? double(rows) / seconds : 0; }
};

// Runs pass (which returns the rows it went through) until a second is up.
template <typename Pass>
Rate measure(Pass pass)
{
    Rate rate;
    auto start = Clock::now();
    do {
        rate.rows += pass();
        ++rate.rounds;
        rate.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    } while (rate.seconds < kMinimumSeconds);
    return rate;
}

// A cheap digest of a value, so that decoding cannot be optimised away.
uint64_t digest(const Value& value)
{
    uint64_t result = value.storage().index();
    if (const auto* text = std::get_if<std::string>(&value.storage()))
        result += text->size();
    else if (const auto* bytes = std::get_if<Bytes>(&value.storage()))
        result += bytes->size();
    return result;
}

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

void report(const char* what, const Rate& rate)
{
    std::printf("%-28s %12.0f rows/s  (%llu rows in %.2f s, %d rounds)\n", what, rate.perSecond(),
                static_cast<unsigned long long>(rate.rows), rate.seconds, rate.rounds);
}

int run(const Choice& choice)
{
    auto opened = Clock::now();
    auto db = Database::open(choice.file);
    Table table = db->table(choice.table);
    double openSeconds = std::chrono::duration<double>(Clock::now() - opened).count();
    std::printf("file   %s\ntable  %s: %u rows stored, %zu columns\nopen   %.3f ms\n", choice.file.string().c_str(),
                table.name().c_str(), table.rowCount(), table.columns().size(), openSeconds * 1000);

    Rate enumerate = measure([&] { return uint64_t(table.rowIds().size()); });
    uint64_t sink = 0;
    Rate decode = measure([&] {
        uint64_t rows = 0;
        for (RowId id : table.rowIds()) {
            Row row = table.row(id);
            for (size_t column = 0; column < table.columns().size(); ++column)
                sink += digest(row.value(column));
            ++rows;
        }
        return rows;
    });
    report("enumerate row ids", enumerate);
    report("decode every column", decode);
    std::printf("page reads from the file  %llu\npeak RSS  %ld KiB\n(digest %llu)\n",
                static_cast<unsigned long long>(db->channel().sourceReads()), peakResidentKilobytes(),
                static_cast<unsigned long long>(sink));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        std::optional<Choice> choice;
        if (argc == 1)
            choice = largestFixtureTable();
        else if (argc == 2)
            choice = largestTable(argv[1]);
        else if (argc == 3)
            choice = Choice{argv[1], argv[2]};
        else {
            std::cerr << "usage: read_benchmark [FILE [TABLE]]\n";
            return 2;
        }
        if (!choice) {
            std::cerr << "read_benchmark: no table to read\n";
            return 1;
        }
        return run(*choice);
    } catch (const std::exception& error) {
        std::cerr << "read_benchmark: " << error.what() << "\n";
        return 1;
    }
}
