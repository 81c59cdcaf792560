// A text file's encoding: code page 936 comes back as it is; UTF-8 is converted character for
// character (a "?" where code page 936 has no form for one; ICU drops invisible ones such as a
// zero-width no-break space), and the result is never longer than the file.
#include "base/codepage.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = kestrune::textFileToCp936(bytes);
    if (text.size() > bytes.size())
        std::abort();

    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    if (!marked && !kestrune::isUtf8Text(bytes)) {
        if (text != bytes)
            std::abort();
        return 0;
    }
    if (!marked) {
        // Valid UTF-8: at most as many characters as lead bytes.
        size_t characters = 0;
        for (const char c : bytes)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (kestrune::fromCp936(text).size() > characters)
            std::abort();
    }
    return 0;
}
