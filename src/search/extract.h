#pragma once

#include <string>
#include <string_view>
#include <vector>

// Picks mobile numbers out of a page's lines. The scan is a fixed cut-and-take over a working
// copy of each line: three passes, each looking for the first prefix and then the second,
// cutting the line to at most 255 bytes from the prefix found, taking the digit run there and
// keeping it when it is exactly 11 digits long. It misses some numbers (a "13" in a year uses up
// a step; a number past the window is cut short), and it keeps doing so: the lists that users
// have saved were made by it, and a later run must add to them the same way. The cases of
// NumberScan in tests/core/test_extract.cpp hold it to that.
namespace kestrune {

inline constexpr int ScanPasses = 3;
inline constexpr size_t ScanWindow = 255;
inline constexpr size_t NumberLength = 11;

// Receives the candidates of a scan.
class NumberSink {
public:
    virtual ~NumberSink() = default;
    // Whether repeats are dropped; asked afresh for every candidate.
    virtual bool dedupe() = 0;
    // Whether the result list already holds `number`.
    virtual bool contains(std::string_view number) = 0;
    virtual void add(std::string_view number) = 0;
};

void scanLine(std::string_view line, std::string_view prefix1, std::string_view prefix2, NumberSink& sink);
void scanLines(
    const std::vector<std::string>& lines, std::string_view prefix1, std::string_view prefix2, NumberSink& sink);

} // namespace kestrune
