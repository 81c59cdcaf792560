#include "base/atomicfile.h"

#include "base/errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

namespace kestrune {

AtomicFile::AtomicFile(const std::filesystem::path& requested)
{
    if (requested.empty())
        throw InOutError(3);
    m_target = requested;
    std::error_code ec;
    if (std::filesystem::is_symlink(m_target, ec)) {
        const auto resolved = std::filesystem::weakly_canonical(m_target, ec);
        if (!ec)
            m_target = resolved;
    }

    struct stat existing { };
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw InOutError(5);

    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = m_target;
        m_temp += ".tmp-" + std::to_string(random() % 1000000000u);
        // 0666 lets the user's umask decide the mode of a new file.
        m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        throw InOutError::fromErrno(errno);
    if (exists)
        ::fchmod(m_fd, existing.st_mode & 07777);
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temp.c_str());
}

void AtomicFile::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw InOutError::fromErrno(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void AtomicFile::startWriteback()
{
    // Only a hint: where the system cannot, commit() does all the waiting.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void AtomicFile::commit()
{
    if (::fsync(m_fd) != 0)
        throw InOutError::fromErrno(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throw InOutError::fromErrno(errno);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        throw InOutError::fromErrno(errno);
    m_committed = true;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes)
{
    AtomicFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace kestrune
