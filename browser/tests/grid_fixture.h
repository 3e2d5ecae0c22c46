#pragma once

#include "browser/list_view.h"

#include <QHeaderView>
#include <QTest>
#include <QWidget>

namespace morvik::test {

// A shown 657 x 540 pixel grid at (12, 34) in a host window, with columns "A", "B"
// and "C" and `rows` rows; row n (from 1) reads "<n> ", "b<n>", "c<n>" and has
// tag 100 + n, as a loaded page would.
class GridFixture {
public:
    explicit GridFixture(int rows)
    {
        host_.resize(700, 600);
        grid_ = new ListView(&host_);
        grid_->setGeometry(12, 34, 657, 540);
        for (const char* title : {"A", "B", "C"})
            grid_->ColumnHeaders().Add(title);
        for (int n = 1; n <= rows; ++n) {
            ListItem row = grid_->ListItems().Add(QString::number(n) + " ");
            row.setSubItems(1, "b" + QString::number(n));
            row.setSubItems(2, "c" + QString::number(n));
            row.setTag(100 + n);
        }
        host_.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host_));
    }

    ListView& grid() { return *grid_; }
    QWidget& host() { return host_; }

    int headerHeight() const { return grid_->header()->height(); }
    int rowHeight() const { return grid_->visualItemRect(grid_->topLevelItem(0)).height(); }

    // Client pixels (inside the frame, header on top) to viewport pixels: the header
    // sits above the viewport and both start at the frame's inner left edge.
    QPoint clientToViewport(QPoint client) const { return client - QPoint(0, headerHeight()); }

    // The centre of a cell of an unscrolled grid with columns of the default width.
    QPoint cellCentre(int row, int column) const
    {
        return {column * ListView::kDefaultColumnWidth + ListView::kDefaultColumnWidth / 2,
                headerHeight() + row * rowHeight() + rowHeight() / 2};
    }

private:
    QWidget host_;
    ListView* grid_ = nullptr;
};

}  // namespace morvik::test
