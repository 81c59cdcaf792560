#include "base/filereader.h"

#include "base/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace kestrune {

FileReader::FileReader(const std::filesystem::path& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw InOutError::fromErrno(errno);
    struct stat info { };
    int failure = 0;
    if (::fstat(m_fd, &info) != 0)
        failure = errno;
    else if (S_ISDIR(info.st_mode))
        failure = EISDIR;
    if (failure != 0) {
        ::close(m_fd);
        throw InOutError::fromErrno(failure);
    }
    m_size = info.st_size > 0 ? uint64_t(info.st_size) : 0;
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileReader::~FileReader()
{
    ::close(m_fd);
}

std::string_view FileReader::read(char* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, size);
        if (n >= 0)
            return std::string_view(buffer, size_t(n));
        if (errno != EINTR)
            throw InOutError::fromErrno(errno);
    }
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
