// The same table in an .mdb and an .accdb file, side by side: the waits a
// user feels in the real main window (offscreen) for page 1 after picking the
// table, a cell save, a filter matching 1% of the records and a compaction,
// with the .accdb figure over the .mdb one.
//
//   file_format_figures MDB_FILE ACCDB_FILE [TABLE]
//
// Both files should hold the same table (browser/bench/accdb_vs_mdb.sh builds
// them with jet/bench/generate_orders). TABLE defaults to the one with the
// most records; the filter takes its first field at or below the value 1% of
// the records reach (an autonumber key counting up from 1). Cell saves change
// the files and compaction writes a copy beside each: run it on copies. Each
// figure is the median of several runs. Use a Release build.
#include "browser/list_view.h"
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/sql_identifier.h"
#include "shell/data_window.h"
#include "shell/table_list.h"
#include "window_timing.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace morvik;

namespace {

QString connectionTo(const QString& file)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file;
}

struct Subject {
    QString table;
    long records = 0;
    QString filter;
};

// The table with the most records (or the one named) and its 1% filter.
Subject subjectOf(const QString& file, QString table)
{
    Connection cn;
    cn.Open(connectionTo(file));
    Subject s;
    if (table.isEmpty())
        table = bench::largestTable(cn);
    Recordset rs;
    rs.Open(table, cn);
    s.table = table;
    s.records = rs.RecordCount();
    s.filter = QStringLiteral("%1 <= %2").arg(bracketedName(rs.field(0).Name())).arg(std::max(1L, s.records / 100));
    return s;
}

double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

constexpr int kRuns = 7;
constexpr int kCompactionRuns = 3;

enum Figure { pageOne, cellSave, filter, compaction, figureCount };
using Figures = std::array<double, figureCount>;

// The cell a save is measured on: the product column of the first two rows.
QPoint cellCentre(Data& window, int row)
{
    ListView& grid = *window.ListView1;
    return grid.visualRect(grid.model()->index(row, 2)).center();
}

Figures measure(const QString& file, const Subject& subject, QStringList& messages)
{
    Data window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        throw std::runtime_error("the main window is not shown");
    window.opendat(connectionTo(file));
    if (!messages.isEmpty())
        throw std::runtime_error(messages.join(" | ").toStdString());
    Figures f{};
    std::vector<double> times;

    for (int i = 0; i < kRuns; ++i) {
        // A click on the selected table does nothing; the user picks it anew.
        window.List1->setCurrentRow(-1);
        times.push_back(bench::timeUntilPainted(window, [&] { bench::clickTable(window, subject.table); }).milliseconds);
    }
    f[pageOne] = median(std::exchange(times, {}));

    // The editor box stands over one row's cell; the click on the other row's
    // saves it and moves the box there.
    QWidget* viewport = window.ListView1->viewport();
    bench::click(viewport, cellCentre(window, 0));
    for (int i = 0; i < kRuns; ++i) {
        window.Text1->setText(QStringLiteral("第%1次保存").arg(i));
        times.push_back(
            bench::timeUntilPainted(window, [&] { bench::click(viewport, cellCentre(window, (i + 1) % 2)); })
                .milliseconds);
    }
    f[cellSave] = median(std::exchange(times, {}));

    for (int i = 0; i < kRuns; ++i) {
        times.push_back(
            bench::timeUntilPainted(window, [&] { bench::choose(window, "..自定义", subject.filter); }).milliseconds);
        bench::choose(window, "取消筛选", QString());
    }
    f[filter] = median(std::exchange(times, {}));

    for (int i = 0; i < kCompactionRuns; ++i)
        times.push_back(bench::timeUntilPainted(window, [&] { window.zipdata->trigger(); }).milliseconds);
    f[compaction] = median(std::exchange(times, {}));

    if (messages.filter(QStringLiteral("压缩成功")).size() != kCompactionRuns)
        throw std::runtime_error("a compaction failed: " + messages.join(" | ").toStdString());
    messages.clear();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: file_format_figures MDB_FILE ACCDB_FILE [TABLE]\n");
        return 2;
    }
    QStringList messages;
    setMessageSink([&](QWidget*, const QString& text) { messages << text; });
    try {
        const Subject mdb = subjectOf(args.at(0), args.value(2));
        const Subject accdb = subjectOf(args.at(1), mdb.table);
        if (accdb.records != mdb.records)
            throw std::runtime_error("the two files hold different numbers of records");
        std::printf("table %s, %ld records; filter %s; medians of %d runs (compaction %d)\n", qPrintable(mdb.table),
                    mdb.records, qPrintable(mdb.filter), kRuns, kCompactionRuns);
        const Figures m = measure(args.at(0), mdb, messages);
        const Figures a = measure(args.at(1), accdb, messages);
        const char* names[figureCount] = {"table selection to page 1", "cell save", "1% filter", "compaction"};
        std::printf("%-28s %12s %12s %14s\n", "", ".mdb", ".accdb", ".accdb/.mdb");
        for (int i = 0; i < figureCount; ++i)
            std::printf("%-28s %9.1f ms %9.1f ms %14.2f\n", names[i], m[i], a[i], a[i] / m[i]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "file_format_figures: %s\n", e.what());
        return 1;
    }
    return 0;
}
