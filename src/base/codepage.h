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

// The bytes of a text file that a person wrote, in code page 936. Text editors on Linux save
// UTF-8: a file that begins with UTF-8's byte-order mark, or that holds a character which only
// UTF-8 explains (isUtf8Text), is converted, a character that code page 936 cannot hold becoming
// "?". Any other file is code page 936 already and comes back as it is.
std::string textFileToCp936(std::string bytes);

// Whether bytes without a byte-order mark are UTF-8 text: valid UTF-8 (RFC 3629: no overlong
// forms, no surrogates) with a character beyond ASCII, and either a character of three bytes or
// more (all of Chinese) or bytes that are no valid code page 936. Short code page 936 text can be
// valid UTF-8 too, but then only with characters of two bytes, and it stays code page 936.
bool isUtf8Text(std::string_view bytes);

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
