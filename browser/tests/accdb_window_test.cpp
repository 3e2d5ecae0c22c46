// An Access 2010 (.accdb) copy worked on through the real windows, as a user
// does: opened by its typed path in the open dialog, paged, a cell edited, a
// row added and one deleted, filtered and the filter cancelled; then closed,
// opened again from the remembered list, and the changes are there. The file
// is read back by mdbtools and the structure check after each write.
//
// compIndexTestV2010.accdb: Table1 (CD_AGENTE Long, RS_AGENTE and DC_AGENTE
// Text) holds 512 records, with a descending index on CD_AGENTE.
#include "main_window_fixture.h"
#include "written_file.h"

#include "opendlg/open_dialog.h"
#include "opendlg/tests/scratch_settings.h"
#include "shell/open_dialog_host.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

using namespace morvik;
using namespace morvik::testing;

namespace {

class AccdbThroughTheWindow : public MainWindowFixture {
protected:
    void TearDown() override
    {
        delete OpenDialogHost::instance().dialog();
        MainWindowFixture::TearDown();
    }

    // The File menu's open item, the Access option, then `pick` fills the box.
    void openThroughTheDialog(const std::function<void(QComboBox&)>& pick)
    {
        window->opendata->trigger();
        Opend* dialog = OpenDialogHost::instance().dialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTest::mouseClick(dialog->Option2, Qt::LeftButton);
        pick(*dialog->Combo1);
        QTest::mouseClick(dialog->Cmd, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(OpenDialogHost::instance().dialog(), nullptr) << "the dialog did not finish";
        ASSERT_TRUE(window->st.connectionOpen()) << messages.join('|').toStdString();
    }

    void deleteRow(int row)
    {
        clickCell(row, 1, Qt::RightButton);
        ASSERT_TRUE(window->editmenu->isVisible());
        window->delh->trigger();
        window->editmenu->hide();
    }

    ScratchSettings settings;
};

QString totals(int records, int pages)
{
    return QStringLiteral("记录总数：%1\r\n\r\n全部页数：%2").arg(records).arg(pages);
}

}  // namespace

TEST_F(AccdbThroughTheWindow, OpenPageEditAddDeleteFilterThenReopen)
{
    MORVIK_NEEDS_FIXTURES();
    file = copyOf("accdb/compIndexTestV2010.accdb");
    openThroughTheDialog([&](QComboBox& box) { box.setEditText(file); });
    EXPECT_EQ(settings.get("Access"), file);
    ASSERT_EQ(window->List1->count(), 1);
    QList<Record> expected = readBack(file, "Table1");
    ASSERT_EQ(expected.size(), 512);

    selectTable("Table1");
    EXPECT_EQ(window->Label1->text(), totals(512, 13));
    movePageBar(2);
    EXPECT_EQ(tags(), range(41, 80));

    // A cell of record 41, saved by the click on another row.
    editCell(0, 2, "改过的");
    clickCell(1, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    expected[40].insert("DC_AGENTE", "改过的");
    EXPECT_EQ(readBack(file, "Table1"), expected);

    // A row added at the end of the page, written when the user clicks another row.
    window->addh->trigger();
    const int added = grid().ListItems().Count() - 1;
    renameRow(added, "99999");
    editCell(added, 1, "新客户");
    clickCell(0, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const Record addedRecord{{"CD_AGENTE", 99999.0}, {"RS_AGENTE", "新客户"}};
    QList<Record> afterAdding = readBack(file, "Table1");
    EXPECT_EQ(afterAdding.size(), 513);
    EXPECT_TRUE(afterAdding.contains(addedRecord));

    // The fifth row of the page goes, and with it one record of its key.
    const double deletedKey = column(0).value(4).toDouble();
    const auto withKey = [&](const QList<Record>& records) {
        return std::count_if(records.begin(), records.end(),
                             [&](const Record& r) { return r.value("CD_AGENTE").toDouble() == deletedKey; });
    };
    deleteRow(4);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    QList<Record> afterDeleting = readBack(file, "Table1");
    EXPECT_EQ(afterDeleting.size(), 512);
    EXPECT_EQ(withKey(afterDeleting), withKey(afterAdding) - 1);

    // The filter finds the edited and the added record, and cancelling it shows them all.
    choose("..自定义", "DC_AGENTE = '改过的' OR CD_AGENTE = 99999");
    EXPECT_EQ(window->Label1->text(), totals(2, 1));
    EXPECT_EQ(grid().ListItems().Count(), 2);
    // The first column shows each value followed by a blank.
    EXPECT_TRUE(column(0).contains("99999 ")) << column(0).join(",").toStdString();
    choose("取消筛选", "");
    EXPECT_EQ(window->Label1->text(), totals(512, 13));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Closed, then opened again from the remembered list: the changes are in the file.
    window->closedata->trigger();
    EXPECT_EQ(window->List1->count(), 0);
    openThroughTheDialog([&](QComboBox& box) {
        ASSERT_EQ(box.findText(file), 0) << "the .accdb file is not remembered";
        box.setCurrentIndex(0);
    });
    selectTable("Table1");
    EXPECT_EQ(window->Label1->text(), totals(512, 13));
    choose("CD_AGENTE", "99999");
    EXPECT_EQ(column(1), QStringList({"新客户"}));
    EXPECT_EQ(readBack(file, "Table1"), afterDeleting);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
