#include "base/filereader.h"

#include "base/errors.h"
#include "base/syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace kestrune {

int FileReader::openRegular(const std::filesystem::path& requested, Links links)
{
    // O_NONBLOCK: a pipe put in the file's place between the two checks below cannot block the
    // open, and a pseudo-file that would wait for data fails its read instead.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    std::filesystem::path path = requested;
    if (links == Links::OwnOnly) {
        path = resolveLinks(requested, links);
        // A link put there after the check is not followed.
        flags |= O_NOFOLLOW;
    }
    // Opening a device can act on it (a tape rewinds, a serial line hangs up), so look first; the
    // check of the descriptor below is the one that counts.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return NotRegular;
    m_fd = ::open(path.c_str(), flags);
    if (m_fd < 0)
        return errno;
    int failure = 0;
    if (::fstat(m_fd, &info) != 0)
        failure = errno;
    else if (!S_ISREG(info.st_mode))
        failure = NotRegular;
    if (failure != 0) {
        ::close(std::exchange(m_fd, -1));
        return failure;
    }
    m_size = info.st_size > 0 ? uint64_t(info.st_size) : 0;
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return 0;
}

FileReader::FileReader(const std::filesystem::path& path, Links links)
{
    const int failure = openRegular(path, links);
    if (failure == NotRegular)
        throw InOutError(5);
    if (failure != 0)
        throw InOutError::fromErrno(failure);
}

FileReader::FileReader(FileReader&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
{
}

std::optional<FileReader> FileReader::openIfPresent(const std::filesystem::path& path, Links links)
{
    FileReader file;
    const int failure = file.openRegular(path, links);
    if (failure == 0)
        return std::optional<FileReader>(std::move(file));
    if (failure == NotRegular || failure == ENOENT || failure == ENOTDIR)
        return std::nullopt;
    throw InOutError::fromErrno(failure);
}

FileReader::~FileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string_view FileReader::read(char* buffer, size_t size)
{
    const ssize_t n = retryInterrupted([&] { return ::read(m_fd, buffer, size); });
    if (n < 0)
        throw InOutError::fromErrno(errno);
    return std::string_view(buffer, size_t(n));
}

std::string readWholeFile(const std::filesystem::path& path)
{
    FileReader file(path);
    std::string bytes;
    bytes.reserve(file.sizeHint());
    constexpr size_t BufferSize = 65536;
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (;;) {
        const std::string_view piece = file.read(buffer.get(), BufferSize);
        if (piece.empty())
            return bytes;
        bytes.append(piece);
    }
}

} // namespace kestrune
