#pragma once

// A shown main window with a copy of a fixture database open, and helpers that
// act on it as a user does: clicks on the table list, the grid and its header.
// A test (or its SetUp) that opens a copy asks for the fixtures first
// (MORVIK_NEEDS_FIXTURES).
#include "browser/list_view.h"
#include "built_databases.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "needs_fixtures.h"
#include "shell/data_window.h"
#include "shell/table_list.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace morvik::testing {

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousSink_ = setMessageSink([this](QWidget*, const QString& text) { messages << text; });
        window = new Data;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    void TearDown() override
    {
        delete window.data();
        setMessageSink(previousSink_);
    }

    // A writable copy of the fixture in the test's own folder, so nothing can
    // change the original.
    // A fixture in a folder ("accdb/...") is copied under its file name alone.
    QString copyOf(const char* fixture)
    {
        const QString copy = dir_.filePath(QFileInfo(QString::fromUtf8(fixture)).fileName());
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(QString::fromStdString(jet::testing::fixture(fixture).string()), copy)) << fixture;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        return copy;
    }

    void openCopy(const char* fixture) { openFile(copyOf(fixture)); }

    // Opens a copy of the base database whose table `build` rebuilt and filled.
    void openBuilt(void (*build)(const QString&))
    {
        // As a user would, the window lets go of the database before its file is
        // replaced and rebuilt: the lock file it holds keeps other writers out.
        window->st.closeConnection();
        const QString path = copyOf(kBuiltBase);
        build(path);
        openFile(path);
    }

    // Opens the database file as the open dialog would; `file` names it afterwards.
    void openFile(const QString& path)
    {
        file = path;
        window->opendat("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path);
        ASSERT_TRUE(window->st.connectionOpen()) << messages.join('|').toStdString();
    }

    void selectTable(const QString& name)
    {
        const auto found = window->List1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        const QRect rect = window->List1->visualItemRect(found.first());
        QTest::mouseClick(window->List1->viewport(), Qt::LeftButton, {}, rect.center());
    }

    ListView& grid() { return *window->ListView1; }

    void clickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        // A user scrolls a cell into view before clicking it.
        const QModelIndex cell = grid().model()->index(row, column);
        grid().scrollTo(cell);
        const QRect rect = grid().visualRect(cell);
        EXPECT_TRUE(grid().viewport()->rect().contains(rect.center())) << "cell " << row << "," << column;
        pressAt(rect.center(), button);
    }

    // Clicks a cell and types into the editor box shown over it.
    void editCell(int row, int column, const QString& text)
    {
        clickCell(row, column);
        ASSERT_TRUE(window->Text1->isVisible()) << "no editor over cell " << row << "," << column;
        typeInto(window->Text1, text);
    }

    // Key presses for each character, also for those no key of the keyboard names.
    static void typeInto(QWidget* widget, const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, c.unicode() < 128 ? Qt::Key(QTest::asciiToKey(char(c.unicode())))
                                                                      : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }

    // Edits a row's first column through the grid's own label editing: a click
    // on the text of the selected row opens the grid's editor, Enter commits.
    void renameRow(int row, const QString& text)
    {
        QLineEdit* editor = nullptr;
        const auto labelEditor = [&] {
            editor = nullptr;
            for (QLineEdit* e : grid().viewport()->findChildren<QLineEdit*>())
                if (e->isVisible())
                    editor = e;
            return editor != nullptr;
        };
        // The first click selects the row when it is not yet; the grid opens its
        // editor once the double-click interval has passed after a click on a
        // selected row.
        for (int attempt = 0; attempt < 2 && !labelEditor(); ++attempt) {
            clickCell(row, 0);
            if (QTest::qWaitFor(labelEditor, QGuiApplication::styleHints()->mouseDoubleClickInterval() + 300))
                break;
        }
        ASSERT_NE(editor, nullptr) << "no label editor on row " << row;
        editor->selectAll();
        typeInto(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !labelEditor(); }));
    }

    void clickBelowRows()
    {
        pressAt(QPoint(20, grid().viewport()->height() - 5), Qt::LeftButton);
    }

    void pressAt(QPoint viewportPoint, Qt::MouseButton button)
    {
        QTest::mousePress(grid().viewport(), button, {}, viewportPoint);
        QTest::mouseRelease(grid().viewport(), button, {}, viewportPoint);
    }

    void clickHeader(int column)
    {
        QHeaderView* header = grid().header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    void choose(const QString& entry, const QString& typed)
    {
        window->Text2->setText(typed);
        const int index = window->Combo1->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        window->Combo1->setCurrentIndex(index);
        emit window->Combo1->activated(index);
    }

    void movePageBar(int page) { window->HS1->setValue(page); }

    QStringList column(int c)
    {
        QStringList texts;
        for (int i = 1; i <= grid().ListItems().Count(); ++i)
            texts << (c == 0 ? grid().ListItems().item(i).Text() : grid().ListItems().item(i).SubItems(c));
        return texts;
    }

    QList<qint32> tags()
    {
        QList<qint32> out;
        for (int i = 1; i <= grid().ListItems().Count(); ++i)
            out << grid().ListItems().item(i).Tag();
        return out;
    }

    QPointer<Data> window;
    QStringList messages;
    QString file;  // the database file opened last

private:
    QTemporaryDir dir_;
    MessageSink previousSink_;
};

inline QList<qint32> range(qint32 from, qint32 to)
{
    QList<qint32> out;
    for (qint32 i = from; i <= to; ++i)
        out << i;
    return out;
}

}  // namespace morvik::testing
