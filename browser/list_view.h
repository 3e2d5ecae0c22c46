#pragma once

#include <QAbstractItemDelegate>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTreeWidget>

namespace morvik {

class LabelEditDelegate;
class ListView;

// A handle on one grid row; copying it is cheap. It follows its row when the rows
// are sorted. Once the row is removed (or the grid cleared or destroyed) the handle
// is null: reads give an empty text, Tag 0 and false, writes do nothing.
class ListItem {
public:
    ListItem() = default;

    bool isNull() const { return row() == nullptr; }
    // True when both handles lead to the same live row.
    bool sameRow(const ListItem& other) const { return !isNull() && row() == other.row(); }

    QString Text() const;
    void setText(const QString& text);

    // Sub-item j (j >= 1) is the text of grid column j. A sub-item may be written
    // beyond the current column count: it is kept and shows once that column
    // exists. j < 1 or j >= ListView::kMaxColumns reads empty and is not written.
    QString SubItems(int j) const;
    void setSubItems(int j, const QString& text);

    // A row that never got a tag reports hasTag() false and Tag() 0.
    qint32 Tag() const;
    bool hasTag() const;
    void setTag(qint32 tag);

    // Selecting a row makes it the grid's current row and deselects the others.
    bool Selected() const;
    void setSelected(bool selected);

private:
    friend class ListView;
    friend class ListItemsCollection;
    ListItem(QTreeWidget* view, QTreeWidgetItem* item);
    QTreeWidgetItem* row() const;  // nullptr once the row is gone

    QPointer<QTreeWidget> view_;
    QTreeWidgetItem* item_ = nullptr;  // only dereferenced while it is a row of view_
    quint64 serial_ = 0;               // tells a new row apart from a removed one at the same address
};

// The grid's rows, counted from 1 in display order: item(i) is the row shown i-th
// from the top, which is the row the hit test reports as i - 1. Out-of-range
// numbers give a null item and Remove ignores them.
class ListItemsCollection {
public:
    explicit ListItemsCollection(ListView* view) : view_(view) {}
    void Clear();
    // Appends the row last, also while sorting is on; so item(Count()) is the new row
    // until the rows are sorted again (see ListView).
    ListItem Add(const QString& text);
    ListItem item(int i) const;
    int Count() const;
    void Remove(int i);

private:
    ListView* view_;
};

// The grid's column headers; Add appends a column of the default width.
class ColumnHeadersCollection {
public:
    explicit ColumnHeadersCollection(ListView* view) : view_(view) {}
    void Clear();
    void Add(const QString& text);
    int Count() const;

private:
    ListView* view_;
};

// The table grid: a report-style list of rows over QTreeWidget. Rows are counted
// from 1 in ListItems and from 0 in the hit test and the rectangle queries; columns
// count from 0 (column 0 is a row's Text). Pixel coordinates are in the grid's
// client area: the inside of its frame, with the header row at the top (y 0 is the
// header's top edge). MouseDown and MouseUp report the same point in twips.
//
// Sorting: rows are reordered whenever SortKey, SortOrder or Sorted is set while
// sorting is on. Rows added after ListItems().Clear() (a page being loaded) are put
// in order once control returns to the event loop; a row added to a grid that was
// not cleared in the same event (a row the user adds) stays last until the next
// sort, so that item(Count()) keeps leading to it.
//
// Scrolling: the grid scrolls to a row the keyboard moves to and to a row the
// program selects, never on a click, so the cell under the pointer stays where the
// program's MouseDown handler found it.
class ListView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultColumnWidth = 100;  // pixels
    static constexpr int kMaxColumns = 4096;

    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    ListItemsCollection ListItems() { return ListItemsCollection(this); }
    ColumnHeadersCollection ColumnHeaders() { return ColumnHeadersCollection(this); }

    // Sorting reorders the rows on display by one column's text (numbers by value,
    // other texts in natural order, empty texts first). A key outside the columns
    // leaves the order as it is.
    int SortKey() const;
    void setSortKey(int column);
    int SortOrder() const;  // 0 ascending, 1 descending
    void setSortOrder(int order);  // any value other than 1 means ascending
    bool Sorted() const;
    void setSorted(bool sorted);

    // 0 (the default): a click on an already selected row's column 0 lets the user
    // edit that text in place; committing it emits AfterLabelEdit, Escape emits
    // nothing. 1 (or any other value): no such editing.
    int LabelEdit() const;
    void setLabelEdit(int mode);

    struct HitTestInfo {
        int item = -1;     // row from 0, -1 when no row is under the point
        int subItem = -1;  // column from 0, -1 when no column is under the point
    };
    // A point on the header reports no row and the column under it; a point right of
    // the last column on a row reports the row and no column; a point outside the
    // client area, or on a scroll bar, reports neither.
    HitTestInfo subItemHitTest(QPoint clientPixels) const;
    // The label part of a cell, in grid client pixels (header included); a null
    // rectangle for a row or column that does not exist.
    QRect subItemRect(int row, int column) const;
    int topIndex() const;  // 0 for an empty grid
    int columnWidthPixels(int column) const;  // 0 for a column that does not exist

    // Position in the parent widget, in twips.
    double Left() const;
    double Top() const;

signals:
    void AfterLabelEdit(const QString& newText);
    void ColumnClick(int headerIndex);  // the header's Index, from 1
    // button: 1 left, 2 right, 4 middle (0 another); shift: 1 Shift, 2 Ctrl, 4 Alt.
    // Emitted before the grid itself handles the press (selection, label editing).
    void MouseDown(int button, int shift, double xTwips, double yTwips);
    void MouseUp(int button, int shift, double xTwips, double yTwips);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class ListItemsCollection;
    friend class ColumnHeadersCollection;

    void finishLabelEdit();
    void sortRows();
    void showSortState();
    void sortOnceFilled();
    void emitMouse(QEvent* event);
    QPoint viewportOrigin() const;  // the viewport's top-left in client pixels
    int rowAtViewportY(int y) const;

    int sortKey_ = 0;
    int sortOrder_ = 0;
    bool sorted_ = false;
    int labelEdit_ = 0;
    bool sortAfterFillPending_ = false;
    LabelEditDelegate* labelDelegate_ = nullptr;
    QPersistentModelIndex committedLabel_;  // a label edit written, reported once its editor closes
};

}  // namespace morvik
