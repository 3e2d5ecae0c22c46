/*
 * Decides when the program ends, replacing Qt's rule of quitting when the last window closes.
 * install turns that rule off. Each watched main window adds one to a shared count and takes one
 * away when it is destroyed, then calls quitIfNoWindowLeft. That call quits only when the count is
 * zero and no keep-alive check reports true.
 */
#include "app_lifetime.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

namespace morvik {

namespace {
int& liveMainWindows()
{
    static int count = 0;
    return count;
}

std::function<bool()>& keepAlive()
{
    static std::function<bool()> check;
    return check;
}
}  // namespace

void AppLifetime::install()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

void AppLifetime::watchMainWindow(QWidget* window)
{
    ++liveMainWindows();
    QObject::connect(window, &QObject::destroyed, [] {
        --liveMainWindows();
        quitIfNoWindowLeft();
    });
}

void AppLifetime::setKeepAlive(std::function<bool()> keepsAlive)
{
    keepAlive() = std::move(keepsAlive);
}

void AppLifetime::quitIfNoWindowLeft()
{
    if (liveMainWindows() > 0)
        return;
    // An unset check keeps nothing alive.
    if (keepAlive() && keepAlive()())
        return;
    QCoreApplication::quit();
}

int AppLifetime::mainWindowCount()
{
    return liveMainWindows();
}

}  // namespace morvik
