/*
 * Presents the search results to Qt views as a flat list with one column. Numbers are appended one
 * at a time with insert notices, so an attached view hears of each new row. Each number is kept as
 * bytes and turned into text only when a view asks for it.
 */
#include "search/resultlistmodel.h"

#include "base/codepage.h"
#include "ui/qtstrings.h"

namespace kestrune {

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    // Any valid parent has no children, which keeps the model a flat list.
    return parent.isValid() ? 0 : int(m_list.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= m_list.size())
        return {};
    const std::string& item = m_list.at(size_t(index.row()));
    // Pure ASCII is copied byte for byte through Latin-1; anything else goes through the code page
    // 936 decoder.
    return isAscii(item) ? QString::fromLatin1(item.data(), qsizetype(item.size())) : fromCp936Bytes(item);
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("手机号码列表");
    return {};
}

void ResultListModel::append(std::string_view number)
{
    const int row = int(m_list.size());
    // The new row's number is the old size, so that size must be read before the append.
    beginInsertRows({}, row, row);
    m_list.append(number);
    endInsertRows();
}

void ResultListModel::clear()
{
    beginResetModel();
    m_list.clear();
    endResetModel();
}

} // namespace kestrune
