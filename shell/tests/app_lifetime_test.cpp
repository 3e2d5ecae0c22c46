/*
 * Runs the real event loop to check the program-lifetime rule. A closed main window leaves the
 * program running while the keep-alive callback returns true. Once the callback turns false,
 * quitIfNoWindowLeft ends the loop. A five-second watchdog quits instead, so a broken rule fails
 * the test rather than hanging it.
 */
#include "shell/app_lifetime.h"
#include "shell/data_window.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace morvik;

// The event loop returns only when the rule ends the program.
TEST(AppLifetime, ProgramEndsWhenTheLastMainWindowClosesUnlessAnotherWindowKeepsIt)
{
    AppLifetime::install();
    bool keepAlive = true;
    AppLifetime::setKeepAlive([&] { return keepAlive; });

    auto* window = new Data;
    AppLifetime::watchMainWindow(window);
    window->show();
    bool stillRunningAfterClose = false;
    QTimer::singleShot(0, [&] { window->close(); });
    QTimer::singleShot(50, [&] {
        // Reaching this timer at all, with no main window counted, shows the close did not end the
        // loop.
        stillRunningAfterClose = AppLifetime::mainWindowCount() == 0;
        keepAlive = false;  // the other window goes too
        AppLifetime::quitIfNoWindowLeft();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(5000);
    QCoreApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(stillRunningAfterClose);
    // Clears the callback so the reference to the local keepAlive is not used after the test
    // returns.
    AppLifetime::setKeepAlive({});
}
