#pragma once

#include <QListWidget>
#include <QStringList>

namespace morvik {

// The list of the open database's tables. Files dropped on it and the right
// button's release are reported to the window, which decides what they mean.
class TableList : public QListWidget {
    Q_OBJECT
public:
    explicit TableList(QWidget* parent = nullptr);

signals:
    void filesDropped(const QStringList& localPaths);
    void MouseUp(int button, QPoint globalPos);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace morvik
