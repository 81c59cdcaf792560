/*
 * Saves and loads four CRLF-ended lines of progress: the keyword file, a keyword position, a
 * dedupe flag written as "qcyes" or "qcno", and an interval. Saving builds the text with
 * formatProgress and hands it to writeFileAtomically. Loading reads chunks through ProgressLines,
 * which drops CRs and stops at the fourth LF, and then passes each parsed value to a
 * ProgressTarget. A path that is missing or names a directory leaves the target untouched.
 */
#include "files/progressfile.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/filereader.h"
#include "base/intconv.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace kestrune {

std::filesystem::path defaultProgressFilePath()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw InOutError::fromErrno(ec.value());
    return exe.parent_path() / "kestrune.ini";
}

std::string formatProgress(const ProgressValues& values)
{
    // The file names the keyword last started; keep the value within range so that it reads back.
    const int64_t stored = std::max<int64_t>(int64_t(values.keywordPos) - 1, std::numeric_limits<int32_t>::min());
    std::string text;
    text += values.keywordFile;
    text += "\r\n";
    // The subtraction happens in 64 bits and is then clamped, so a keywordPos of 5 is saved as 4
    // and INT32_MIN stays INT32_MIN instead of wrapping.
    text += std::to_string(stored);
    text += "\r\n";
    text += values.dedupe ? "qcyes" : "qcno";
    text += "\r\n";
    text += std::to_string(values.interval);
    text += "\r\n";
    return text;
}

void saveProgress(const std::filesystem::path& path, const ProgressValues& values)
{
    writeFileAtomically(path, formatProgress(values));
}

bool ProgressLines::feed(std::string_view bytes)
{
    for (const char c : bytes) {
        // Once the last line has its LF, the rest of the chunk is ignored.
        if (m_line == m_lines.size())
            break;
        if (c == '\n')
            ++m_line;
        else if (c != '\r')
            m_lines[m_line] += c;
    }
    // False once every line is complete, which tells the caller to stop reading.
    return m_line < m_lines.size();
}

std::optional<std::array<std::string, 4>> readProgressLines(const std::filesystem::path& path)
{
    struct stat info { };
    // A failed stat or a directory counts as no progress file at all.
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;

    FileReader file(path);
    ProgressLines lines;
    char buffer[65536];
    for (;;) {
        const std::string_view bytes = file.read(buffer, sizeof buffer);
        // Stops at end of file, or as soon as all lines are complete.
        if (bytes.empty() || !lines.feed(bytes))
            break;
    }
    return lines.lines();
}

void loadProgress(const std::filesystem::path& path, ProgressTarget& target)
{
    const auto lines = readProgressLines(path);
    if (!lines)
        return;
    target.setKeywordFile((*lines)[0]);
    target.setKeywordPos(strToInt((*lines)[1]));
    // Any text other than exactly "qcyes" turns dedupe off.
    target.setDedupe((*lines)[2] == "qcyes");
    target.setInterval(strToInt((*lines)[3]));
}

} // namespace kestrune
