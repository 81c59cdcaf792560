/*
 * Keeps the results as a vector of strings with an open-addressing index of their positions beside
 * it. The index is rebuilt whole by grow() whenever appending would push it past half full.
 * Otherwise append() adds one slot in place. clear() drops both vectors, so the next append grows
 * the index from nothing.
 */
#include "search/resultlist.h"

#include "base/errors.h"

#include <functional>
#include <limits>

namespace kestrune {

namespace {

size_t hashOf(std::string_view item)
{
    return std::hash<std::string_view> {}(item);
}

} // namespace

size_t ResultList::slotFor(std::string_view item) const
{
    // The table is never full, so a probe always meets an empty slot or the item.
    const size_t mask = m_slots.size() - 1;
    size_t slot = hashOf(item) & mask;
    // A slot stores position + 1, so 0 can mean Empty.
    while (m_slots[slot] != Empty && m_items[m_slots[slot] - 1] != item)
        slot = (slot + 1) & mask;
    return slot;
}

bool ResultList::contains(std::string_view item) const
{
    if (m_slots.empty())
        return false;
    return m_slots[slotFor(item)] != Empty;
}

void ResultList::grow()
{
    // The size stays a power of two, starting at 64, so that & mask wraps a probe the way % would.
    m_slots.assign(m_slots.empty() ? 64 : m_slots.size() * 2, Empty);
    const size_t mask = m_slots.size() - 1;
    // Items are reindexed in list order, so a repeated item's slot points at its first position.
    for (size_t i = 0; i < m_items.size(); ++i) {
        size_t slot = hashOf(m_items[i]) & mask;
        while (m_slots[slot] != Empty) {
            if (m_items[m_slots[slot] - 1] == m_items[i])
                break; // a repeat: the index keeps its first position
            slot = (slot + 1) & mask;
        }
        if (m_slots[slot] == Empty)
            m_slots[slot] = uint32_t(i + 1);
    }
}

void ResultList::append(std::string_view item)
{
    // Positions + 1 must fit in uint32_t and must never equal Empty.
    if (m_items.size() >= std::numeric_limits<uint32_t>::max() - 1)
        throw Error("The result list is full");
    m_items.emplace_back(item);
    // Keep the load at one half or less.
    if (m_items.size() * 2 > m_slots.size()) {
        grow();
        return;
    }
    const size_t slot = slotFor(item);
    // A duplicate finds the earlier item's slot and leaves it as it is.
    if (m_slots[slot] == Empty)
        m_slots[slot] = uint32_t(m_items.size());
}

void ResultList::clear()
{
    m_items.clear();
    m_items.shrink_to_fit();
    m_slots.clear();
    m_slots.shrink_to_fit();
}

std::string ResultList::toText() const
{
    // The exact size is reserved: each item's bytes plus 2 for CR LF.
    size_t total = 0;
    for (const auto& item : m_items)
        total += item.size() + 2;
    std::string text;
    text.reserve(total);
    for (const auto& item : m_items) {
        text += item;
        text += "\r\n";
    }
    return text;
}

} // namespace kestrune
