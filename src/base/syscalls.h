#pragma once

#include <sys/types.h>

#include <cerrno>
#include <string_view>

// The system calls that the program's file code repeats: again after a signal, and to the end.
namespace kestrune {

// Calls `call` (a system call that returns -1 and sets errno on failure) again for as long as it
// fails with EINTR, that is a signal came before it did anything; returns its last result.
template <class Call> auto retryInterrupted(Call&& call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// The system's write(2), or a stand-in that fails where a test wants it to.
using WriteCall = ssize_t (*)(int fd, const void* bytes, size_t size);

// Writes all of `bytes` to `fd`, a piece at a time as the system takes them. Throws InOutError: the
// system's error, or "Disk full" when a write takes nothing (the file can grow no more, and
// trying again would go on for ever).
void writeAll(int fd, std::string_view bytes, WriteCall write = nullptr);

} // namespace kestrune
