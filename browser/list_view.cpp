#include "browser/list_view.h"

#include "label_edit_delegate.h"
#include "twips.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

namespace morvik {

namespace {

int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int shiftCode(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
           | (modifiers & Qt::AltModifier ? 4 : 0);
}

}  // namespace

ListView::ListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setWordWrap(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::SelectedClicked);
    // Qt would scroll a partly shown cell into view shortly after it is clicked,
    // moving it away from the editor the program places over it. Keyboard moves
    // and the program's selections scroll explicitly instead.
    setAutoScroll(false);

    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSectionsMovable(false);  // column numbers are field numbers
    head->setStretchLastSection(false);
    head->setSectionResizeMode(QHeaderView::Interactive);
    head->setDefaultSectionSize(kDefaultColumnWidth);
    head->setHighlightSections(false);
    connect(head, &QHeaderView::sectionClicked, this, [this](int column) {
        // A header click flips the header's own sort arrow; the program decides the
        // order, so show ours again before telling it.
        showSortState();
        emit ColumnClick(column + 1);
    });

    labelDelegate_ = new LabelEditDelegate(this);
    setItemDelegate(labelDelegate_);
    connect(labelDelegate_, &LabelEditDelegate::textCommitted, this,
            [this](const QModelIndex& index) { committedLabel_ = index; });

    viewport()->installEventFilter(this);
}

ListView::~ListView() = default;

// ---- sorting ----

int ListView::SortKey() const
{
    return sortKey_;
}

void ListView::setSortKey(int column)
{
    sortKey_ = column;
    sortRows();
}

int ListView::SortOrder() const
{
    return sortOrder_;
}

void ListView::setSortOrder(int order)
{
    sortOrder_ = order == 1 ? 1 : 0;
    sortRows();
}

bool ListView::Sorted() const
{
    return sorted_;
}

void ListView::setSorted(bool sorted)
{
    sorted_ = sorted;
    sortRows();
}

void ListView::showSortState()
{
    header()->setSortIndicatorShown(sorted_);
    header()->setSortIndicator(sortKey_ >= 0 ? sortKey_ : -1,
                               sortOrder_ == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ListView::sortRows()
{
    showSortState();
    if (!sorted_ || sortKey_ < 0 || sortKey_ >= columnCount())
        return;
    sortItems(sortKey_, sortOrder_ == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ListView::sortOnceFilled()
{
    // The rows of a page are added one by one by the handler that cleared the grid;
    // sort them together once that handler is done.
    if (sortAfterFillPending_)
        return;
    sortAfterFillPending_ = true;
    QTimer::singleShot(0, this, [this] {
        sortAfterFillPending_ = false;
        sortRows();
    });
}

// ---- label editing ----

int ListView::LabelEdit() const
{
    return labelEdit_;
}

void ListView::setLabelEdit(int mode)
{
    labelEdit_ = mode == 0 ? 0 : 1;
    setEditTriggers(labelEdit_ == 0 ? QAbstractItemView::SelectedClicked
                                    : QAbstractItemView::NoEditTriggers);
}

bool ListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only the first column is ever edited in place, and only in automatic mode. The
    // check also covers the delayed start of an edit a click asked for earlier.
    if (labelEdit_ != 0 || index.column() != 0)
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

void ListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeWidget::closeEditor(editor, hint);
    // Reported after the editor is gone, so that a handler may open a message box.
    const QPersistentModelIndex committed = committedLabel_;
    committedLabel_ = QPersistentModelIndex();
    if (!committed.isValid())
        return;
    if (const QTreeWidgetItem* row = topLevelItem(committed.row()))
        emit AfterLabelEdit(row->text(0));
}

void ListView::finishLabelEdit()
{
    if (QWidget* editor = labelDelegate_->openEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---- geometry ----

QPoint ListView::viewportOrigin() const
{
    return viewport()->geometry().topLeft() - contentsRect().topLeft();
}

int ListView::rowAtViewportY(int y) const
{
    // indexAt needs an x inside some column; any shown column will do.
    const QHeaderView* head = header();
    for (int visual = 0; visual < head->count(); ++visual) {
        const int column = head->logicalIndex(visual);
        if (head->isSectionHidden(column) || head->sectionSize(column) <= 0)
            continue;
        const QModelIndex index = indexAt(QPoint(columnViewportPosition(column), y));
        return index.isValid() ? index.row() : -1;
    }
    return -1;
}

ListView::HitTestInfo ListView::subItemHitTest(QPoint clientPixels) const
{
    HitTestInfo info;
    const QPoint p = clientPixels - viewportOrigin();
    if (clientPixels.y() < 0 || p.x() < 0 || p.x() >= viewport()->width()
        || p.y() >= viewport()->height())
        return info;
    info.subItem = header()->logicalIndexAt(p.x());
    if (p.y() >= 0)
        info.item = rowAtViewportY(p.y());
    return info;
}

QRect ListView::subItemRect(int row, int column) const
{
    if (row < 0 || row >= topLevelItemCount() || column < 0 || column >= columnCount())
        return {};
    return visualRect(model()->index(row, column)).translated(viewportOrigin());
}

int ListView::topIndex() const
{
    return qMax(0, rowAtViewportY(0));
}

int ListView::columnWidthPixels(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    return columnWidth(column);
}

double ListView::Left() const
{
    return pixelsToTwips(pos().x(), twipsPerPixel(this).x);
}

double ListView::Top() const
{
    return pixelsToTwips(pos().y(), twipsPerPixel(this).y);
}

// ---- mouse ----

void ListView::emitMouse(QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF client = mouse->position() + QPointF(viewportOrigin());
    const TwipsPerPixel tpp = twipsPerPixel(this);
    const int button = buttonCode(mouse->button());
    const int shift = shiftCode(mouse->modifiers());
    const double x = pixelsToTwips(client.x(), tpp.x);
    const double y = pixelsToTwips(client.y(), tpp.y);
    if (event->type() == QEvent::MouseButtonRelease)
        emit MouseUp(button, shift, x, y);
    else
        emit MouseDown(button, shift, x, y);
}

void ListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    QTreeWidget::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        scrollTo(currentIndex());
}

bool ListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:  // the second press of a double click
        case QEvent::MouseButtonRelease: {
            // The program's handler runs before the grid reacts to the press, and may
            // change the grid (LabelEdit, rows) or even end it. A label edit that the
            // click ends is reported first, while the edited row is still the
            // program's current row (leaving the editor usually did that already).
            const QPointer<ListView> alive(this);
            if (event->type() != QEvent::MouseButtonRelease)
                finishLabelEdit();
            if (alive)
                emitMouse(event);
            if (!alive)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

}  // namespace morvik
