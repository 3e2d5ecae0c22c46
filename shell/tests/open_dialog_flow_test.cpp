/*
 * Follows the open dialog from the main window's menu through the program's lifetime. While shown,
 * one non-modal dialog is reused with its state kept. Opening from it fills and shows the main
 * window. A shown dialog outlives a closed main window and brings up a fresh one. The steps run in
 * the real event loop with AppLifetime installed, so the tests can tell whether closing windows
 * really ends the program. The file chooser is replaced by one that returns an empty string.
 */
#include "browser/list_view.h"
#include "dbconn/database_entry.h"
#include "dbconn/message_box.h"
#include "fixture_copies.h"
#include "opendlg/file_chooser.h"
#include "opendlg/open_dialog.h"
#include "opendlg/tests/scratch_settings.h"
#include "opendlg/tests/qt_printers.h"
#include "shell/app_lifetime.h"
#include "shell/data_window.h"
#include "shell/main_windows.h"
#include "shell/open_dialog_host.h"
#include "shell/table_list.h"
#include "shell/ui_font.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

using namespace morvik;

namespace {

// Texts of the table list in display order.
QStringList tables(const Data& window)
{
    QStringList out;
    for (int i = 0; i < window.List1->count(); ++i)
        out << window.List1->item(i)->text();
    return out;
}

// Runs the program's event loop, taking the steps one by one with the loop running
// in between, as a user would. True when the program ended after the last step;
// false when it was still running a while later.
bool programEndsAfter(std::deque<std::function<void()>> steps)
{
    // Each 30 ms tick runs one step. After the last step the helper waits 500 ms and then quits
    // the loop itself. If the program ended by its own rule before that, stoppedByTest stays
    // false.
    bool stoppedByTest = false;
    QTimer stepper;
    stepper.setInterval(30);
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (steps.empty()) {
            stepper.stop();
            // The timer is tied to stepper as its context, so it cannot fire after stepper is
            // destroyed.
            QTimer::singleShot(500, &stepper, [&] {
                stoppedByTest = true;
                QCoreApplication::quit();
            });
            return;
        }
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    });
    stepper.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the steps did not finish";
        stoppedByTest = true;
        QCoreApplication::quit();
    });
    // If the steps take more than ten seconds, the loop is stopped and the test fails rather than
    // hanging.
    watchdog.start(10000);
    QCoreApplication::exec();
    // A program that ended with steps left would have skipped them.
    EXPECT_TRUE(steps.empty());
    return !stoppedByTest;
}

class OpenDialogFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the lifetime rule installed, closing windows could not end exec.
        AppLifetime::install();
        previousSink = setMessageSink([this](QWidget*, const QString& text) { messages << text; });
        // A chooser that returns an empty string, as a cancelled choice would.
        previousChooser = setFileChooser([](QWidget*, const OpenFileRequest&) { return QString(); });
        window = newMainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override
    {
        // Removes whatever dialog and main window the test left behind. The main-window count must
        // then be back at zero.
        if (Opend* dialog = OpenDialogHost::instance().dialog())
            delete dialog;
        delete OpenDialogHost::instance().mainWindow();
        delete window.data();
        setFileChooser(previousChooser);
        setMessageSink(previousSink);
        EXPECT_EQ(AppLifetime::mainWindowCount(), 0);
    }

    Opend* dialog() const { return OpenDialogHost::instance().dialog(); }

    ScratchSettings settings;
    FixtureCopies fixtures;
    QPointer<Data> window;
    QStringList messages;
    MessageSink previousSink;
    FileChooser previousChooser;
};

