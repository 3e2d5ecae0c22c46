/*
 * Starts the program: sets its names and font, installs the lifetime handling, then shows one new
 * main window and runs the event loop.
 */
#include "app_lifetime.h"
#include "data_window.h"
#include "main_windows.h"
#include "ui_font.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvik"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvik"));
    QApplication::setFont(morvik::uiFont());
    morvik::AppLifetime::install();

    morvik::newMainWindow()->show();
    return app.exec();
}
