// The progress file's line reader: any split of the bytes gives the same four lines, no line
// keeps a line break, and nothing after the fourth line matters.
#include "base/errors.h"
#include "base/intconv.h"
#include "search/progressfile.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks where the bytes are cut into two pieces.
    const size_t cut = data[0] % size;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    kestrune::ProgressLines whole;
    const bool wantsMore = whole.feed(bytes);

    kestrune::ProgressLines split;
    if (split.feed(bytes.substr(0, std::min(cut, bytes.size()))))
        split.feed(bytes.substr(std::min(cut, bytes.size())));
    if (split.lines() != whole.lines())
        std::abort();

    for (const auto& line : whole.lines()) {
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
    }
    if (!wantsMore) {
        // The fourth line is complete: more bytes change nothing.
        kestrune::ProgressLines longer;
        longer.feed(std::string(bytes) + "tail\r\nmore");
        if (longer.lines() != whole.lines())
            std::abort();
    }
    for (const size_t i : {1u, 3u}) {
        try {
            kestrune::strToInt(whole.lines()[i]);
        } catch (const kestrune::ConvertError&) {
        }
    }
    return 0;
}
