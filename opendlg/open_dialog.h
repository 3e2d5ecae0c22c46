#pragma once

#include "file_chooser.h"

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace morvik {

class Connection;
class OpenTarget;
class Recordset;

// The open dialog: names the database to open, an Access file (chosen, typed or
// dropped) or a database of a SQL Server instance (typed, or picked from the
// instance's listing), and hands its connection string to the main window. A small
// tool window without owner; it does not block the main window. It is a QDialog so
// that assistive technology announces it as a dialog, by its caption.
class Opend : public QDialog {
    Q_OBJECT
public:
    // The load handler runs here, once for each dialog.
    explicit Opend(OpenTarget& target);
    ~Opend() override;

    // Controls.
    QRadioButton* Option1 = nullptr;  // "MsSql"
    QRadioButton* Option2 = nullptr;  // "Access"
    QComboBox* Combo1 = nullptr;      // the database box
    QPushButton* Cmd = nullptr;       // the open button
    QLabel* Label1 = nullptr;         // help text

    // The file chooser's settings, made by the load handler.
    OpenFileRequest ofn;
    // Whether the last run of the chooser returned a file.
    bool chosen = false;
    // After an option click, that kind's stored value; during a listing, the instance.
    QString inst;

public slots:
    void Option1_Click();
    void Option2_Click();
    void Cmd_Click();
    // Opens a file dropped on the dialog, whichever option is selected.
    void opendrop(const QString& path);

protected:
    void Form_Load();
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void fillBox(const QString& key, const QString& text);
    void openFilePath(const QString& path);
    void listDatabases(const QString& instance);
    void finish();

    OpenTarget& target_;
    // Used only to list an instance's databases, opened and closed within one press.
    std::unique_ptr<Connection> cn_;
    std::unique_ptr<Recordset> rs_;
    bool centred_ = false;
};

}  // namespace morvik
