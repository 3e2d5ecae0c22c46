// Index write benchmark: a table with a primary key (Long) and an indexed
// text column, filled by inserting through the editor in batches, then
// single operations each committed on its own (journal and sync included):
// inserts per second while filling, the median and worst time of an update
// of the indexed text column, of a column no index uses, of an insert and
// of a delete, and the time of the structure check (every index against the
// rows).
//
//   index_write_benchmark [ROWS]      default 100000 rows
//
// Works on a copy of a fixture in the temporary folder; the figures are
// printed, never compared against anything.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "built_tables.h"
#include "indexed_tables.h"
#include "jet/database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "jet/structure_check.h"
#include "jet/writing/table_writer.h"

namespace {

using namespace morvik::jet;
using Clock = std::chrono::steady_clock;

constexpr const char* kTable = "test";
constexpr size_t kBatch = 2000;
constexpr int kSingleOperations = 200;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

std::string word(std::mt19937& random, size_t length)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += letters[random() % 26];
    return text;
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-34s median %8.3f ms   worst %8.3f ms   (%zu operations)\n", what, times[times.size() / 2] * 1e3,
                times.back() * 1e3, times.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::string missing = morvik::jet::testing::missingFixturesMessage(); !missing.empty()) {
        std::fprintf(stderr, "index_write_benchmark: %s\n", missing.c_str());
        return 1;
    }
    try {
        const size_t rows = argc > 1 ? std::stoul(argv[1]) : 100000;
        auto file = morvik::jet::testing::copyFixture("fixedNumericTestV2000.mdb", "index_benchmark.mdb");
        morvik::jet::testing::rebuildIndexedTable(
            file, kTable,
            {{"Id", ColumnType::Long}, {"Name", ColumnType::Text, 40}, {"Note", ColumnType::Text, 40},
             {"Amount", ColumnType::Double}},
            {{"PrimaryKey", {{"Id"}}, true}, {"Name", {{"Name"}}}});
        std::mt19937 random(7);
        auto editor = DatabaseEditor::open(file);
        std::vector<RowId> ids;
        auto start = Clock::now();
        for (size_t done = 0; done < rows; done += kBatch) {
            editor->applyChange([&](PageTransaction& pages) {
                Table table = editor->database().table(kTable);
                ObjectProperties properties = editor->database().properties(*editor->database().catalog().findTable(kTable));
                TableWriter writer(pages, table.definition(), properties, kTable, 45000);
                for (size_t i = done; i < std::min(rows, done + kBatch); ++i)
                    ids.push_back(writer.insert({{"Id", int32_t(i * 7919 % 2000003)},
                                                 {"Name", word(random, 8 + random() % 20)},
                                                 {"Note", word(random, 10)},
                                                 {"Amount", double(i)}}));
            });
        }
        double fill = seconds(Clock::now() - start);
        std::printf("%zu rows inserted in batches of %zu: %.1f s, %.0f inserts per second\n", rows, kBatch, fill,
                    double(rows) / fill);

        auto timed = [&](const std::function<void(int)>& operation) {
            std::vector<double> times;
            for (int i = 0; i < kSingleOperations; ++i) {
                auto begin = Clock::now();
                operation(i);
                times.push_back(seconds(Clock::now() - begin));
            }
            return times;
        };
        auto anyRow = [&]() { return ids[random() % ids.size()]; };
        report("update of the indexed text column", timed([&](int) {
                   editor->update(kTable, anyRow(), {{"Name", word(random, 12)}});
               }));
        report("update of a column without index", timed([&](int) {
                   editor->update(kTable, anyRow(), {{"Note", word(random, 12)}});
               }));
        int32_t nextId = 3000000;
        report("insert", timed([&](int) {
                   ids.push_back(editor->insert(kTable, {{"Id", nextId++}, {"Name", word(random, 12)}}));
               }));
        report("delete", timed([&](int) {
                   size_t at = random() % ids.size();
                   editor->remove(kTable, ids[at]);
                   ids.erase(ids.begin() + long(at));
               }));
        editor.reset();

        auto db = Database::open(file);
        start = Clock::now();
        StructureReport checked = checkStructure(*db);
        std::printf("structure check (%zu tables, %llu rows, every index): %.2f s\n", checked.tables.size(),
                    static_cast<unsigned long long>(checked.rows()), seconds(Clock::now() - start));
        std::printf("file: %s (%.1f MB)\n", file.string().c_str(), double(std::filesystem::file_size(file)) / 1e6);
    } catch (const Error& error) {
        std::fprintf(stderr, "index_write_benchmark: %s\n", error.what());
        return 1;
    }
    return 0;
}
