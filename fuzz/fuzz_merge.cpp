// The merge against the plain way of doing it: every line looked up by halving search in a sorted
// list and inserted unless a duplicate is there. Both must give the same bytes, whatever the
// lines, and the line splitter must give the same lines whatever pieces the data comes in.
#include "files/datamerge.h"
#include "files/lineorder.h"
#include "mergereference.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The insertion is quadratic: keep inputs small.
    if (size < 2 || size > 4096)
        return 0;
    static const kestrune::LineOrder root("");
    static const kestrune::LineOrder chinese("zh_CN");
    const kestrune::LineOrder& order = data[0] & 1 ? chinese : root;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::vector<std::string> lines = kestrune::splitLines(bytes);
    for (const std::string& line : lines) {
        if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            std::abort();
    }
    // The same lines from two pieces, cut anywhere (also inside CR LF).
    const size_t cut = bytes.empty() ? 0 : data[1] % bytes.size();
    std::vector<std::string> pieces;
    kestrune::LineSplitter splitter;
    const auto add = [&](std::string_view line) { pieces.emplace_back(line); };
    splitter.feed(bytes.substr(0, cut), add);
    splitter.feed(bytes.substr(cut), add);
    splitter.finish(add);
    if (pieces != lines)
        std::abort();

    kestrune::LineMerger merger(order);
    for (const std::string& line : lines)
        merger.add(line);
    const kestrune::MergedLines merged = merger.finish();
    const std::string expected = kestrune::test::insertionMerge(lines, order);
    if (merged.bytes.view() != expected)
        std::abort();
    if (merged.count != size_t(std::count(expected.begin(), expected.end(), '\n')))
        std::abort();
    return 0;
}
