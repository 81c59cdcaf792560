#pragma once

#include <memory>
#include <string>
#include <string_view>

struct UConverter;

// Text inside the program is held as byte strings in code page 936 (GBK), as it stands in the
// keyword files, the progress file and the result pages. These convert at the edges.
namespace kestrune {

// Unicode text to code page 936; a character that has no form there becomes "?".
std::string toCp936(std::u16string_view text);
// Code page 936 bytes to Unicode text; a byte sequence that is not valid becomes U+FFFD.
std::u16string fromCp936(std::string_view bytes);

std::string utf8ToCp936(std::string_view utf8);
std::string cp936ToUtf8(std::string_view bytes);

// Whether every byte is ASCII, which code page 936 keeps as it is.
bool isAscii(std::string_view bytes);

struct ConverterCloser {
    void operator()(UConverter* converter) const;
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// A new ICU converter for code page 936 that writes "?" for a character it has no form for.
// ICU converters keep state: each thread needs its own. Throws Error when ICU has none.
ConverterPtr openCp936Converter();

} // namespace kestrune
