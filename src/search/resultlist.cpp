#include "search/resultlist.h"

namespace kestrune {

std::string ResultList::toText() const
{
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
