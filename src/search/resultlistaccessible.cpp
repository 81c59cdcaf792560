/*
 * Gives the result list view a screen-reader face as a one-column table whose rows are spoken from
 * the model. A factory installed once hands Qt a ResultListAccessible for each ResultListView.
 * That list object makes a ResultRowAccessible only when a row is asked for, registers it with
 * QAccessible and keeps its id by row number in m_rowIds. modelChange renumbers or deletes those
 * cached rows as the model changes. Rows hold only the view and a row number and read the model on
 * every question.
 */
#include "search/resultlistaccessible.h"

#include "search/resultlistview.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace kestrune {

namespace {

QAccessibleInterface* createResultListAccessible(const QString& className, QObject* object)
{
    // Qt asks once per class from the object's own class up; answering only for our own class
    // leaves every other widget to Qt.
    if (className != QLatin1String(ResultListView::staticMetaObject.className()))
        return nullptr;
    // The name check alone does not prove the type; qobject_cast confirms it before the view is
    // used.
    if (auto* view = qobject_cast<ResultListView*>(object))
        return new ResultListAccessible(view);
    return nullptr;
}

} // namespace

// ---- the list ----

ResultListAccessible::ResultListAccessible(ResultListView* view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

ResultListAccessible::~ResultListAccessible()
{
    // Row interfaces made by child() are deleted with the list.
    dropRows();
}

ResultListView* ResultListAccessible::view() const
{
    // The factory only creates this for a ResultListView. The object may still be null once the
    // widget is gone, so every caller checks it.
    return static_cast<ResultListView*>(object());
}

void ResultListAccessible::dropRows()
{
    // Deleting through QAccessible also takes each row out of its registry.
    for (const QAccessible::Id id : std::as_const(m_rowIds))
        QAccessible::deleteAccessibleInterface(id);
    m_rowIds.clear();
}

QAccessible::State ResultListAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    if (const ResultListView* v = view()) {
        const auto mode = v->selectionMode();
        // Any selection mode that allows more than one row reports multiSelectable; only
        // ExtendedSelection also reports extSelectable.
        st.multiSelectable = mode == QAbstractItemView::MultiSelection
            || mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::ContiguousSelection;
        st.extSelectable = mode == QAbstractItemView::ExtendedSelection;
    }
    return st;
}

QString ResultListAccessible::text(QAccessible::Text t) const
{
    const ResultListView* v = view();
    // Only the Name of a view with no accessible name of its own is replaced; every other text
    // comes from the base class.
    if (t != QAccessible::Name || !v || !v->accessibleName().isEmpty())
        return QAccessibleWidget::text(t);
    // Unnamed, the list reads as the caption above it.
    return columnDescription(0);
}

int ResultListAccessible::rowCount() const
{
    const ResultListView* v = view();
    // Rows are counted under the view's root index; with no view or model there are none.
    return v && v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
}

int ResultListAccessible::columnCount() const
{
    // The list has one column while a model is set, and none without.
    return view() && view()->model() ? 1 : 0;
}

int ResultListAccessible::childCount() const
{
    return rowCount();
}

QAccessibleInterface* ResultListAccessible::child(int index) const
{
    if (index < 0 || index >= rowCount())
        return nullptr;
    // A cached id whose interface has been deleted elsewhere gives null; the stale entry is erased
    // and a new row is made.
    if (const auto found = m_rowIds.constFind(index); found != m_rowIds.constEnd()) {
        if (QAccessibleInterface* row = QAccessible::accessibleInterface(*found))
            return row;
        m_rowIds.erase(found);
    }
    auto* row = new ResultRowAccessible(view(), index);
    // Registering hands the interface to QAccessible; the kept id lets dropRows() and
    // modelChange() find and delete it later.
    m_rowIds.insert(index, QAccessible::registerAccessibleInterface(row));
    return row;
}

int ResultListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* row = dynamic_cast<const ResultRowAccessible*>(child);
    // A row of another view, or one whose number is no longer in the model, is not a child here.
    if (!row || !row->view() || row->view() != view() || !row->isValid())
        return -1;
    return row->rowIndex();
}

