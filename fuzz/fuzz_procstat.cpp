// The process lines that the page view reads to watch its renderers: any bytes are read without
// a fault, and a stat line whose process name holds any bytes at all (blanks and brackets among
// them, as a process may name itself) gives back its parent's id.
#include "search/renderprocess.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kestrune::parentInStat(bytes);
    kestrune::residentPagesInStatm(bytes);

    // The kernel cuts a process name to 15 bytes and keeps no line break in it.
    if (size < 4)
        return 0;
    const int64_t parent = (int64_t(data[0]) << 16 | int64_t(data[1]) << 8 | data[2]) + 2;
    std::string name(bytes.substr(3, 15));
    for (char& c : name) {
        if (c == '\n' || c == '\0')
            c = '_';
    }
    const std::string stat = "4242 (" + name + ") S " + std::to_string(parent) + " 4242 4242 0 -1 4194560 1 0\n";
    if (kestrune::parentInStat(stat) != parent)
        std::abort();
    return 0;
}
