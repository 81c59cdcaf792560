/*
 * Gives a read-write file in a folder whose space the kernel frees when the descriptor closes. It
 * first tries a nameless O_TMPFILE, and otherwise creates a named file and unlinks it at once.
 * Reads use pread at explicit offsets, so they never move the position that writes use.
 */
#include "files/spillfile.h"

#include "base/errors.h"
#include "base/syscalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

namespace kestrune {

SpillFile::SpillFile(const std::filesystem::path& folder)
{
    m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return;
    // File systems without nameless files: a new name, gone again at once.
    std::string name = (folder / ".kestrune-spill-XXXXXX").string();
    // mkostemp fills in the X's in place, which is why the name is a mutable copy.
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw InOutError::fromErrno(errno);
    ::unlink(name.c_str());
}

SpillFile::~SpillFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The moved-from object gets -1, so its destructor closes nothing.
SpillFile::SpillFile(SpillFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

void SpillFile::write(std::string_view bytes)
{
    writeAll(m_fd, bytes);
}

std::string_view SpillFile::read(uint64_t offset, char* buffer, size_t size) const
{
    const ssize_t n = retryInterrupted([&] { return ::pread(m_fd, buffer, size, off_t(offset)); });
    if (n < 0)
        throw InOutError::fromErrno(errno);
    // At end of file pread returns 0, giving an empty view.
    return std::string_view(buffer, size_t(n));
}

} // namespace kestrune
