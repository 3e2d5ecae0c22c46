#pragma once

// A shown main window with a copy of a fixture database open, and helpers that
// act on it as a user does: clicks on the table list, the grid and its header.
#include "browser/list_view.h"
#include "dbconn/main_state.h"
#include "dbconn/message_box.h"
#include "shell/data_window.h"
#include "shell/table_list.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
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

    // Opens a copy of the fixture, so nothing can change the original.
    void openCopy(const char* fixture)
    {
        const QString copy = dir_.filePath(fixture);
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(QStringLiteral(MORVIK_FIXTURES_DIR "/") + fixture, copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        window->opendat("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + copy);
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
        const QRect rect = grid().visualRect(grid().model()->index(row, column));
        pressAt(rect.center(), button);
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
