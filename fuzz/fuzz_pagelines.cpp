// A page's text as lines: cut at CR LF only, 4096 bytes at most, nothing else lost.
#include "search/pagelines.h"

#include <cstdlib>
#include <string>

// Takes any bytes as a page's text and checks the split against it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto lines = kestrune::splitPageLines(text);
    bool cut = false;
    bool links = false;
    for (const auto& line : lines) {
        // Every line must stay within PageLineLimit and hold no CR LF, since the split cuts at
        // each pair.
        if (line.size() > kestrune::PageLineLimit || line.find("\r\n") != std::string::npos)
            std::abort();
        cut = cut || line.size() == kestrune::PageLineLimit;
        links = links || kestrune::isPageLinksLine(line);
    }
    if (links != kestrune::hasPageLinks(lines))
        std::abort();
    // A line of exactly the limit may end at a forced cut rather than at CR LF, so the text is
    // rebuilt only when no line reached it.
    if (!cut) {
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i)
            joined += (i ? "\r\n" : "") + lines[i];
        // The split keeps no empty line after a final CR LF, so the pair is put back here.
        if (!text.empty() && text.ends_with("\r\n"))
            joined += "\r\n";
        if (joined != text)
            std::abort();
    }
    return 0;
}