QAccessibleInterface* ResultListAccessible::childAt(int x, int y) const
{
    const ResultListView* v = view();
    if (!v)
        return nullptr;
    // x and y are screen coordinates. A point over the header or a scroll bar falls outside the
    // viewport and has no child.
    const QPoint point = v->viewport()->mapFromGlobal(QPoint(x, y));
    if (!v->viewport()->rect().contains(point))
        return nullptr;
    const QModelIndex index = v->indexAt(point);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* ResultListAccessible::focusChild() const
{
    const ResultListView* v = view();
    const QModelIndex current = v ? v->currentIndex() : QModelIndex();
    // The focus child is the current row, whether or not it is selected.
    return current.isValid() ? child(current.row()) : nullptr;
}

void* ResultListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Readers get the table interface for rows and selection; other interface types go to the base
    // class.
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ResultListAccessible::cellAt(int row, int column) const
{
    // There is only column 0, and a cell is its row's interface.
    return column == 0 ? child(row) : nullptr;
}

QString ResultListAccessible::columnDescription(int column) const
{
    const ResultListView* v = view();
    if (!v || !v->model())
        return {};
    // The header of column 0 also names an unnamed list, as text() uses it.
    return v->model()->headerData(column, Qt::Horizontal).toString();
}

QList<int> ResultListAccessible::selectedRows() const
{
    QList<int> rows;
    const ResultListView* v = view();
    if (!v || !v->selectionModel())
        return rows;
    const QModelIndexList selected = v->selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex& index : selected)
        rows.append(index.row());
    // Sorted ascending, so selectedCells() lists rows from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ResultListAccessible::selectedRowCount() const
{
    const ResultListView* v = view();
    return v && v->selectionModel() ? int(v->selectionModel()->selectedRows().size()) : 0;
}

int ResultListAccessible::selectedCellCount() const
{
    // With one column, each selected row is one selected cell.
    return selectedRowCount();
}

QList<QAccessibleInterface*> ResultListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    // child() creates any row interface not yet made.
    for (const int row : selectedRows())
        cells.append(child(row));
    return cells;
}

bool ResultListAccessible::isRowSelected(int row) const
{
    const ResultListView* v = view();
    // Rows are tested under the root index, as rowCount() counts them.
    return v && v->selectionModel() && v->selectionModel()->isRowSelected(row, v->rootIndex());
}

bool ResultListAccessible::selectRow(int row)
{
    ResultListView* v = view();
    if (!v || !v->selectionModel() || row < 0 || row >= rowCount())
        return false;
    // Without Clear, the row joins the existing selection, as it does in Multi and Extended mode.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    switch (v->selectionMode()) {
    case QAbstractItemView::NoSelection:
        return false;
    case QAbstractItemView::SingleSelection:
        flags |= QItemSelectionModel::Clear;
        break;
    case QAbstractItemView::ContiguousSelection:
        // A row that does not touch the selection starts a new one.
        if (!isRowSelected(row - 1) && !isRowSelected(row + 1))
            flags |= QItemSelectionModel::Clear;
        break;
    default:
        break;
    }
    v->selectionModel()->select(v->model()->index(row, 0, v->rootIndex()), flags);
    return true;
}

