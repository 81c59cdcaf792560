#pragma once

#include <QAbstractItemView>

class QHeaderView;

namespace kestrune {

// The result list's view: one column under a header, rows of one height. It keeps nothing per
// row, so appending a row and scrolling to it costs the same with a million rows as with ten.
class ResultListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ResultListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QHeaderView* header() const { return m_header; }
    int columnWidth() const;
    void setColumnWidth(int width);
    int rowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    // Scrolls as little as needed; a row that is partly visible counts as visible.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    int rowCount() const;
    int firstRow() const;
    // Rows that fit whole into the viewport, and rows that show at least in part.
    int wholeRows() const;
    int shownRows() const;
    void updateScrollRanges();
    void updateVerticalRange();

    QHeaderView* m_header = nullptr;
    int m_rowHeight = 0;
};

} // namespace kestrune
