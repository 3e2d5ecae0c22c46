#pragma once

#include <QString>

namespace morvik {

// What the open dialog needs of the main window, which it cannot see: opening a
// database in it and showing it. Either creates a new main window first when none
// is left, since the dialog may outlive the one it was opened from.
class OpenTarget {
public:
    virtual ~OpenTarget() = default;
    virtual void opendat(const QString& connectionString) = 0;
    virtual void showMainWindow() = 0;
};

}  // namespace morvik
