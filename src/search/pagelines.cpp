/*
 * Turns a result page's text into capped lines, trims its UTF-16 text to a fixed limit, and finds
 * the line of page links by its markers.
 */
#include "search/pagelines.h"

#include <algorithm>

namespace kestrune {
namespace {

// "下一页" and "上一页" in code page 936.
constexpr std::string_view NextPage = "\xCF\xC2\xD2\xBB\xD2\xB3";
constexpr std::string_view PreviousPage = "\xC9\xCF\xD2\xBB\xD2\xB3";

} // namespace

std::vector<std::string> splitPageLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, std::min(end - start, PageLineLimit)));
        // With no break found, start passes the end and the loop stops, so a text ending in CR LF
        // adds no empty line; "a\r\n\r\nb" gives "a", "", "b".
        start = end + 2;
    }
    return lines;
}

void limitPageText(std::u16string& text)
{
    if (text.size() <= PageTextLimit)
        return;
    size_t end = PageTextLimit;
    const char16_t last = text[end - 1];
    // text[end] exists because the text is longer than the limit; dropping a high surrogate or a
    // CR leaves PageTextLimit - 1 units.
    if ((last >= 0xD800 && last <= 0xDBFF) || (last == u'\r' && text[end] == u'\n'))
        --end;
    text.resize(end);
}

bool isPageLinksLine(std::string_view line)
{
    return line.find(NextPage) != std::string_view::npos && line.find('[') != std::string_view::npos
        && line.find(']') != std::string_view::npos && (line.starts_with(PreviousPage) || line.starts_with('1'));
}

bool hasPageLinks(const std::vector<std::string>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return isPageLinksLine(line); });
}

} // namespace kestrune
