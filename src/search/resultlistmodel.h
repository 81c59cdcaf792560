#pragma once

#include "search/resultlist.h"

#include <QAbstractListModel>

namespace kestrune {

// The result list as the list view sees it: one column, "手机号码列表", one row per number.
class ResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const ResultList& list() const { return m_list; }
    void append(std::string_view number);
    void clear();

private:
    ResultList m_list;
};

} // namespace kestrune
