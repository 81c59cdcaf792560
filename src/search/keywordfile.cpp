#include "search/keywordfile.h"

#include "base/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace kestrune {

std::string readKeywordFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw InOutError::fromErrno(errno);
    std::string bytes;
    struct stat info { };
    int failure = 0;
    if (::fstat(fd, &info) != 0)
        failure = errno;
    else if (S_ISDIR(info.st_mode))
        failure = EISDIR;
    else if (info.st_size > 0)
        bytes.reserve(size_t(info.st_size));
    char buffer[65536];
    while (failure == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failure = errno;
        if (n <= 0)
            break;
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    if (failure != 0)
        throw InOutError::fromErrno(failure);
    return bytes;
}

int countKeywordLines(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1A'));
    const size_t breaks = size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    const bool unfinished = !bytes.empty() && bytes.back() != '\n';
    return int(std::min<size_t>(breaks + (unfinished ? 1 : 0), size_t(std::numeric_limits<int>::max())));
}

std::vector<std::string> loadKeywordList(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(bytes.substr(start));
            break;
        }
        lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n')
            ++start;
    }
    return lines;
}

} // namespace kestrune
