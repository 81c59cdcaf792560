#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace kestrune {

// Takes pieces of the merged output in their order.
using OutputSink = std::function<void(std::string_view bytes)>;

// Gathers the merge's output lines, each followed by CR LF, into pieces of about a megabyte.
class LineWriter {
public:
    explicit LineWriter(const OutputSink& write);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void line(std::string_view line);
    // A line of digits packed as by packDigits().
    void digits(uint64_t key);
    // Hands over what is gathered.
    void flush();
    size_t count() const { return m_count; }

private:
    static constexpr size_t Size = size_t(1) << 20;

    void endLine();

    const OutputSink& m_write;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    size_t m_count = 0;
};

} // namespace kestrune
