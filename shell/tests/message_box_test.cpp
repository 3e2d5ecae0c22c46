/*
 * Checks the shared message box. makeMessageBox gives the program caption, a plain-text body, no
 * icon and a lone OK button. showMessage blocks in a modal box until OK is clicked.
 */
#include "dbconn/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace morvik;

TEST(MessageBox, HasTheProgramCaptionOneTextAndOnlyAnOkButton)
{
    auto box = makeMessageBox(nullptr, QStringLiteral("数据打开错误"));
    EXPECT_EQ(box->windowTitle(), "Morvik");
    EXPECT_EQ(box->text(), "数据打开错误");
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(MessageBox, ShowMessageIsModalAndEndsOnOk)
{
    QString seenTitle;
    bool wasModal = false;
    // Queued before showMessage blocks, this runs inside the box's modal loop, where it can
    // inspect and dismiss the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        wasModal = box->isModal();
        box->button(QMessageBox::Ok)->click();
    });
    showMessage(nullptr, QStringLiteral("备份完成！"));
    EXPECT_EQ(seenTitle, "Morvik");
    EXPECT_TRUE(wasModal);
}
