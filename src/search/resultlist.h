#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The numbers found, in the order found. This is the one store of the results; the list view
// shows it through ResultListModel.
class ResultList {
public:
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const std::string& at(size_t index) const { return m_items[index]; }
    const std::vector<std::string>& items() const { return m_items; }

    void append(std::string item) { m_items.push_back(std::move(item)); }
    void clear() { m_items.clear(); }

    // One item a line, each followed by CR LF: the layout of a saved result file.
    std::string toText() const;

private:
    std::vector<std::string> m_items;
};

} // namespace kestrune
