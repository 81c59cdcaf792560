#include "search/progressfile.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/filereader.h"
#include "base/intconv.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace kestrune {

std::filesystem::path programFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return exe.parent_path();
    // Without /proc (some containers and chroots have none) the kernel still hands the program
    // the path that it was started by; the program never changes its working folder, so a
    // relative one still holds.
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (started && *started) {
        const auto path = std::filesystem::weakly_canonical(std::filesystem::absolute(started, ec), ec);
        if (!ec)
            return path.parent_path();
    }
    throw Error("找不到程序所在的文件夹，无法读写进度文件 kestrune.ini");
}

std::filesystem::path progressFileLocation(
    const std::filesystem::path& programFolder, const std::filesystem::path& configFolder)
{
    // The user's rights as a save will meet them (the effective ones: glibc's euidaccess() asks
    // the real ones when both are the same); a read-only file system counts as not writable.
    const bool writable = ::faccessat(AT_FDCWD, programFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    return (writable ? programFolder : configFolder) / "kestrune.ini";
}

std::string formatProgress(const ProgressValues& values)
{
    // The file names the keyword last started; keep the value within range so that it reads back.
    const int64_t stored = std::max<int64_t>(int64_t(values.keywordPos) - 1, std::numeric_limits<int32_t>::min());
    std::string text;
    text += values.keywordFile;
    text += "\r\n";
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
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    if (ec)
        throw InOutError::fromErrno(ec.value());
    // The program's folder may be writable by others: a link of theirs must not decide which file
    // of ours each save replaces.
    writeFileAtomically(path, formatProgress(values), Links::OwnOnly);
}

bool ProgressLines::feed(std::string_view bytes)
{
    for (const char c : bytes) {
        if (m_line == m_lines.size())
            break;
        if (c == '\n')
            ++m_line;
        else if (c != '\r')
            m_lines[m_line] += c;
    }
    return m_line < m_lines.size();
}

std::optional<std::array<std::string, 4>> readProgressLines(const std::filesystem::path& path)
{
    std::optional<FileReader> file = FileReader::openIfPresent(path, Links::OwnOnly);
    if (!file)
        return std::nullopt;
    ProgressLines lines;
    char buffer[65536];
    for (;;) {
        const std::string_view bytes = file->read(buffer, sizeof buffer);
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
    target.setDedupe((*lines)[2] == "qcyes");
    target.setInterval(strToInt((*lines)[3]));
}

} // namespace kestrune
