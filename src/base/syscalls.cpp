#include "base/syscalls.h"

#include "base/errors.h"

#include <unistd.h>

namespace kestrune {

void writeAll(int fd, std::string_view bytes, WriteCall write)
{
    if (!write)
        write = &::write;
    while (!bytes.empty()) {
        const ssize_t n = retryInterrupted([&] { return write(fd, bytes.data(), bytes.size()); });
        if (n < 0)
            throw InOutError::fromErrno(errno);
        if (n == 0)
            throw InOutError(101);
        bytes.remove_prefix(size_t(n));
    }
}

} // namespace kestrune
