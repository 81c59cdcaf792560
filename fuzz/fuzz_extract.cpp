// The number scan: what a line yields, and the bookkeeping of the list.
#include "search/extract.h"
#include "search/resultlist.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Sink : public kestrune::NumberSink {
public:
    explicit Sink(uint8_t switches)
        : m_switches(switches)
    {
    }
    // Bit n mod 8 of the switch byte answers the n-th call, so 0b00000101 answers yes, no, yes,
    // then no five times, and the pattern repeats every eight calls.
    bool dedupe() override { return (m_switches >> (m_asked++ % 8)) & 1; }
    bool contains(std::string_view number) override { return list.contains(number); }
    void add(std::string_view number) override
    {
        list.append(number);
        ++foundCount;
        added.emplace_back(number);
    }

    kestrune::ResultList list;
    int foundCount = 0;
    std::vector<std::string> added;

private:
    uint8_t m_switches;
    unsigned m_asked = 0;
};

bool isNumber(const std::string& s)
{
    if (s.size() != 11 || !(s.starts_with("13") || s.starts_with("15")))
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    Sink sink(data[0]);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    // The `<=` also scans the piece after the last LF, so "a\n" gives the lines "a" and "". The
    // loop ends once end reaches the text's size and start passes it.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const size_t before = sink.added.size();
        kestrune::scanLine(line, "13", "15", sink);
        // A line may yield at most six added numbers.
        if (sink.added.size() - before > 6)
            std::abort();
        // Each number added from this line must be 11 digits starting 13 or 15 and must appear as
        // it stands in the line.
        for (size_t i = before; i < sink.added.size(); ++i) {
            if (!isNumber(sink.added[i]) || line.find(sink.added[i]) == std::string::npos)
                std::abort();
        }
        // The list must hold one entry per add call, whatever dedupe answered.
        if (size_t(sink.foundCount) != sink.list.size())
            std::abort();
        start = end + 1;
    }
    return 0;
}
