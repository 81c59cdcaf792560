/*
 * Feeds a whole buffer to one LineSplitter, then finishes it so an unended last line is kept.
 */
#include "base/linesplitter.h"

namespace kestrune {

std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    LineSplitter splitter;
    const auto add = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.feed(bytes, add);
    splitter.finish(add);
    return lines;
}

} // namespace kestrune
