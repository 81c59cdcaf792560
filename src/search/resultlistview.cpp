/*
 * Draws a single column of fixed-height rows under a header, scrolling vertically by whole rows.
 * The vertical scroll bar's value is the number of the first visible row. The horizontal bar's
 * value is a pixel offset shared with the header. Hit testing, painting, selection and scrolling
 * are all computed from the first row and the row height, with nothing stored per row. Appended
 * rows only widen the scroll range and repaint when they land on screen. Changes to the current
 * row and to the selection are passed on to the accessibility announcements.
 */
#include "search/resultlistview.h"

#include "search/resultlistaccessible.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace kestrune {

ResultListView::ResultListView(QWidget* parent)
    : QAbstractItemView(parent)
    , m_header(new QHeaderView(Qt::Horizontal, this))
    , m_rowHeight(fontMetrics().height() + 4)
{
    m_header->setSectionsClickable(false);
    m_header->setSectionsMovable(false);
    m_header->setStretchLastSection(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A resized column changes the horizontal scroll range and the painted width, so both are
    // refreshed.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    // ScrollPerItem makes the vertical bar count rows, which firstRow reads directly.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setSelectionBehavior(SelectRows);
    installResultListAccessibility();
}

void ResultListView::setModel(QAbstractItemModel* model)
{
    QAbstractItemView::setModel(model);
    // The header shares the model so it can show the model's header text for section 0.
    m_header->setModel(model);
    updateGeometries();
}

int ResultListView::columnWidth() const
{
    return m_header->sectionSize(0);
}

void ResultListView::setColumnWidth(int width)
{
    m_header->resizeSection(0, width);
}

int ResultListView::rowHeight() const
{
    return m_rowHeight;
}

void ResultListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        m_rowHeight = fontMetrics().height() + 4;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

int ResultListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int ResultListView::firstRow() const
{
    return verticalScrollBar()->value();
}

int ResultListView::wholeRows() const
{
    // This is never less than 1, so paging and the scroll range still move in a viewport shorter
    // than one row. For example, a height of 50 with 20-pixel rows gives 2.
    return std::max(1, viewport()->height() / rowHeight());
}

int ResultListView::shownRows() const
{
    // This is a ceiling division: height 50 with 20-pixel rows gives (50+19)/20 = 3.
    return (viewport()->height() + rowHeight() - 1) / rowHeight();
}

QRect ResultListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() != 0)
        return {};
    // Rows above the first visible row get a negative y; x follows the horizontal scroll.
    return QRect(-horizontalOffset(), (index.row() - firstRow()) * rowHeight(), columnWidth(), rowHeight());
}

void ResultListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int first = firstRow();
    switch (hint) {
    case PositionAtTop:
        verticalScrollBar()->setValue(row);
        break;
    case PositionAtBottom:
        // This puts the row on the last whole line. For row 100 with 2 whole rows, the first row
        // becomes 99.
        verticalScrollBar()->setValue(row - wholeRows() + 1);
        break;
    case PositionAtCenter:
        verticalScrollBar()->setValue(row - wholeRows() / 2);
        break;
    // The test uses shownRows, so a partly visible bottom row does not scroll.
    case EnsureVisible:
        if (row < first)
            verticalScrollBar()->setValue(row);
        else if (row >= first + shownRows())
            verticalScrollBar()->setValue(row - wholeRows() + 1);
        break;
    }
}

QModelIndex ResultListView::indexAt(const QPoint& point) const
{
    // A point right of the column or above the viewport hits no row.
    if (!model() || point.y() < 0 || point.x() + horizontalOffset() >= columnWidth())
        return {};
    const int row = firstRow() + point.y() / rowHeight();
    if (row >= rowCount())
        return {};
    return model()->index(row, 0, rootIndex());
}

QModelIndex ResultListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current row, -1 makes MoveDown land on row 0. The clamp at the end keeps page moves
    // and MoveUp inside 0..rows-1.
    int row = current.isValid() ? current.row() : -1;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = std::max(0, row - 1);
        break;
    case MoveDown:
    case MoveNext:
        row = row + 1;
        break;
    case MovePageUp:
        row = row - wholeRows();
        break;
    case MovePageDown:
        row = row + wholeRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        // There is only one column, so left and right keep the current row.
        return current;
    }
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int ResultListView::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

