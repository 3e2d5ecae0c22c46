#include "app_lifetime.h"
#include "data_window.h"
#include "ui_font.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvik"));
    QCoreApplication::setApplicationName(QStringLiteral("Morvik"));
    QApplication::setFont(morvik::uiFont());
    morvik::AppLifetime::install();

    auto* window = new morvik::Data;
    morvik::AppLifetime::watchMainWindow(window);
    window->show();
    return app.exec();
}