TEST_F(OpenDialogFlowTest, TheMenuItemShowsOneDialogAsItIs)
{
    ASSERT_EQ(dialog(), nullptr);
    window->opendata->trigger();
    Opend* first = dialog();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first));
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_EQ(first->font(), uiFont());
    // The main window stays usable beside it.
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    QTest::mouseClick(first->Option2, Qt::LeftButton);
    first->Combo1->setEditText("typed");
    window->opendata->trigger();
    // Triggering again reuses the same dialog, keeping its chosen option and typed text.
    EXPECT_EQ(dialog(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->Option2->isChecked());
    EXPECT_EQ(first->Combo1->currentText(), "typed");

    first->hide();
    // A hidden dialog is shown again by the menu, still the same object.
    window->opendata->trigger();
    EXPECT_EQ(dialog(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->Combo1->currentText(), "typed");
}

TEST_F(OpenDialogFlowTest, OpeningFromTheDialogListsTablesAndShowsTheMainWindow)
{
    MORVIK_NEEDS_FIXTURES();
    const QString path = fixtures.path("indexTestV2000.mdb");
    window->opendata->trigger();
    QPointer<Opend> shown = dialog();
    // Hidden so the test can see that opening from the dialog shows the main window again.
    window->hide();
    QTest::mouseClick(shown->Option2, Qt::LeftButton);
    shown->Combo1->setEditText(path);
    QTest::mouseClick(shown->Cmd, Qt::LeftButton);

    EXPECT_EQ(tables(*window), QStringList({"Table1", "Table2", "Table3"}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(settings.get("Access"), path);
    // The dialog is deleted later, once the open is done; flushing deferred deletes makes that
    // visible.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(messages, QStringList());
}

TEST_F(OpenDialogFlowTest, AShownDialogOutlivesTheMainWindowAndBringsANewOne)
{
    MORVIK_NEEDS_FIXTURES();
    const QString path = fixtures.path("testV2000.mdb");
    QPointer<Data> fresh;
    const bool ended = programEndsAfter({
        [&] { window->opendata->trigger(); },
        [&] {
            // Closing the window with content in it shows the reopened window is new rather than
            // the old one reused.
            window->List1->addItem("old table");
            window->close();
        },
        [&] {
            EXPECT_TRUE(window.isNull());
            ASSERT_NE(dialog(), nullptr);
            EXPECT_TRUE(dialog()->isVisible());
            QTest::mouseClick(dialog()->Option2, Qt::LeftButton);
            dialog()->Combo1->setEditText(path);
            QTest::mouseClick(dialog()->Cmd, Qt::LeftButton);
        },
        [&] {
            fresh = OpenDialogHost::instance().mainWindow();
            ASSERT_FALSE(fresh.isNull());
            EXPECT_TRUE(fresh->isVisible());
            EXPECT_EQ(tables(*fresh), QStringList({"Table1", "Table2", "Table3", "Table4"}));
            EXPECT_EQ(fresh->ListView1->columnCount(), 0);
            EXPECT_EQ(fresh->Combo1->currentText(), "列名");
            EXPECT_EQ(fresh->Text2->text(), "0");
            // After opening, the dialog is gone and exactly one main window is counted.
            EXPECT_EQ(dialog(), nullptr);
            EXPECT_EQ(AppLifetime::mainWindowCount(), 1);
        },
        [&] { fresh->close(); },
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(settings.get("Access"), path);
}

TEST_F(OpenDialogFlowTest, ACancelledChooserStillBringsAMainWindow)
{
    QPointer<Data> fresh;
    const bool ended = programEndsAfter({
        [&] { window->opendata->trigger(); },
        [&] { window->close(); },
        [&] {
            QTest::mouseClick(dialog()->Option2, Qt::LeftButton);
            // With the text empty, the replaced chooser returns nothing, as a cancelled choice
            // would.
            dialog()->Combo1->setEditText("");
            QTest::mouseClick(dialog()->Cmd, Qt::LeftButton);
        },
        [&] {
            fresh = OpenDialogHost::instance().mainWindow();
            ASSERT_FALSE(fresh.isNull());
            EXPECT_TRUE(fresh->isVisible());
            EXPECT_EQ(tables(*fresh), QStringList());
            // No open happened, so the new window starts with an empty Tag.
            EXPECT_EQ(fresh->Tag(), "");
            EXPECT_EQ(dialog(), nullptr);
        },
        [&] { fresh->close(); },
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(messages, QStringList());
}

TEST_F(OpenDialogFlowTest, TheProgramEndsWhenTheLastOfMainWindowAndShownDialogCloses)
{
    const bool ended = programEndsAfter({
        [&] { window->opendata->trigger(); },
        [&] { dialog()->close(); },
        [&] {
            // The main window is still there: nothing ended.
            EXPECT_FALSE(window.isNull());
            // Closing the dialog removes it from the host, so the next trigger builds a new one.
            EXPECT_EQ(dialog(), nullptr);
            window->opendata->trigger();
        },
        [&] { window->close(); },
        [&] {
            EXPECT_TRUE(window.isNull());
            ASSERT_NE(dialog(), nullptr);
            dialog()->close();
        },
    });
    EXPECT_TRUE(ended);
}

// A hidden dialog does not keep the program alive: closing the main window ends it and deletes the
// dialog.
TEST_F(OpenDialogFlowTest, ADialogThatIsNotShownGoesWithTheMainWindow)
{
    QPointer<Opend> hidden;
    const bool ended = programEndsAfter({
        [&] { window->opendata->trigger(); },
        [&] {
            hidden = dialog();
            hidden->hide();
        },
        [&] { window->close(); },
    });
    EXPECT_TRUE(ended);
    // Flushes deferred deletes so the dialog's QPointer clears before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hidden.isNull());
}

}  // namespace
