#include "search/keywordlist.h"

#include "base/linesplitter.h"

#include <stdexcept>

namespace kestrune {

KeywordList::KeywordList(std::string bytes)
    : m_text(std::move(bytes))
{
    const size_t nul = m_text.find('\0');
    if (nul != std::string::npos) {
        m_text.resize(nul);
        // A text cut short early (a UTF-16 file ends at its second byte) should not keep the
        // whole file's memory.
        if (m_text.size() < m_text.capacity() / 2)
            m_text.shrink_to_fit();
    }

    // Two passes over the text, so that the offsets take exactly their room and never twice it.
    const auto forEachStart = [this](auto&& onStart) {
        LineSplitter splitter;
        // In one piece of text every line but an unfinished last one comes as a view into it;
        // the last one is the text's tail.
        splitter.feed(m_text, [&](std::string_view line) { onStart(size_t(line.data() - m_text.data())); });
        splitter.finish([&](std::string_view line) { onStart(m_text.size() - line.size()); });
    };
    size_t count = 0;
    forEachStart([&](size_t) { ++count; });
    m_starts.reserve(count);
    forEachStart([&](size_t start) { m_starts.push_back(start); });
}

std::string_view KeywordList::at(size_t index) const
{
    if (index >= m_starts.size())
        throw std::out_of_range("keyword index out of range");
    return (*this)[index];
}

std::string_view KeywordList::operator[](size_t index) const
{
    const size_t start = m_starts[index];
    size_t end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size();
    // The line break that ends the line: LF, CR or CR LF. No line holds a CR or an LF of its own.
    if (end > start && m_text[end - 1] == '\n')
        --end;
    if (end > start && m_text[end - 1] == '\r')
        --end;
    return std::string_view(m_text).substr(start, end - start);
}

void KeywordList::clear()
{
    m_text = {};
    m_starts = {};
}

} // namespace kestrune
