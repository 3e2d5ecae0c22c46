// Opening an encrypted Access file in the real window: the password dialog
// asks, says so after a wrong password and asks again, and 取消 ends the open
// quietly; the file then works in the grid like any other, and the password
// is neither remembered nor shown.
#include "browser/list_view.h"
#include "dbconn/connection.h"
#include "dbconn/database_entry.h"
#include "dbconn/message_box.h"
#include "jet/compaction/compaction.h"
#include "command_output.h"
#include "fixtures.h"
#include "needs_fixtures.h"
#include "opendlg/tests/scratch_settings.h"
#include "shell/data_window.h"
#include "shell/password_dialog.h"
#include "shell/table_list.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace morvik;

namespace {

// Each test gets a shown main window and collects messages instead of showing them. A 20 ms poll
// answers password dialogs from answers, in order. settings is read back to see which paths were
// remembered.
class EncryptedOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous sink is kept so TearDown can restore it for later tests.
        previousSink_ = setMessageSink([this](QWidget*, const QString& text) { messages << text; });
        window = new Data;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // Answers the password dialogs as they come: a password, or nothing for 取消.
        connect(&poll_);
    }
    void TearDown() override
    {
        // The QPointer is null if the window already deleted itself, and deleting null does
        // nothing, so both cases end here.
        delete window.data();
        setMessageSink(previousSink_);
    }

    // The password dialog is modal and runs inside the open call, so the test reaches it only
    // through timer ticks in the nested loop. Each tick with a password dialog up and an answer
    // pending records the prompt and checks accessibility. It then uses up one answer, typing it
    // and clicking OK, or clicking Cancel for nullopt.
    void connect(QTimer* timer)
    {
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<DatabasePasswordDialog*>(QApplication::activeModalWidget());
            // With no password dialog active, or every answer used, a tick does nothing.
            if (!dialog || answers.empty())
                return;
            prompts << dialog->prompt()->text();
            checkAccessibility(dialog);
            const std::optional<QString> answer = answers.front();
            // The answer is removed before the click, because the click can end the open or bring
            // the next prompt on a later tick.
            answers.erase(answers.begin());
            if (answer)
                QTest::keyClicks(dialog->passwordEdit(), *answer);
            // The buttons are found by their object names, "OK" and "Cancel".
            QTest::mouseClick(dialog->findChild<QPushButton*>(answer ? "OK" : "Cancel"), Qt::LeftButton);
        });
        timer->start();
    }

    // A screen reader finds the dialog, the password field and both buttons by role and Chinese name.
    static void checkAccessibility(DatabasePasswordDialog* dialog)
    {
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(dialog);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->role(), QAccessible::Dialog);
        EXPECT_EQ(root->text(QAccessible::Name), "数据库密码");
        QStringList found;
        // The edit is a direct child of the dialog, and the buttons are looked for one level
        // further down. The expected list also fixes their order: edit, then 确定, then 取消.
        for (int i = 0; i < root->childCount(); ++i) {
            QAccessibleInterface* child = root->child(i);
            if (child->role() == QAccessible::EditableText) {
                EXPECT_TRUE(child->state().passwordEdit);
                found << "edit:" + child->text(QAccessible::Name);
            }
            for (int j = 0; j < child->childCount(); ++j)
                if (child->child(j)->role() == QAccessible::PushButton)
                    found << "button:" + child->child(j)->text(QAccessible::Name);
        }
        EXPECT_EQ(found, QStringList({"edit:密码", "button:确定", "button:取消"}));
        EXPECT_EQ(dialog->passwordEdit()->echoMode(), QLineEdit::Password);
    }

    // Texts of the table list in display order.
    QStringList tables() const
    {
        QStringList names;
        for (int i = 0; i < window->List1->count(); ++i)
            names << window->List1->item(i)->text();
        return names;
    }
    ListView& grid() { return *window->ListView1; }
    // Press and release go to the viewport at the centre of the cell, since the viewport is the
    // widget that receives the view's mouse input.
    void clickCell(int row, int column)
    {
        const QModelIndex cell = grid().model()->index(row, column);
        const QPoint at = grid().visualRect(cell).center();
        QTest::mousePress(grid().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid().viewport(), Qt::LeftButton, {}, at);
    }

    ScratchSettings settings;
    QPointer<Data> window;
    QStringList messages;
    QStringList prompts;
    std::vector<std::optional<QString>> answers;

private:
    QTimer poll_;
    MessageSink previousSink_;
};

TEST_F(EncryptedOpenTest, AWrongPasswordIsSaidAndAskedAgainThenTheGridSavesACell)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("encrypted/db2013-enc.accdb");
    const QString path = QString::fromStdString(file.string());
    // The first answer is wrong and the second right, so two prompts are expected, the second
    // saying the password was wrong.
    answers = {QString("12345"), QString("1234")};
    // Opens the path as if it had been dropped on the table list.
    window->List1_OLEDragDrop({path});

    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].contains("已加密")) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[1].contains("密码错误")) << prompts[1].toStdString();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(tables(), QStringList({"Customers"}));
    EXPECT_EQ(settings.get("Access"), path);
    EXPECT_TRUE(window->st.connectionOpen());
    // The password must not end up in the connection string.
    EXPECT_FALSE(window->st.cn->ConnectionString().contains("1234"));

    const auto found = window->List1->findItems("Customers", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QTest::mouseClick(window->List1->viewport(), Qt::LeftButton, {}, window->List1->visualItemRect(found.first()).center());
    // Clicking the table fills the grid with its seven rows.
    ASSERT_EQ(grid().ListItems().Count(), 7);
    // Clicking a cell shows the editor; clicking another cell commits the typed text to the first
    // cell.
    clickCell(0, 1);
    ASSERT_TRUE(window->Text1->isVisible());
    window->Text1->setText(QStringLiteral("加密保存"));
    clickCell(1, 1);
    EXPECT_EQ(messages, QStringList());

    // The saved cell, as mdbtools reads a copy in the clear.
    window->closedata->trigger();
    // The database is closed first, then compacted with password "1234" into a clear copy that
    // mdb-json can read.
    const auto clear = file.parent_path() / "clear.accdb";
    jet::compactDatabase(file, clear, {}, jet::CompactionOptions{"1234", true});
    const std::string json = jet::testing::commandOutput("mdb-json '" + clear.string() + "' Customers");
    EXPECT_NE(json.find("加密保存"), std::string::npos) << json;
}

TEST_F(EncryptedOpenTest, CancelEndsTheOpenWithoutAnErrorAndRemembersNothing)
{
    MORVIK_NEEDS_FIXTURES();
    const auto file = jet::testing::copyFixture("encrypted/db2007-enc.accdb");
    // A single nullopt answer clicks Cancel on the first prompt.
    answers = {std::nullopt};
    window->opendat(accessConnectionString(QString::fromStdString(file.string())));
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(window->st.connectionOpen());
    // A cancelled open adds nothing to the remembered Access list.
    EXPECT_EQ(settings.get("Access"), "");

    // Opening it again asks again, and the right password opens it.
    answers = {QString("Test123")};
    // prompts keeps its entries, so a second prompt brings the total to two.
    window->opendat(accessConnectionString(QString::fromStdString(file.string())));
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(tables(), QStringList({"Table1"}));
    EXPECT_EQ(messages, QStringList());
}

}  // namespace
