#include "search/extract.h"

namespace kestrune {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One prefix step on the working copy `rest`, which it may shorten.
void prefixStep(std::string_view& rest, std::string_view prefix, NumberSink& sink)
{
    if (prefix.empty())
        return;
    const size_t at = rest.find(prefix);
    if (at == std::string_view::npos)
        return;
    rest = rest.substr(at, ScanWindow);
    size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits]))
        ++digits;
    const std::string_view run = rest.substr(0, digits);
    rest.remove_prefix(digits);
    if (run.size() != NumberLength)
        return;
    if (sink.dedupe() && sink.contains(run))
        return;
    sink.add(run);
}

} // namespace

void scanLine(std::string_view line, std::string_view prefix1, std::string_view prefix2, NumberSink& sink)
{
    // The working copy only ever loses bytes at either end, so a view of the line serves.
    std::string_view rest = line;
    for (int pass = 0; pass < ScanPasses; ++pass) {
        prefixStep(rest, prefix1, sink);
        prefixStep(rest, prefix2, sink);
    }
}

void scanLines(
    const std::vector<std::string>& lines, std::string_view prefix1, std::string_view prefix2, NumberSink& sink)
{
    for (const std::string& line : lines)
        scanLine(line, prefix1, prefix2, sink);
}

} // namespace kestrune
