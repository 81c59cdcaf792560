#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The keyword list: the text of the keyword file, held once, and where each of its lines starts,
// so that a file of many short lines costs a small multiple of its size and not a string each.
class KeywordList {
public:
    class const_iterator;

    KeywordList() = default;
    // The lines of `bytes` by the keyword file's rules: CR LF, LF or a lone CR ends a line; a last
    // line without a break is an entry; a break at the very end adds none; a NUL ends the text.
    explicit KeywordList(std::string bytes);

    size_t size() const { return m_starts.size(); }
    bool empty() const { return m_starts.empty(); }
    // Entry `index`, without its line break; throws std::out_of_range past the end.
    std::string_view at(size_t index) const;
    std::string_view operator[](size_t index) const;
    const_iterator begin() const;
    const_iterator end() const;
    void clear();

private:
    std::string m_text; // the file's bytes up to the first NUL
    std::vector<size_t> m_starts; // where each line starts in m_text; it ends where the next begins
};

class KeywordList::const_iterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const KeywordList* list, size_t index)
        : m_list(list)
        , m_index(index)
    {
    }
    std::string_view operator*() const { return (*m_list)[m_index]; }
    const_iterator& operator++()
    {
        ++m_index;
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator before = *this;
        ++m_index;
        return before;
    }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

private:
    const KeywordList* m_list = nullptr;
    size_t m_index = 0;
};

inline KeywordList::const_iterator KeywordList::begin() const
{
    return {this, 0};
}

inline KeywordList::const_iterator KeywordList::end() const
{
    return {this, size()};
}

} // namespace kestrune
