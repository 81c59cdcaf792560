#pragma once

#include <string>
#include <string_view>
#include <vector>

// A result page's text as lines.
namespace kestrune {

inline constexpr size_t PageLineLimit = 4096;
// The most of a page's text that is read, in UTF-16 code units. A result page holds tens of KB;
// only a page made to be huge reaches this, and what stands past it is not read.
inline constexpr size_t PageTextLimit = 1'000'000;

// Cuts a page's text (UTF-16) to at most PageTextLimit code units, never between the halves of a
// surrogate pair or of a CR LF.
void limitPageText(std::u16string& text);

// Cuts the page's text (code page 936) at every CR LF; a lone CR or LF ends no line. Each line
// keeps at most its first 4096 bytes; an empty last line is not counted, so an empty text has
// no lines.
std::vector<std::string> splitPageLines(std::string_view text);

// Whether a line of the page is its line of page links: it holds "下一页", "[" and "]", and
// begins with "上一页" or "1".
bool isPageLinksLine(std::string_view line);
bool hasPageLinks(const std::vector<std::string>& lines);

} // namespace kestrune
