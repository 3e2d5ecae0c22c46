// Compaction figures: the time and peak memory of compacting a database
// after every third row of a large table was deleted, and the time of a
// plain copy of the same file for comparison.
//
//   compaction_benchmark                 builds a table of a million rows first
//   compaction_benchmark --rows N        ... of N rows
//   compaction_benchmark FILE TABLE      deletes every third row of TABLE in a copy of FILE
//
// The compaction runs as `jettool compact` in a child process, so its peak
// resident memory is its own.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "built_tables.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/storage/page_allocator.h"
#include "jet/writing/page_editor.h"
#include "jet/rows/row_encoder.h"
#include "jet/writing/table_writer.h"
#include "jet/rows/value_encoder.h"

// Passed to posix_spawn so that the jettool child runs with this process's environment.
extern char** environ;

using namespace morvik::jet;
using Clock = std::chrono::steady_clock;

namespace {

// Rows removed per applyChange in deleteEveryThirdRow; buildDatabase writes five times as many per
// operation. A million rows are built in 10 operations, and their 333,334 deletions take 17
// operations.
constexpr size_t kRowsPerOperation = 20000;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Stores value little-endian: 0x01020304 puts the bytes 04 03 02 01 at at..at+3.
void putU32(Page& page, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        page[at + i] = uint8_t(value >> (8 * i));
}

// A copy of a fixture whose table "test" holds `rows` rows. The rows are
// written straight into new data pages, a batch of pages per operation: a
// bulk load without the per-row bookkeeping of inserts, so that building
// the table takes seconds.
std::filesystem::path buildDatabase(size_t rows, std::string& table)
{
    // Header offsets rewritten after each operation: the running row count goes to 16 and one more
    // than it goes to 20.
    constexpr size_t kRowCountOffset = 16, kAutoNumberOffset = 20;
    auto file = morvik::jet::testing::copyFixture("fixedNumericTestV2000.mdb", "large.mdb");
    table = "test";
    morvik::jet::testing::rebuildTable(file, table,
                                       {{"Id", ColumnType::Long, 0, true},
                                        {"Name", ColumnType::Text, 40},
                                        {"Amount", ColumnType::Currency},
                                        {"When", ColumnType::DateTime},
                                        {"Code", ColumnType::Integer}});
    auto editor = DatabaseEditor::open(file);
    // done is captured by reference and advanced inside the lambda, so each applyChange resumes
    // where the previous one stopped.
    for (size_t done = 0; done < rows;) {
        editor->applyChange([&](PageTransaction& pages) {
            // The definition is read inside each transaction, so its ownedPages map and page
            // number are current.
            const TableDefinition definition = editor->database().table(table).definition();
            std::optional<PageEditor> page;
            PageNumber number = 0;
            // Writes the filled page, marks it in the table's owned-pages usage map, and clears
            // page so the next row gets a freshly allocated one. If the map cannot take the bit,
            // the operation throws.
            auto flush = [&] {
                pages.write(number, page->bytes());
                if (!setUsageMapBit(pages, definition.ownedPages, number, true))
                    throw Error(ErrorKind::Unsupported, "the page map cannot list the new page");
                page.reset();
            };
            // At most 100,000 rows per operation; the last one stops at rows.
            const size_t end = std::min(rows, done + kRowsPerOperation * 5);
            for (; done < end; ++done) {
                // Row 5001 gives Id 5002, "customer 5001", Currency 625125, DateTime 40001.0 and
                // Code 1. The values are paired with definition.columns by position, so their
                // order must match the columns passed to rebuildTable.
                const std::vector<Value> values = {int32_t(done + 1), std::string("customer ") + std::to_string(done),
                                                   Currency{int64_t(done) * 125}, DateTime{40000.0 + double(done % 5000)},
                                                   int16_t(done % 1000)};
                std::vector<FieldContent> fields;
                for (size_t c = 0; c < values.size(); ++c)
                    fields.push_back({true, encodeFieldValue(definition.columns[c], values[c])});
                std::vector<uint8_t> row = encodeRow(definition, fields);
                // A row that does not fit closes the current page first, so rows are never split
                // across pages.
                if (page && !page->fits(row.size()))
                    flush();
                if (!page) {
                    number = allocatePage(pages);
                    // The new page is tied to the table's definition page.
                    page.emplace(pages.pageSize(), definition.page);
                }
                page->addRow(std::move(row), 0);
            }
            // The last, partly filled page of the operation would otherwise never be written or
            // listed in the usage map.
            if (page)
                flush();
            // done is cumulative, so after the final operation the header holds rows and rows + 1.
            Page header = pages.read(definition.page);
            putU32(header, kRowCountOffset, uint32_t(done));
            putU32(header, kAutoNumberOffset, uint32_t(done + 1));
            pages.write(definition.page, std::move(header));
        });
    }
    return file;
}

void deleteEveryThirdRow(const std::filesystem::path& file, const std::string& table)
{
    auto editor = DatabaseEditor::open(file);
    std::vector<RowId> doomed;
    // All ids are taken before any deletion, so positions 0, 3, 6 … refer to the original listing:
    // 10 ids give 4 removals.
    std::vector<RowId> ids = editor->database().table(table).rowIds();
    for (size_t i = 0; i < ids.size(); i += 3)
        doomed.push_back(ids[i]);
    for (size_t done = 0; done < doomed.size();) {
        editor->applyChange([&](PageTransaction& pages) {
            Database& db = editor->database();
            Table target = db.table(table);
            // A new writer per transaction, built from the definition and properties as they stand
            // then. The table must be in the catalog, because findTable's result is dereferenced.
            TableWriter writer(pages, target.definition(), db.properties(*db.catalog().findTable(table)), table, 0);
            for (size_t end = std::min(doomed.size(), done + kRowsPerOperation); done < end; ++done)
                writer.remove(doomed[done]);
        });
    }
}

// A plain copy, synced like the compacted file is.
double copySeconds(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The timing includes opening both files and the final fsync, so the copy pays for reaching
    // the disk as the compaction does.
    auto start = Clock::now();
    int in = ::open(from.c_str(), O_RDONLY);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(1 << 20);
    // Stops at end of file (0) or on a read error (-1).
    for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
        if (::write(out, buffer.data(), size_t(n)) != n)
            std::perror("write");
    ::fsync(out);
    ::close(out);
    ::close(in);
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path file;
    std::string table;
    size_t rows = 1000000;
    // Only "--rows N" sets the count. Any other pair of arguments is taken as FILE TABLE below.
    if (argc == 3 && std::strcmp(argv[1], "--rows") == 0)
        rows = std::stoul(argv[2]);
    try {
        auto start = Clock::now();
        if (argc == 3 && std::strcmp(argv[1], "--rows") != 0) {
            // The given file is worked on as a temporary copy, so deletions never touch the
            // original.
            file = morvik::jet::testing::temporaryCopy(argv[1], "large.mdb");
            table = argv[2];
        } else {
            file = buildDatabase(rows, table);
            std::printf("built %zu rows in %.1f s\n", rows, secondsSince(start));
        }
        start = Clock::now();
        deleteEveryThirdRow(file, table);
        std::printf("deleted every third row in %.1f s; file %.1f MiB\n", secondsSince(start),
                    double(std::filesystem::file_size(file)) / (1 << 20));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "compaction_benchmark: %s\n", error.what());
        return 1;
    }

