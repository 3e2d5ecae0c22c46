// What the browser benchmarks share: timing a user's action in the real main
// window until its result is painted, and the clicks and choices a user makes.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>

class QWidget;

namespace morvik {

class Connection;
class Data;

namespace bench {

struct Timing {
    double milliseconds = 0;       // from the action to its result on screen
    double paintMilliseconds = 0;  // of which painting
    double cpuMilliseconds = 0;    // the program's own work, whatever else the machine runs
};

// Runs a user's action and waits until its result is painted.
Timing timeUntilPainted(Data& window, const std::function<void()>& action);

// A resident memory figure of /proc/self/status ("VmRSS:", "VmHWM:"), in megabytes.
double statusMegabytes(const char* key);

// A left click as the window system delivers it (QTest's clicks also wait for
// events of their own, which no user waits for).
void click(QWidget* widget, QPoint at);
// A click on the table's name in the table list; throws when it is not listed.
void clickTable(Data& window, const QString& table);
// Picks an entry of the filter box after typing into the condition box.
void choose(Data& window, const QString& entry, const QString& typed);

// The user table with the most records (empty when there is none): the one
// the figures are taken on unless the command line names another.
QString largestTable(Connection& cn);

}  // namespace bench
}  // namespace morvik
