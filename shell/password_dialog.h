// The small modal dialog that asks for the password of an encrypted Access
// file when it is opened (from the open dialog, a drop or the remembered
// list). The password only goes into the connection that opens the file: it
// is never stored, logged or remembered.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;

namespace morvik {

class DatabasePasswordDialog : public QDialog {
    Q_OBJECT
public:
    // afterWrongPassword: the password given before was not the file's; the
    // dialog says so and asks again.
    DatabasePasswordDialog(QWidget* parent, const QString& fileName, bool afterWrongPassword);

    QString password() const;
    QLineEdit* passwordEdit() const { return edit_; }
    QLabel* prompt() const { return prompt_; }

private:
    QLabel* prompt_;
    QLineEdit* edit_;
};

// Runs the dialog; nothing when the user cancels it.
std::optional<QString> askDatabasePassword(QWidget* parent, const QString& fileName, bool afterWrongPassword);

}  // namespace morvik
