/*
 * Builds the modal password prompt for an encrypted database file and runs it. The prompt names
 * the file, the edit hides what is typed, and OK accepts while Cancel rejects.
 */
#include "password_dialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace morvik {

DatabasePasswordDialog::DatabasePasswordDialog(QWidget* parent, const QString& fileName, bool afterWrongPassword)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DatabasePassword"));
    setWindowTitle(QStringLiteral("数据库密码"));
    setAccessibleName(QStringLiteral("数据库密码"));
    setModal(true);

    // Only the file's name is shown, not its folder: a path such as C:/db/a.mdb appears as a.mdb.
    const QString name = QFileInfo(fileName).fileName();
    prompt_ = new QLabel(afterWrongPassword ? QStringLiteral("密码错误，请重新输入“%1”的密码：").arg(name)
                                            : QStringLiteral("数据库“%1”已加密，请输入密码：").arg(name),
                         this);
    prompt_->setObjectName(QStringLiteral("Prompt"));
    prompt_->setWordWrap(true);

    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("Password"));
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setAccessibleName(QStringLiteral("密码"));
    // The edit's description repeats the prompt, so a screen reader on the edit also hears which
    // file is meant and whether the last try failed.
    edit_->setAccessibleDescription(prompt_->text());
    prompt_->setBuddy(edit_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setAccessibleName(QStringLiteral("确定"));
    // Pressing Enter in the edit accepts the dialog.
    ok->setDefault(true);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setAccessibleName(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    edit_->setFocus();
}

QString DatabasePasswordDialog::password() const
{
    return edit_->text();
}

std::optional<QString> askDatabasePassword(QWidget* parent, const QString& fileName, bool afterWrongPassword)
{
    DatabasePasswordDialog dialog(parent, fileName, afterWrongPassword);
    // Any other close, such as the close box or Escape, gives no value, so an empty accepted
    // password stays distinct from a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

}  // namespace morvik