int ResultListView::verticalOffset() const
{
    return firstRow() * rowHeight();
}

void ResultListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags)
{
    const int rows = rowCount();
    if (rows == 0 || !selectionModel())
        return;
    const QRect r = rect.normalized();
    // The rectangle's y extent is mapped to rows and x is ignored. Clamping makes a drag past the
    // last row select up to that row.
    const int top = std::clamp(firstRow() + r.top() / rowHeight(), 0, rows - 1);
    const int bottom = std::clamp(firstRow() + r.bottom() / rowHeight(), 0, rows - 1);
    const QItemSelection selection(model()->index(top, 0, rootIndex()), model()->index(bottom, 0, rootIndex()));
    selectionModel()->select(selection, flags);
}

QRegion ResultListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        const int top = std::max(range.top(), firstRow());
        // Ranges are clipped to the screen, so a huge selection gives a region no taller than the
        // viewport.
        const int bottom = std::min(range.bottom(), firstRow() + shownRows());
        if (top <= bottom)
            region += QRect(
                -horizontalOffset(), (top - firstRow()) * rowHeight(), columnWidth(), (bottom - top + 1) * rowHeight());
    }
    return region;
}

void ResultListView::paintEvent(QPaintEvent*)
{
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    // Painting stops at whichever comes first: the model's last row or the last row on screen.
    const int last = std::min(rowCount(), firstRow() + shownRows()) - 1;
    for (int row = firstRow(); row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem rowOption = option;
        rowOption.rect = visualRect(index);
        if (selectionModel() && selectionModel()->isSelected(index))
            rowOption.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            rowOption.state |= QStyle::State_HasFocus;
        itemDelegateForIndex(index)->paint(&painter, rowOption, index);
    }
}

void ResultListView::updateVerticalRange()
{
    QScrollBar* bar = verticalScrollBar();
    // With 10 rows and 3 whole rows, the maximum is 7, so scrolling fully down leaves row 9 on the
    // bottom line.
    const int maximum = std::max(0, rowCount() - wholeRows());
    if (maximum == bar->maximum())
        return;
    // The scroll area hears of a range change through a queued signal, so that it can show or
    // hide the bar; a row added to a list that already scrolls needs no such notice, and one
    // queued event per added row would pile up while a page is scanned.
    const bool quiet = bar->maximum() > 0 && maximum > 0 && bar->value() <= maximum;
    // A blocker built on a null pointer blocks nothing. Because the value already lies within the
    // new range, setRange leaves the value unchanged.
    const QSignalBlocker blocker(quiet ? bar : nullptr);
    bar->setRange(0, maximum);
}

void ResultListView::updateScrollRanges()
{
    updateVerticalRange();
    verticalScrollBar()->setPageStep(wholeRows());
    verticalScrollBar()->setSingleStep(1);
    // The horizontal range is how far the column overhangs the viewport.
    horizontalScrollBar()->setRange(0, std::max(0, columnWidth() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void ResultListView::updateGeometries()
{
    const int headerHeight = m_header->sizeHint().height();
    // The top margin leaves a strip above the viewport, and the header is placed into it.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    m_header->setOffset(horizontalOffset());
    updateScrollRanges();
    QAbstractItemView::updateGeometries();
}

void ResultListView::scrollContentsBy(int dx, int)
{
    // Vertical scrolling only changes firstRow, so the whole viewport is repainted rather than
    // shifted.
    if (dx != 0)
        m_header->setOffset(horizontalOffset());
    viewport()->update();
}

void ResultListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    updateVerticalRange();
    // Rows appended below the screen cost only the range update, not a repaint.
    if (start < firstRow() + shownRows())
        viewport()->update();
}

void ResultListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    // The base call runs first, so the announcement sees the current row already set.
    announceCurrentRow(this, current);
}

void ResultListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    announceSelection(this, selected, deselected);
}

void ResultListView::reset()
{
    QAbstractItemView::reset();
    // After a clear, the scroll ranges must shrink to the empty model.
    updateGeometries();
    viewport()->update();
}

} // namespace kestrune
