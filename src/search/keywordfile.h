#pragma once

#include "search/keywordlist.h"

#include <filesystem>
#include <string>
#include <string_view>

// The keyword file: plain text, one keyword a line, blank lines included; in code page 936, or in
// UTF-8, as text editors on Linux save it.
namespace kestrune {

// The whole file in code page 936: a UTF-8 file is converted (textFileToCp936). Throws InOutError
// when it cannot be opened or read.
std::string readKeywordFile(const std::filesystem::path& path);

// The number of lines as a text-file reader counts them: a line ends at LF (a CR before it
// belongs to the line end; a lone CR ends nothing), and a byte 0x1A ends the file.
int countKeywordLines(std::string_view bytes);

// The keywords: CR LF, LF or a lone CR ends a line; a last line without a break is an entry;
// a break at the very end adds none; a NUL ends the text.
KeywordList loadKeywordList(std::string bytes);

} // namespace kestrune
