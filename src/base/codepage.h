#pragma once

#include <string>
#include <string_view>

// Text inside the program is held as byte strings in code page 936 (GBK), as it stands in the
// keyword files, the progress file and the result pages. These convert at the edges.
namespace kestrune {

// Unicode text to code page 936; a character that has no form there becomes "?".
std::string toCp936(std::u16string_view text);
// Code page 936 bytes to Unicode text; a byte sequence that is not valid becomes U+FFFD.
std::u16string fromCp936(std::string_view bytes);

std::string utf8ToCp936(std::string_view utf8);
std::string cp936ToUtf8(std::string_view bytes);

} // namespace kestrune
