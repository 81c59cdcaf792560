#pragma once

#include "base/wordlanes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Text cut into lines by the rules of the program's text files: the keyword file and the merged
// data files.
namespace kestrune {

// The first CR, LF or NUL at or after `p`, or `end`.
inline const char* findLineBreak(const char* p, const char* end)
{
    // Eight bytes at a time: the lowest lane flagged as zero is always a true one, and the text
    // rarely holds these bytes.
    constexpr uint64_t Ones = LaneOnes<8>;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        const uint64_t found
            = zeroLanes<8>(word) | zeroLanes<8>(word ^ (Ones * '\r')) | zeroLanes<8>(word ^ (Ones * '\n'));
        if (found != 0)
            return p + std::countr_zero(found) / 8;
    }
    for (; p != end; ++p) {
        if (*p == '\r' || *p == '\n' || *p == '\0')
            return p;
    }
    return end;
}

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

    // For a caller that keeps the data in a buffer of its own, so that no line is copied, however
    // long: `pending` holds the bytes not yet handed over, beginning with the unfinished line that
    // the last call left. Hands over every line that ends in them as a view into `pending`, and
    // returns how many bytes those lines and their line ends took; the rest is the new unfinished
    // line. Nothing is taken once the text has ended.
    template <class OnLine> size_t feedInPlace(std::string_view pending, OnLine&& onLine);
    // How many bytes of the unfinished line belong to the text: all, or those before the NUL.
    size_t unfinishedLength(size_t pendingSize) const { return m_ended ? m_scanned : pendingSize; }
    // The end of the data for feedInPlace(): hands over the unfinished line unless it is empty.
    template <class OnLine> void finishInPlace(std::string_view pending, OnLine&& onLine);

private:
    // Past the line break `c` at p[-1] (a CR takes the LF after it, also in the next bytes).
    const char* afterBreak(char c, const char* p, const char* end)
    {
        if (c == '\r') {
            if (p == end)
                m_afterCr = true;
            else if (*p == '\n')
                ++p;
        }
        return p;
    }

    std::string m_partial; // feed(): the start of a line that began in earlier bytes
    size_t m_scanned = 0; // feedInPlace(): bytes of the unfinished line known to hold no line end
    bool m_afterCr = false; // an LF here belongs to the CR before it
    bool m_ended = false;
};

// Every line of `bytes`, in order.
std::vector<std::string> splitLines(std::string_view bytes);

template <class OnLine> size_t LineSplitter::feedInPlace(std::string_view pending, OnLine&& onLine)
{
    if (m_ended)
        return 0;
    const char* const begin = pending.data();
    const char* const end = begin + pending.size();
    const char* start = begin;
    if (m_afterCr && start != end) {
        m_afterCr = false;
        if (*start == '\n')
            ++start;
    }
    for (const char* p = start + m_scanned;;) {
        p = findLineBreak(p, end);
        if (p == end)
            break;
        const char c = *p;
        if (c == '\0') {
            m_ended = true;
            m_scanned = size_t(p - start);
            return size_t(start - begin);
        }
        onLine(std::string_view(start, size_t(p - start)));
        p = afterBreak(c, p + 1, end);
        start = p;
    }
    m_scanned = size_t(end - start);
    return size_t(start - begin);
}

template <class OnLine> void LineSplitter::finishInPlace(std::string_view pending, OnLine&& onLine)
{
    const std::string_view last = pending.substr(0, unfinishedLength(pending.size()));
    if (!last.empty())
        onLine(last);
    m_scanned = 0;
    m_afterCr = false;
    m_ended = true;
}

template <class OnLine> bool LineSplitter::feed(std::string_view bytes, OnLine&& onLine)
{
    if (m_ended)
        return false;
    if (!m_partial.empty()) {
        // The line that began in earlier bytes goes on to the first line break.
        const char* const end = bytes.data() + bytes.size();
        const char* p = findLineBreak(bytes.data(), end);
        m_partial.append(bytes.data(), size_t(p - bytes.data()));
        if (p == end)
            return true;
        const char c = *p;
        if (c == '\0') {
            m_ended = true;
            return false;
        }
        onLine(std::string_view(m_partial));
        m_partial.clear();
        p = afterBreak(c, p + 1, end);
        bytes = std::string_view(p, size_t(end - p));
    }
    const size_t taken = feedInPlace(bytes, onLine);
    m_partial.assign(bytes.substr(taken, unfinishedLength(bytes.size() - taken)));
    m_scanned = 0;
    return !m_ended;
}

template <class OnLine> void LineSplitter::finish(OnLine&& onLine)
{
    if (!m_partial.empty())
        onLine(std::string_view(m_partial));
    m_partial.clear();
    m_scanned = 0;
    m_afterCr = false;
    m_ended = true;
}

} // namespace kestrune
