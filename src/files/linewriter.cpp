/*
 * Copies output lines, each ended by CR LF, into a one-megabyte buffer and hands the buffer to the
 * sink whenever the next line would not fit; the owner calls flush() after the last line, or what
 * is still gathered is never written.
 */
#include "files/linewriter.h"

#include "files/digitkeys.h"

#include <cstring>

namespace kestrune {

LineWriter::LineWriter(const OutputSink& write)
    : m_write(write)
    , m_buffer(new char[Size])
{
}

LineWriter::~LineWriter() = default;

void LineWriter::digits(uint64_t key)
{
    if (Size - m_used < MaxDigitLine + 2)
        flush();
    m_used += unpackDigits(key, m_buffer.get() + m_used);
    endLine();
}

void LineWriter::line(std::string_view line)
{
    if (Size - m_used < line.size() + 2) {
        flush();
        // A line longer than even the empty buffer goes to the sink on its own, followed by its CR
        // LF.
        if (Size < line.size() + 2) {
            m_write(line);
            m_write("\r\n");
            ++m_count;
            return;
        }
    }
    if (!line.empty())
        std::memcpy(m_buffer.get() + m_used, line.data(), line.size());
    m_used += line.size();
    endLine();
}

void LineWriter::flush()
{
    if (m_used != 0)
        m_write(std::string_view(m_buffer.get(), m_used));
    m_used = 0;
}

void LineWriter::endLine()
{
    m_buffer[m_used++] = '\r';
    m_buffer[m_used++] = '\n';
    ++m_count;
}

} // namespace kestrune
