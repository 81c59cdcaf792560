#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text cut into lines by the rules of the program's text files: the keyword file and the merged
// data files.
namespace kestrune {

// Cuts joined data into lines. The text ends at its first NUL byte. A line ends at CR LF, at a CR
// alone or at an LF alone (so LF CR is two line ends); a last line without a line end is still a
// line, and a line end at the very end starts no further line.
class LineSplitter {
public:
    // Takes the next bytes and hands every line that they complete to `onLine`. False once the
    // text has ended at a NUL; later bytes are ignored.
    template <class OnLine> bool feed(std::string_view bytes, OnLine&& onLine);
    // The end of the data: hands over the last line if it has no line end.
    template <class OnLine> void finish(OnLine&& onLine);
    bool ended() const { return m_ended; }

private:
    std::string m_partial; // the start of a line that began in earlier bytes
    bool m_afterCr = false; // an LF here belongs to the CR before it
    bool m_ended = false;
};

// Every line of `bytes`, in order.
std::vector<std::string> splitLines(std::string_view bytes);

template <class OnLine> bool LineSplitter::feed(std::string_view bytes, OnLine&& onLine)
{
    if (m_ended)
        return false;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (m_afterCr && p != end) {
        m_afterCr = false;
        if (*p == '\n')
            ++p;
    }
    const char* start = p;
    while (p != end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Everything above CR is text; test the three special bytes only below it.
        if (c > '\r' || (c != '\r' && c != '\n' && c != '\0')) {
            ++p;
            continue;
        }
        if (c == '\0') {
            m_partial.append(start, size_t(p - start));
            m_ended = true;
            return false;
        }
        if (m_partial.empty()) {
            onLine(std::string_view(start, size_t(p - start)));
        } else {
            m_partial.append(start, size_t(p - start));
            onLine(std::string_view(m_partial));
            m_partial.clear();
        }
        ++p;
        if (c == '\r') {
            if (p == end)
                m_afterCr = true;
            else if (*p == '\n')
                ++p;
        }
        start = p;
    }
    m_partial.append(start, size_t(p - start));
    return true;
}

template <class OnLine> void LineSplitter::finish(OnLine&& onLine)
{
    if (!m_partial.empty())
        onLine(std::string_view(m_partial));
    m_partial.clear();
    m_afterCr = false;
    m_ended = true;
}

} // namespace kestrune
