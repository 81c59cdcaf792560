#include "base/atomicfile.h"

#include "base/errors.h"
#include "base/syscalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace kestrune {

namespace {

// The file creation mask, read before main() while no other thread can create a file: reading it
// means setting it for a moment.
const mode_t processUmask = [] {
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}();

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that this user may write but not read cannot be synced; the rename stands anyway.
    if (fd < 0)
        return;
    const int failure = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems sync no folders; any other failure may lose the new name in a crash.
    if (failure != 0 && failure != EINVAL)
        throw InOutError::fromErrno(failure);
}

} // namespace

AtomicFile::AtomicFile(const std::filesystem::path& requested, Links links, WriteCall write)
    : m_write(write)
{
    if (requested.empty())
        throw InOutError(3);
    m_target = resolveLinks(requested, links);

    struct stat existing { };
    if (::lstat(m_target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            throw InOutError(5);
        // The replaced file is not truncated, but whoever may not truncate it may not replace it
        // either: open it for writing, as truncating would, without changing it.
        const int probe = ::open(m_target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (probe < 0)
            throw InOutError::fromErrno(errno);
        ::close(probe);
        m_mode = existing.st_mode & 07777;
    } else {
        m_mode = 0666 & ~processUmask;
    }

    // A short name, so that a target whose name has the longest length allowed still gets one;
    // mkostemp makes it 0600.
    std::string name = (m_target.parent_path() / ".kestrune-XXXXXX").string();
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw InOutError::fromErrno(errno);
    m_temp = name;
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
    writeAll(m_fd, bytes, m_write);
}

void AtomicFile::startWriteback()
{
    // Only a hint: where the system cannot, commit() does all the waiting.
    ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void AtomicFile::commit()
{
    if (::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0)
        throw InOutError::fromErrno(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throw InOutError::fromErrno(errno);
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        throw InOutError::fromErrno(errno);
    m_committed = true;
    syncFolder(m_target.parent_path());
}

void writeFileAtomically(
    const std::filesystem::path& path, std::string_view bytes, Links links, AtomicFile::WriteCall write)
{
    AtomicFile file(path, links, write);
    file.write(bytes);
    file.commit();
}

} // namespace kestrune