bool ResultListAccessible::unselectRow(int row)
{
    ResultListView* v = view();
    if (!v || !v->selectionModel() || !isRowSelected(row))
        return false;
    const QAbstractItemModel* model = v->model();
    // Taking a row out of a contiguous selection takes everything below it too, so that what
    // stays is still one block.
    const int last = v->selectionMode() == QAbstractItemView::ContiguousSelection ? rowCount() - 1 : row;
    v->selectionModel()->select(
        QItemSelection(model->index(row, 0, v->rootIndex()), model->index(last, 0, v->rootIndex())),
        QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void ResultListAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    const int first = event->firstRow();
    const int last = event->lastRow();
    switch (event->modelChangeType()) {
    case QAccessibleTableModelChangeEvent::DataChanged:
        // Rows read the model when asked; nothing is kept that could be stale.
        return;
    case QAccessibleTableModelChangeEvent::RowsInserted:
    case QAccessibleTableModelChangeEvent::RowsRemoved: {
        // A range that makes no sense falls through to dropRows().
        if (first < 0 || last < first)
            break;
        const bool inserted = event->modelChangeType() == QAccessibleTableModelChangeEvent::RowsInserted;
        const int count = last - first + 1;
        QHash<int, QAccessible::Id> moved;
        for (auto it = m_rowIds.cbegin(); it != m_rowIds.cend(); ++it) {
            auto* row = static_cast<ResultRowAccessible*>(QAccessible::accessibleInterface(it.value()));
            // An entry whose interface has been deleted is left out of the new map and so is
            // dropped.
            if (!row)
                continue;
            // Rows above the change keep their numbers. Example: inserting rows 2 to 4 (count 3)
            // moves cached row 5 to 8, while removing rows 2 to 4 moves it to 2 and deletes cached
            // rows 2, 3 and 4.
            if (it.key() < first) {
                moved.insert(it.key(), it.value());
            } else if (inserted || it.key() > last) {
                row->m_row = inserted ? it.key() + count : it.key() - count;
                moved.insert(row->m_row, it.value());
            } else {
                QAccessible::deleteAccessibleInterface(it.value());
            }
        }
        m_rowIds = std::move(moved);
        return;
    }
    default:
        break;
    }
    // Any other change, such as a reset, discards every cached row; child() makes new ones when
    // they are asked for.
    dropRows();
}

// ---- one row ----

ResultRowAccessible::ResultRowAccessible(ResultListView* view, int row)
    : m_view(view)
    , m_row(row)
{
}

QModelIndex ResultRowAccessible::index() const
{
    if (!m_view || !m_view->model())
        return {};
    // The index is rebuilt on each call from the stored number. It is invalid once the view has
    // gone or the row lies past the model's end.
    return m_view->model()->index(m_row, 0, m_view->rootIndex());
}

bool ResultRowAccessible::isValid() const
{
    return index().isValid();
}

QWindow* ResultRowAccessible::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ResultRowAccessible::parent() const
{
    // The parent is whatever interface QAccessible gives the view, which the factory makes a
    // ResultListAccessible.
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString ResultRowAccessible::text(QAccessible::Text t) const
{
    const QModelIndex i = index();
    if (!i.isValid())
        return {};
    switch (t) {
    case QAccessible::Name: {
        const QString spoken = i.data(Qt::AccessibleTextRole).toString();
        // The model's accessible text is preferred, with the display text as the fallback.
        return spoken.isEmpty() ? i.data(Qt::DisplayRole).toString() : spoken;
    }
    case QAccessible::Description:
        return i.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return {};
    }
}

QRect ResultRowAccessible::rect() const
{
    const QModelIndex i = index();
    if (!i.isValid())
        return {};
    const QRect local = m_view->visualRect(i);
    // visualRect() is in viewport coordinates, and accessible rectangles are given in screen
    // coordinates.
    return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State ResultRowAccessible::state() const
{
    QAccessible::State st;
    const QModelIndex i = index();
    if (!i.isValid()) {
        // A row past the model's end reports only that it is invalid.
        st.invalid = true;
        return st;
    }
    st.selectable = m_view->selectionMode() != QAbstractItemView::NoSelection;
    st.selected = isSelected();
    st.focusable = m_view->focusPolicy() != Qt::NoFocus;
    st.focused = m_view->currentIndex() == i;
    st.invisible = !m_view->isVisible();
    // A row is offscreen when the view is hidden or the row is scrolled out of the viewport.
    st.offscreen = st.invisible || !m_view->viewport()->rect().intersects(m_view->visualRect(i));
    return st;
}

bool ResultRowAccessible::isSelected() const
{
    const QModelIndex i = index();
    return i.isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(i);
}

void* ResultRowAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    // A row offers no interface but the table cell.
    return nullptr;
}

// ---- wiring ----

void installResultListAccessibility()
{
    // The static initializer runs once, so the factory is installed once however often this is
    // called.
    static const bool installed = [] {
        QAccessible::installFactory(createResultListAccessible);
        return true;
    }();
    static_cast<void>(installed);
}

void announceCurrentRow(ResultListView* view, const QModelIndex& current)
{
    // Nothing is sent when no reader is active, when the index is invalid, or when the view does
    // not have the focus.
    if (!QAccessible::isActive() || !current.isValid() || !view->hasFocus())
        return;
    QAccessibleEvent event(view, QAccessible::Focus);
    // The child is given by row number, the same index child() takes.
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}

void announceSelection(ResultListView* view, const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!QAccessible::isActive())
        return;
    // One event per row while the change is small; a larger one (a whole block selected at once)
    // is reported as a change somewhere in the list, which readers then ask about themselves.
    constexpr qsizetype Limit = 32;
    qsizetype rows = 0;
    // Rows selected and rows deselected count together. Example: selecting rows 0 to 99 at once
    // counts 100, which is over 32, so one SelectionWithin event is sent.
    for (const QItemSelection* part : {&selected, &deselected})
        for (const QItemSelectionRange& range : *part)
            rows += range.height();
    if (rows > Limit) {
        QAccessibleEvent event(view, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
        return;
    }
    const auto send = [view](const QItemSelection& selection, QAccessible::Event type) {
        for (const QItemSelectionRange& range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                QAccessibleEvent event(view, type);
                event.setChild(row);
                QAccessible::updateAccessibility(&event);
            }
        }
    };
    // Removals are sent before additions.
    send(deselected, QAccessible::SelectionRemove);
    send(selected, QAccessible::SelectionAdd);
}

} // namespace kestrune
