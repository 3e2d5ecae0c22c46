#include "open_dialog_host.h"

#include "app_lifetime.h"
#include "data_window.h"
#include "main_windows.h"
#include "opendlg/open_dialog.h"
#include "ui_font.h"

namespace morvik {

OpenDialogHost& OpenDialogHost::instance()
{
    static OpenDialogHost host;
    return host;
}

void OpenDialogHost::show(Data* from)
{
    follow(from);
    if (!dialog_) {
        dialog_ = new Opend(*this);
        dialog_->setFont(uiFont());
        AppLifetime::setKeepAlive([this] { return dialog_ && dialog_->isVisible(); });
        // Closing the dialog may be the end of the program: when no main window is left.
        QObject::connect(dialog_, &QObject::destroyed, [this] {
            dialog_ = nullptr;
            AppLifetime::quitIfNoWindowLeft();
        });
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

Opend* OpenDialogHost::dialog() const
{
    return dialog_;
}

Data* OpenDialogHost::mainWindow() const
{
    return target_;
}

void OpenDialogHost::follow(Data* window)
{
    if (target_ == window)
        return;
    QObject::disconnect(targetGone_);
    target_ = window;
    // A dialog that is not shown goes with its main window; a shown one stays.
    targetGone_ = QObject::connect(window, &QObject::destroyed, [this] {
        target_ = nullptr;
        if (dialog_ && !dialog_->isVisible())
            dialog_->deleteLater();
    });
}

Data& OpenDialogHost::target()
{
    if (!target_)
        follow(newMainWindow());
    return *target_;
}

void OpenDialogHost::opendat(const QString& connectionString)
{
    target().opendat(connectionString);
}

void OpenDialogHost::showMainWindow()
{
    Data& window = target();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace morvik
