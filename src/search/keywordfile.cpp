/*
 * Reads the keyword file as code page 936, counts its lines as a text-file reader does, and hands
 * the bytes to KeywordList.
 */
#include "search/keywordfile.h"

#include "base/codepage.h"
#include "base/filereader.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrune {

std::string readKeywordFile(const std::filesystem::path& path)
{
    return textFileToCp936(readWholeFile(path));
}

int countKeywordLines(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1A'));
    const size_t breaks = size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    // Example: "a\nb" counts one LF plus the unfinished "b", so 2; an empty text gives 0.
    const bool unfinished = !bytes.empty() && bytes.back() != '\n';
    return int(std::min<size_t>(breaks + (unfinished ? 1 : 0), size_t(std::numeric_limits<int>::max())));
}

KeywordList loadKeywordList(std::string bytes)
{
    return KeywordList(std::move(bytes));
}

} // namespace kestrune
