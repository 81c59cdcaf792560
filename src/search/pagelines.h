#pragma once

#include <string>
#include <string_view>
#include <vector>

// A result page's text as lines.
namespace kestrune {

inline constexpr size_t PageLineLimit = 4096;

// Cuts the page's text (code page 936) at every CR LF; a lone CR or LF ends no line. Each line
// keeps at most its first 4096 bytes; an empty last line is not counted, so an empty text has
// no lines.
std::vector<std::string> splitPageLines(std::string_view text);

// Whether a line of the page is its line of page links: it holds "下一页", "[" and "]", and
// begins with "上一页" or "1".
bool isPageLinksLine(std::string_view line);
bool hasPageLinks(const std::vector<std::string>& lines);

} // namespace kestrune
