#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QTreeWidget>

namespace morvik {

class ListView;

// A handle on one grid row. Valid while the row exists; copying it is cheap.
class ListItem {
public:
    ListItem() = default;

    bool isNull() const { return item_ == nullptr; }

    QString Text() const;
    void setText(const QString& text);

    // Sub-item j (j >= 1) is the text of grid column j.
    QString SubItems(int j) const;
    void setSubItems(int j, const QString& text);

    // A row that never got a tag reports hasTag() false and Tag() 0.
    qint32 Tag() const;
    bool hasTag() const;
    void setTag(qint32 tag);

    bool Selected() const;
    void setSelected(bool selected);

private:
    friend class ListView;
    friend class ListItemsCollection;
    explicit ListItem(QTreeWidgetItem* item) : item_(item) {}
    QTreeWidgetItem* item_ = nullptr;
};

// The grid's rows, counted from 1.
class ListItemsCollection {
public:
    explicit ListItemsCollection(ListView* view) : view_(view) {}
    void Clear();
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
// client area including its header row; MouseDown and MouseUp report twips.
class ListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);
    ~ListView() override;

    ListItemsCollection ListItems() { return ListItemsCollection(this); }
    ColumnHeadersCollection ColumnHeaders() { return ColumnHeadersCollection(this); }

    // Sorting reorders the rows on display by one column's text.
    int SortKey() const;
    void setSortKey(int column);
    int SortOrder() const;  // 0 ascending, 1 descending
    void setSortOrder(int order);
    bool Sorted() const;
    void setSorted(bool sorted);

    // 0: a click on an already selected row lets the user edit its column-0 text;
    // 1: no such editing.
    int LabelEdit() const;
    void setLabelEdit(int mode);

    struct HitTestInfo {
        int item = -1;     // row from 0, -1 when no row is under the point
        int subItem = -1;  // column from 0, -1 when no column is under the point
    };
    HitTestInfo subItemHitTest(QPoint clientPixels) const;
    // The label part of a cell, in grid client pixels (header included).
    QRect subItemRect(int row, int column) const;
    int topIndex() const;
    int columnWidthPixels(int column) const;

    // Position in the parent window, in twips.
    double Left() const;
    double Top() const;

signals:
    void AfterLabelEdit(const QString& newText);
    void ColumnClick(int headerIndex);  // the header's Index, from 1
    void MouseDown(int button, int shift, double xTwips, double yTwips);
    void MouseUp(int button, int shift, double xTwips, double yTwips);
};

}  // namespace morvik
