// The keyword file: the list loses nothing but its line breaks, holds the lines that the splitter
// cuts, and the count agrees.
#include "base/linesplitter.h"
#include "search/keywordfile.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto list = kestrune::loadKeywordList(bytes);

    // The text up to its first NUL, with every line break made one LF and the last one dropped.
    std::string text = bytes.substr(0, bytes.find('\0'));
    std::string normal;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            normal += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            normal += text[i];
        }
    }
    if (!normal.empty() && normal.back() == '\n')
        normal.pop_back();
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
            std::abort();
        joined += i ? "\n" : "";
        joined += list[i];
    }
    if (joined != normal || (list.empty() != text.empty()))
        std::abort();
    // The list's offsets give the very lines that the splitter cuts.
    const std::vector<std::string> lines = kestrune::splitLines(bytes);
    if (!std::equal(list.begin(), list.end(), lines.begin(), lines.end()))
        std::abort();

    const int count = kestrune::countKeywordLines(bytes);
    const std::string counted = bytes.substr(0, bytes.find('\x1A'));
    const size_t breaks = size_t(std::count(counted.begin(), counted.end(), '\n'));
    if (count < 0 || size_t(count) > breaks + 1 || (count == 0) != counted.empty())
        std::abort();
    return 0;
}
