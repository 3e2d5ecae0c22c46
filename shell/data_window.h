#pragma once

#include "dbconn/main_state.h"

#include <memory>

#include <QMainWindow>
#include <QString>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;

namespace morvik {

class ListView;
class TableBrowser;
class DesignView;
class FileTools;
class TableList;

// The main window: the table list, the grid with its editor box, the filter
// controls, the totals, the page bar and the menus. It owns the editor's state.
class Data : public QMainWindow {
    Q_OBJECT
public:
    explicit Data(QWidget* parent = nullptr);
    ~Data() override;

    // The connection string of the database opened last; empty at start.
    QString Tag() const { return tag_; }
    void setTag(const QString& tag) { tag_ = tag; }

    MainState st;
    // Backup and compaction of the database opened last (the 工具 menu).
    FileTools& fileTools();

    // Opens the database the connection string names, lists its tables in List1 and
    // remembers it for the open dialog; shows "数据打开错误" when any step fails, and
    // says once that the database only reads when another program has it open.
    void opendat(const QString& connectionString);

    // Controls.
    TableList* List1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QScrollBar* HS1 = nullptr;
    ListView* ListView1 = nullptr;
    QLineEdit* Text1 = nullptr;

    // Menus and their items.
    QMenu* filemenu = nullptr;
    QAction* opendata = nullptr;
    QAction* closedata = nullptr;
    QAction* sep1 = nullptr;
    QAction* exitmenu = nullptr;
    QMenu* editmenu = nullptr;
    QAction* addh = nullptr;
    QAction* delh = nullptr;
    QMenu* sysmenu = nullptr;
    QAction* zipdata = nullptr;
    QAction* bakdata = nullptr;
    QMenu* vimenu = nullptr;  // never on the menu bar: the table list's context menu
    QAction* editab = nullptr;
    QAction* deltab = nullptr;

    // The grid's operations on the open database.
    TableBrowser& browser() { return *browser_; }

    // The client area below the menu bar.
    QWidget* clientArea() const { return client_; }

public slots:
    // Window.
    void Form_Click();
    // Table list.
    void List1_Click();
    void List1_MouseUp(int button, QPoint globalPos);
    void List1_OLEDragDrop(const QStringList& paths);
    // Grid.
    void ListView1_MouseDown(int button, int shift, double x, double y);
    void ListView1_MouseUp(int button, int shift, double x, double y);
    void ListView1_ColumnClick(int headerIndex);
    void ListView1_AfterLabelEdit(const QString& newText);
    // Editor box, page bar, filter chooser.
    void Text1_Change();
    void HS1_Change();
    void Combo1_Click();
    // Menu items.
    void opendata_Click();
    void closedata_Click();
    void exitmenu_Click();
    void addh_Click();
    void delh_Click();
    void zipdata_Click();
    void bakdata_Click();
    void editab_Click();
    void deltab_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Runs as the window closes, whichever way it is closed.
    void Form_Unload();
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    void setTabOrder();
    void fixWindowSize();

    QWidget* client_ = nullptr;
    std::unique_ptr<TableBrowser> browser_;
    std::unique_ptr<DesignView> design_;
    std::unique_ptr<FileTools> fileTools_;
    QString tag_;
    bool centred_ = false;
};

}  // namespace morvik
