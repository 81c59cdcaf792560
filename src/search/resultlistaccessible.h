#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QItemSelection;
class QModelIndex;

namespace kestrune {

class ResultListView;

// How screen readers see the result list: a list whose children are its rows, one per number.
// Qt's own item view support only knows its own views, so without this the list would read as an
// empty pane holding two scroll bars.
//
// Row interfaces are made on first request and kept by row number, so a list of a million
// numbers costs nothing until a reader asks for a row, and then only that row.
class ResultListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ResultListAccessible(ResultListView* view);
    ~ResultListAccessible() override;

    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface: one column; a row is selected or not as a whole.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    ResultListView* view() const;
    void dropRows();

    // Row number to the id of its interface, for the rows asked for so far.
    mutable QHash<int, QAccessible::Id> m_rowIds;
};

// One row of the result list. It holds its row number, not the number itself, so that it always
// reads what the list shows now.
class ResultRowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    ResultRowAccessible(ResultListView* view, int row);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    const ResultListView* view() const { return m_view; }

private:
    friend class ResultListAccessible;
    QModelIndex index() const;

    QPointer<ResultListView> m_view;
    int m_row;
};

// Makes Qt ask ResultListAccessible for every ResultListView. Safe to call more than once.
void installResultListAccessibility();

// Tell screen readers that `current` became the current row, and which rows were selected or
// deselected. Both do nothing while no reader listens.
void announceCurrentRow(ResultListView* view, const QModelIndex& current);
void announceSelection(ResultListView* view, const QItemSelection& selected, const QItemSelection& deselected);

} // namespace kestrune
