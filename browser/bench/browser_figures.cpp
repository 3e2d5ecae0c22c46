// Figures of the table browser on a large table, in the real main window
// (offscreen): the waits a user feels, and the program's peak memory.
//
//   browser_figures FILE [TABLE] [--filter CRITERIA] [--update STATEMENT]
//
// TABLE defaults to the table with the most records. The filter defaults to
// the first field at or below the value 1% of the records reach, when that
// field holds whole numbers counting up from 1 (an autonumber key, as the
// orders generator makes); the UPDATE defaults to adding 1 to the second
// whole-number field of the records whose first field is at most 10,000.
// The UPDATE changes FILE: run the program on a copy. Use a Release build.
#include "browser/list_view.h"
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/message_box.h"
#include "dbconn/recordset.h"
#include "dbconn/sql_identifier.h"
#include "shell/data_window.h"
#include "shell/table_list.h"
#include "window_timing.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace morvik;

namespace {

using bench::choose;
using bench::click;
using bench::clickTable;
using bench::statusMegabytes;

// Measures a user's action, then prints the figure with what the window shows afterwards.
void measure(Data& window, const QString& what, const std::function<void()>& action,
             const std::function<QString()>& shown = {})
{
    const bench::Timing t = bench::timeUntilPainted(window, action);
    const QString result = shown ? shown() : QString();
    std::printf("%-36s %8.1f ms  (painting %5.1f ms, CPU %6.1f ms)%s\n", qPrintable(what + ":"), t.milliseconds,
                t.paintMilliseconds, t.cpuMilliseconds, result.isEmpty() ? "" : qPrintable("  " + result));
}

// Runs an action 15 times and prints the median and the fastest: a machine
// busy with other work slows single measurements.
void repeat(Data& window, const QString& what, const std::function<void(int)>& action)
{
    std::vector<double> times, paints, cpu;
    for (int i = 0; i < 15; ++i) {
        const bench::Timing t = bench::timeUntilPainted(window, [&] { action(i); });
        times.push_back(t.milliseconds);
        paints.push_back(t.paintMilliseconds);
        cpu.push_back(t.cpuMilliseconds);
    }
    for (auto* figures : {&times, &paints, &cpu})
        std::sort(figures->begin(), figures->end());
    std::printf("%-36s %8.1f ms  (painting %5.1f ms, CPU %6.1f ms) median; fastest %.1f ms\n", qPrintable(what + ":"),
                times[7], paints[7], cpu[7], times[0]);
}

struct Defaults {
    QString table;
    long records = 0;
    QString filter;
    QString update;
};

bool isWholeNumber(int type)
{
    return type == adInteger || type == adSmallInt || type == adTinyInt || type == adUnsignedTinyInt;
}

// The table with the most records and texts for the filter and the UPDATE.
Defaults findDefaults(const QString& connection, QString table)
{
    Defaults d;
    Connection cn;
    cn.Open(connection);
    if (table.isEmpty())
        table = bench::largestTable(cn);
    d.table = table;
    Recordset rs;
    rs.Open(table, cn);
    d.records = rs.RecordCount();
    if (d.records == 0 || !isWholeNumber(rs.field(0).Type()))
        return d;
    const QString key = bracketedName(rs.field(0).Name());
    d.filter = QStringLiteral("%1 <= %2").arg(key).arg(std::max(1L, d.records / 100));
    for (int i = 1; i < rs.fields().Count(); ++i)
        if (isWholeNumber(rs.field(i).Type())) {
            d.update = QStringLiteral("UPDATE %1 SET %2 = %2 + 1 WHERE %3 <= 10000")
                           .arg(bracketedName(table), bracketedName(rs.field(i).Name()), key);
            break;
        }
    return d;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString filter, update;
    for (const QString& option : {QStringLiteral("--filter"), QStringLiteral("--update")}) {
        const qsizetype at = args.indexOf(option);
        if (at >= 0 && at + 1 < args.size()) {
            (option == "--filter" ? filter : update) = args.at(at + 1);
            args.remove(at, 2);
        }
    }
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: browser_figures FILE [TABLE] [--filter CRITERIA] [--update STATEMENT]\n");
        return 2;
    }
    const QString connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + args.at(0);
    QStringList messages;
    setMessageSink([&](QWidget*, const QString& text) { messages << text; });
    try {
        const Defaults defaults = findDefaults(connection, args.value(1));
        if (filter.isEmpty())
            filter = defaults.filter;
        if (update.isEmpty())
            update = defaults.update;
        std::printf("table:                              %s, %ld records\n", qPrintable(defaults.table), defaults.records);
        std::printf("memory before opening:              %.1f MB resident\n", statusMegabytes("VmRSS:"));

        Data window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            throw std::runtime_error("the main window is not shown");
        const auto totals = [&] { return window.Label1->text().simplified(); };
        const auto page = [&] { return window.Label2->text(); };
        measure(window, "database open, tables listed", [&] { window.opendat(connection); });
        measure(window, "table selection to page 1", [&] { clickTable(window, defaults.table); }, totals);
        std::printf("memory with the table open:         %.1f MB resident\n", statusMegabytes("VmRSS:"));

        const int last = window.HS1->maximum();
        measure(window, "page move to the last page", [&] { window.HS1->setValue(last); }, page);
        measure(window, "page move to the middle page", [&] { window.HS1->setValue(last / 2); }, page);
        repeat(window, "page moves, 15 pages in turn", [&](int i) { window.HS1->setValue(1 + i * (last - 1) / 14); });

        QHeaderView* header = window.ListView1->header();
        const QPoint headerPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        repeat(window, "header clicks (each sorts the page)",
               [&](int) { click(header->viewport(), headerPoint); });

        if (!filter.isEmpty()) {
            measure(window, "filter " + filter, [&] { choose(window, "..自定义", filter); }, totals);
            measure(window, "filter cancelled", [&] { choose(window, "取消筛选", QString()); }, totals);
        }
        if (!update.isEmpty()) {
            messages.clear();
            std::printf("%s\n", qPrintable(update));
            measure(window, "  the statement", [&] { choose(window, "SQL语句", update); },
                    [&] { return messages.join(" | "); });
        }
        std::printf("peak memory (VmHWM):                %.1f MB\n", statusMegabytes("VmHWM:"));
        if (!messages.isEmpty() && update.isEmpty())
            std::printf("messages: %s\n", qPrintable(messages.join(" | ")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "browser_figures: %s\n", e.what());
        return 1;
    }
    return 0;
}
