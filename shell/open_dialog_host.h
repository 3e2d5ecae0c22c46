#pragma once

#include "opendlg/open_target.h"

#include <QMetaObject>

namespace morvik {

class Data;
class Opend;

// Keeps the one open dialog and connects it to the main window it opens into. A
// shown dialog keeps the program alive after the main window closed; opening a
// database from it then brings a new main window.
class OpenDialogHost final : public OpenTarget {
public:
    static OpenDialogHost& instance();

    // Shows the dialog without blocking `from`, creating it first when there is none;
    // an existing dialog is shown as it is. `from` becomes the window it opens into.
    void show(Data* from);

    // The dialog while it exists; null otherwise.
    Opend* dialog() const;
    // The main window the dialog opens into; null when it closed.
    Data* mainWindow() const;

    // OpenTarget
    void opendat(const QString& connectionString) override;
    void showMainWindow() override;

private:
    OpenDialogHost() = default;
    Data& target();
    void follow(Data* window);

    // Plain pointers, cleared as the windows are destroyed: the destroyed signal of a
    // widget comes while it is half torn down, too late to cast to its own class.
    Opend* dialog_ = nullptr;
    Data* target_ = nullptr;
    QMetaObject::Connection targetGone_;
};

}  // namespace morvik
