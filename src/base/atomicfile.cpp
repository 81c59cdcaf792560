#include "base/atomicfile.h"

#include "base/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace kestrune {
namespace {

class TempFile {
public:
    explicit TempFile(const std::filesystem::path& target)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = target;
            m_path += ".tmp-" + std::to_string(random() % 1000000000u);
            // 0666 lets the user's umask decide the mode of a new file.
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0 || errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            throw InOutError::fromErrno(errno);
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }

    void close()
    {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            throw InOutError::fromErrno(errno);
    }
    void committed() { m_committed = true; }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_committed = false;
};

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw InOutError::fromErrno(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

void writeFileAtomically(const std::filesystem::path& requested, std::string_view bytes)
{
    if (requested.empty())
        throw InOutError(3);
    std::filesystem::path path = requested;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(path, ec);
        if (!ec)
            path = resolved;
    }

    struct stat existing { };
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw InOutError(5);

    TempFile temp(path);
    if (exists)
        ::fchmod(temp.fd(), existing.st_mode & 07777);
    writeAll(temp.fd(), bytes);
    if (::fsync(temp.fd()) != 0)
        throw InOutError::fromErrno(errno);
    temp.close();
    if (::rename(temp.path().c_str(), path.c_str()) != 0)
        throw InOutError::fromErrno(errno);
    temp.committed();
}

} // namespace kestrune
