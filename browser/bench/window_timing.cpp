/*
 * Times user actions in the main window and feeds it input as a user would, for the benchmarks.
 * timeUntilPainted takes wall-clock and thread-CPU readings around an action. It then forces the
 * grid and the totals label to repaint and runs pending events, so each figure includes the
 * painting. click sends a press and a release straight to a widget, and clickTable and choose
 * build on it and on the filter box. The CPU clock and /proc/self/status used here are Linux
 * facilities.
 */
#include "window_timing.h"

#include "browser/list_view.h"
#include "dbconn/ado_types.h"
#include "dbconn/connection.h"
#include "dbconn/recordset.h"
#include "shell/data_window.h"
#include "shell/table_list.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace morvik::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Counts only the calling thread's CPU time. Seconds and nanoseconds are joined into milliseconds,
// so 2 s and 500000 ns give 2000.5 ms.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

Timing timeUntilPainted(Data& window, const std::function<void()>& action)
{
    Timing t;
    const auto start = Clock::now();
    const double cpuStart = threadCpuMilliseconds();
    action();
    // Painting is timed from the action's return. The repaints paint at once, and processEvents
    // then runs whatever the action and the repaints queued.
    const auto painting = Clock::now();
    window.ListView1->viewport()->repaint();
    window.Label1->repaint();
    QCoreApplication::processEvents();
    t.paintMilliseconds = millisecondsSince(painting);
    t.cpuMilliseconds = threadCpuMilliseconds() - cpuStart;
    // The total includes the painting, so paintMilliseconds is a part of milliseconds.
    t.milliseconds = millisecondsSince(start);
    return t;
}

double statusMegabytes(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   204800 kB" loses its key and blanks, and its first word is read as
    // kilobytes: 204800 / 1024 gives 200 MB. An unreadable file or an absent key gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void click(QWidget* widget, QPoint at)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press reports the left button held, while the release reports no button held.
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(ulong(QDateTime::currentMSecsSinceEpoch()));
        QApplication::sendEvent(widget, &event);
    }
}

void clickTable(Data& window, const QString& table)
{
    // Only the first exact match is clicked, at the centre of its rectangle in the list's
    // viewport.
    const auto found = window.List1->findItems(table, Qt::MatchExactly);
    if (found.isEmpty())
        throw std::runtime_error("no table " + table.toStdString());
    const QRect rect = window.List1->visualItemRect(found.first());
    click(window.List1->viewport(), rect.center());
}

void choose(Data& window, const QString& entry, const QString& typed)
{
    window.Text2->setText(typed);
    const int index = window.Combo1->findText(entry);
    // activated is emitted by hand because setCurrentIndex alone does not send it, and it is the
    // signal a user's pick sends.
    window.Combo1->setCurrentIndex(index);
    emit window.Combo1->activated(index);
}

QString largestTable(Connection& cn)
{
    QString largest;
    // Starting below zero lets even a table with no records be chosen; only entries of type
    // "TABLE" are counted, each by opening it.
    long most = -1;
    const std::unique_ptr<Recordset> tables = cn.OpenSchema(adSchemaTables);
    for (; !tables->Eof(); tables->MoveNext()) {
        if (tables->field("TABLE_TYPE").text() != "TABLE")
            continue;
        Recordset rs;
        rs.Open(tables->field("TABLE_NAME").text(), cn);
        if (rs.RecordCount() > most) {
            most = rs.RecordCount();
            largest = tables->field("TABLE_NAME").text();
        }
    }
    return largest;
}

}  // namespace morvik::bench
