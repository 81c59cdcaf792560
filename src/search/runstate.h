#pragma once

#include "search/keywordlist.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// The variables of a search run. They start zero, false or empty and are not cleared when a run
// ends, so that the next start can offer where the last one stood.
struct RunState {
    KeywordList keywords; // one entry per line of the keyword file, code page 936
    std::vector<std::string> pageLines; // the lines of the page just read
    int32_t keywordPos = 0; // index of the next keyword to start
    int32_t pageOffset = 0; // "pn" of the next page request
    std::string queryBase; // the current keyword's URL up to "&pn="; empty when it would be too long
    bool morePages = false;
    bool stopRequested = false;
    int32_t foundCount = 0;
    std::string numberPrefix1;
    std::string numberPrefix2;
};

} // namespace kestrune