    // The compacted output goes beside the working copy.
    const auto target = file.parent_path() / "large_bak.mdb";
    std::string fileArgument = file.string(), targetArgument = target.string();
    // argv for the child: program, "compact", source, target, and the terminating null. data()
    // supplies the non-const char* that posix_spawn expects.
    char* arguments[] = {const_cast<char*>(JETTOOL_PATH), const_cast<char*>("compact"), fileArgument.data(),
                         targetArgument.data(), nullptr};
    auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, JETTOOL_PATH, nullptr, nullptr, arguments, environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the child's own resource usage, so ru_maxrss reports the compaction's peak and
    // not this process's memory from building the table.
    wait4(child, &status, 0, &usage);
    const double compaction = secondsSince(start);
    // A child killed by a signal, or one exiting non-zero, counts as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "compaction_benchmark: jettool compact failed\n");
        return 1;
    }
    const double copy = copySeconds(file, file.parent_path() / "plain_copy.mdb");
    std::printf("compaction  %.2f s, peak RSS %ld KiB, %.1f MiB -> %.1f MiB\n", compaction, usage.ru_maxrss,
                double(std::filesystem::file_size(file)) / (1 << 20), double(std::filesystem::file_size(target)) / (1 << 20));
    // Compaction over copy time: 6 s against 0.5 s prints 12.0.
    std::printf("plain copy  %.2f s\nratio       %.1f\n", copy, compaction / copy);
    return 0;
}
