// Builds a database with one orders table of ROWS rows (orders_table.h)
// through the engine, in bulk inserts, and prints how fast it went.
//
//   generate_orders [--no-indexes] FILE ROWS [EMPTY_DATABASE]
//
// --no-indexes leaves out the two indexes, to tell the cost of keeping them.
// FILE must not exist; the engine creates it (create_database.h), or it
// starts as a copy of EMPTY_DATABASE when one is given. Use a Release build.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/resource.h>

#include "jet/schema/create_database.h"
#include "jet/writing/database_editor.h"
#include "jet/error.h"
#include "orders_table.h"

int main(int argc, char** argv)
{
    using namespace morvik;
    const bool indexes = !(argc > 1 && std::string(argv[1]) == "--no-indexes");
    if (!indexes) {
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: generate_orders [--no-indexes] FILE ROWS [EMPTY_DATABASE]\n";
        return 2;
    }
    const std::filesystem::path file = argv[1];
    const uint64_t rows = std::stoull(argv[2]);
    try {
        if (std::filesystem::exists(file)) {
            std::cerr << "generate_orders: " << file << " exists; give a new file\n";
            return 1;
        }
        if (argc == 4) {
            std::filesystem::copy_file(argv[3], file);
            std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        } else {
            jet::createDatabase(file);
        }
        auto editor = jet::DatabaseEditor::open(file);
        editor->createTable(bench::kOrdersTable, bench::orderColumns(),
                            indexes ? bench::orderIndexes() : std::vector<jet::IndexSpec>{});

        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto last = start;
        uint64_t n = 0;
        editor->insertMany(bench::kOrdersTable, [&](std::vector<jet::ColumnValue>& row) {
            if (n == rows)
                return false;
            row = bench::orderRow(n++);
            if (n % 100000 == 0) {
                auto now = Clock::now();
                std::printf("%10llu rows  %8.0f rows/s (last 100000)\n", (unsigned long long)n,
                            100000 / std::chrono::duration<double>(now - last).count());
                std::fflush(stdout);
                last = now;
            }
            return true;
        }, 5000);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        editor.reset();
        std::printf("rows inserted:  %llu in %.1f s (%.0f rows/s)\n", (unsigned long long)rows, seconds,
                    double(rows) / seconds);
        std::printf("file size:      %.1f MB\n", double(std::filesystem::file_size(file)) / 1e6);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak memory:    %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
    } catch (const std::exception& error) {
        std::cerr << "generate_orders: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
