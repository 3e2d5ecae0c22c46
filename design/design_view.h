#pragma once

#include "browser/browser_controls.h"

#include <QPoint>
#include <QString>
#include <cstdint>

class QMenu;

namespace morvik {

struct MainState;
class TableBrowser;

// The name the design view gives a column's OLE DB type code.
QString typestr(std::int32_t typeCode);

// The design view of the selected table's columns, and dropping the selected
// table; both are offered by the table list's context menu.
class DesignView {
public:
    DesignView(const BrowserControls& controls, MainState& st, TableBrowser& browser, QMenu* vimenu);

    void List1_MouseUp(int button, QPoint globalPos);
    void editab_Click();
    void deltab_Click();

private:
    BrowserControls c_;
    MainState& st_;
    TableBrowser& browser_;
    QMenu* vimenu_;
};

}  // namespace morvik
