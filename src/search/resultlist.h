#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The numbers found, in the order found: the one store of the results. A hash index over the
// items answers "is this number listed?" without walking the list; it holds positions in the
// list, not copies of the numbers, and follows every change of the list.
class ResultList {
public:
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const std::string& at(size_t index) const { return m_items[index]; }

    void append(std::string_view item);
    void clear();
    // Whether an item equals `item` byte for byte.
    bool contains(std::string_view item) const;

    // One item a line, each followed by CR LF: the layout of a saved result file.
    std::string toText() const;

private:
    static constexpr uint32_t Empty = 0;

    size_t slotFor(std::string_view item) const;
    void grow();

    std::vector<std::string> m_items;
    // Open addressing with linear probing: each slot holds an item's position + 1, or Empty.
    std::vector<uint32_t> m_slots;
};

} // namespace kestrune
