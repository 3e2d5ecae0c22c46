#pragma once

#include "browser_controls.h"
#include "list_view.h"

#include <QString>

namespace morvik {

struct MainState;
class Recordset;

// The grid's work on the open database: pages of a table, sorting, the cell
// editor, added and deleted rows, filters and statements. It acts on the main
// window's controls and state; the window forwards its events here.
class TableBrowser {
public:
    TableBrowser(const BrowserControls& controls, MainState& st);

    // Page loader: fills the grid with the page that starts at the current record.
    void showdat(Recordset& rs, bool refresh);
    void List1_Click();
    void HS1_Change();
    void ListView1_ColumnClick(int headerIndex);

    // Cell editor.
    void ListView1_MouseDown(int button, int shift, double x, double y);
    void ListView1_MouseUp();
    void ListView1_AfterLabelEdit(const QString& newText);
    void Text1_Change();
    void savedat(const QString& text);

    // Rows added and deleted.
    void addh_Click();
    void delh_Click();
    void adddat(int row);

    // Filter and statement box.
    void Combo1_Click();

    // Writes an edit still pending in the editor box into its own cell, record
    // and field; run before anything replaces or reorders the grid's rows or
    // replaces the result set. (A load also gives up a row being added that was
    // not written: no loaded row may ever be taken for it.)
    void settleBeforeReload();

private:
    void saveCell(const QString& text, int column);
    void writePendingEdit();
    void giveUpAddedRow();
    void showTotals(Recordset& rs);
    void resetPageBar(long pageCount);
    void placeEditor(int row, int column);
    void reportFailure(const QString& what, const std::exception& error);
    bool recordsShown() const;

    BrowserControls c_;
    MainState& st_;
    ListItem addedRow_;  // the row addh appended, until it is written or given up
};

// The totals label's text: record count, a blank line, page count.
QString totalsText(long records, long pages);

// True when the whole text, blanks aside, reads as a number: an optional sign,
// digits with at most one decimal point, an optional exponent.
bool isNumericText(const QString& text);

// A filter that selects the records whose field equals the typed value: the
// field's name in brackets, the value bare when it is a number, else quoted
// with any quote inside doubled.
QString fieldFilter(const QString& field, const QString& value);

}  // namespace morvik
