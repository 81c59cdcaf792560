#pragma once

#include "files/lineorder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kestrune::test {

// The merge the slow way, as a reference: each line looked up by halving search and inserted at
// its place unless the list holds a duplicate; then every line followed by CR LF.
inline std::string insertionMerge(const std::vector<std::string>& lines, const LineOrder& order)
{
    std::vector<std::string> list;
    for (const std::string& line : lines) {
        const auto place = std::lower_bound(list.begin(), list.end(), line,
            [&](const std::string& a, const std::string& b) { return order.compare(a, b) < 0; });
        if (place != list.end() && order.compare(*place, line) == 0)
            continue;
        list.insert(place, line);
    }
    std::string out;
    for (const std::string& line : list)
        out += line + "\r\n";
    return out;
}

} // namespace kestrune::test
