#pragma once

#include "search/keywordlist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// The variables of a search run. They start zero, false or empty and are not cleared when a run
// ends, so that the next start can offer where the last one stood.
struct RunState {
    kestrune::KeywordList KeywordList; // one entry per line of the keyword file, code page 936
    std::vector<std::string> PageLines; // the lines of the page just read
    int32_t KeywordPos = 0; // index of the next keyword to start
    int32_t PageOffset = 0; // "pn" of the next page request
    std::string QueryBase; // the current keyword's URL up to "&pn="; empty when it would be too long
    bool MorePages = false;
    bool StopRequested = false;
    int32_t FoundCount = 0;
    std::string NumberPrefix1;
    std::string NumberPrefix2;
};

} // namespace kestrune
