// Times single writes on a large orders table (made by generate_orders):
// changing one cell (a column without an index, then the indexed customer
// name), adding one row and deleting one row, each its own
// journaled operation as the editor commits them. Prints the median and the
// worst time of each. The file is changed: run it on a copy.
//
//   orders_benchmark FILE [SAMPLES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <sys/resource.h>

#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "orders_table.h"

namespace {

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

struct Timing {
    std::vector<double> wall, cpu;
};

// Wall time includes the syncs of the journal and the file; CPU time shows
// what the engine itself spends.
void report(const char* what, Timing timing)
{
    std::sort(timing.wall.begin(), timing.wall.end());
    std::sort(timing.cpu.begin(), timing.cpu.end());
    std::printf("%-22s median %8.2f ms   worst %8.2f ms   CPU median %6.2f ms   (%zu runs)\n", what,
                timing.wall[timing.wall.size() / 2], timing.wall.back(), timing.cpu[timing.cpu.size() / 2],
                timing.wall.size());
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace morvik;
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: orders_benchmark FILE [SAMPLES]\n";
        return 2;
    }
    const size_t samples = argc == 3 ? std::stoul(argv[2]) : 200;
    try {
        auto editor = jet::DatabaseEditor::open(argv[1]);
        std::vector<jet::RowId> ids = editor->database().table(bench::kOrdersTable).rowIds();
        if (ids.size() < samples * 2) {
            std::cerr << "orders_benchmark: the table has too few rows\n";
            return 1;
        }
        std::printf("rows in the table: %zu\n", ids.size());
        std::mt19937_64 random(42);
        std::shuffle(ids.begin(), ids.end(), random);
        using Clock = std::chrono::steady_clock;
        auto time = [](Timing& timing, auto&& operation) {
            const auto start = Clock::now();
            const double cpu = cpuMilliseconds();
            operation();
            timing.cpu.push_back(cpuMilliseconds() - cpu);
            timing.wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        };
        Timing updates, keyUpdates, inserts, deletes;
        for (size_t i = 0; i < samples; ++i) {
            time(updates, [&] { editor->update(bench::kOrdersTable, ids[i], {{"数量", int16_t(i % 100)}}); });
            time(keyUpdates, [&] {
                editor->update(bench::kOrdersTable, ids[i], {{"客户", "改名客户 " + std::to_string(i)}});
            });
            time(inserts, [&] { editor->insert(bench::kOrdersTable, bench::orderRow(10'000'000 + i)); });
            time(deletes, [&] { editor->remove(bench::kOrdersTable, ids[samples + i]); });
        }
        report("update one cell", updates);
        report("update indexed cell", keyUpdates);
        report("insert one row", inserts);
        report("delete one row", deletes);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak memory: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    } catch (const jet::Error& error) {
        std::cerr << "orders_benchmark: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
