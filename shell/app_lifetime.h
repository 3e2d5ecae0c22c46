#pragma once

#include <functional>

class QWidget;

namespace morvik {

// The program ends when none of its windows is left: no main window, and no
// shown window that may bring one back. Qt's own rule (quit when the last window
// closes) does not know about the open dialog, which may outlive the main window.
class AppLifetime {
public:
    // Installs the rule on the running application.
    static void install();

    // A main window to wait for; the program may end when it is destroyed.
    static void watchMainWindow(QWidget* window);

    // Tells whether a window other than the main windows keeps the program alive
    // (the open dialog while it is shown).
    static void setKeepAlive(std::function<bool()> keepsAlive);

    // Ends the program if nothing keeps it alive; called whenever a window goes.
    static void quitIfNoWindowLeft();

    static int mainWindowCount();
};

}  // namespace morvik
