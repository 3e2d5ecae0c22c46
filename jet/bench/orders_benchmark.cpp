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

#include "jet/database_editor.h"
#include "jet/error.h"
#include "orders_table.h"

namespace {

void report(const char* what, std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    std::printf("%-22s median %8.2f ms   worst %8.2f ms   (%zu runs)\n", what,
                milliseconds[milliseconds.size() / 2], milliseconds.back(), milliseconds.size());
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
        auto time = [](auto&& operation) {
            auto start = Clock::now();
            operation();
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        std::vector<double> updates, keyUpdates, inserts, deletes;
        for (size_t i = 0; i < samples; ++i) {
            updates.push_back(time([&] {
                editor->update(bench::kOrdersTable, ids[i], {{"数量", int16_t(i % 100)}});
            }));
            keyUpdates.push_back(time([&] {
                editor->update(bench::kOrdersTable, ids[i], {{"客户", "改名客户 " + std::to_string(i)}});
            }));
            inserts.push_back(time([&] { editor->insert(bench::kOrdersTable, bench::orderRow(10'000'000 + i)); }));
            deletes.push_back(time([&] { editor->remove(bench::kOrdersTable, ids[samples + i]); }));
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
