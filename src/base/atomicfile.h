#pragma once

#include "base/links.h"
#include "base/syscalls.h"

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace kestrune {

// A file that replaces the file at its path in one step, so that no failure leaves a partial
// file: the bytes go to a new file in the same folder, which commit() renames over the target.
// The new file is made when the object is made, so that a target that cannot be written fails
// before any work is done for it. A symbolic link is followed to the file it names, whether that
// exists or not, and stays a link. The new bytes are readable by nobody else until commit() gives
// them the target's mode (a new file: 0666 less the umask). Every failure throws InOutError (the
// nearest code to the system's error) and leaves the target as it was; a file that is never
// committed leaves no trace.
class AtomicFile {
public:
    using WriteCall = kestrune::WriteCall;

    // An existing target that is not a regular file, or that this user may not write, is refused
    // with the error that opening it for writing gives ("File access denied" for a folder).
    explicit AtomicFile(const std::filesystem::path& path, Links links = Links::Follow, WriteCall write = nullptr);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // The file that commit() replaces: where the path given leads through its symbolic links.
    const std::filesystem::path& target() const { return m_target; }

    void write(std::string_view bytes);
    // Starts the disk on the bytes written so far without waiting for it, so that a long write
    // leaves commit() less to wait for.
    void startWriteback();
    // Puts the written bytes in the target's place, and syncs the folder so that the new name
    // survives a crash.
    void commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    mode_t m_mode = 0;
    WriteCall m_write;
    bool m_committed = false;
};

// Replaces the file at `path` with `bytes` through an AtomicFile.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, Links links = Links::Follow,
    AtomicFile::WriteCall write = nullptr);

} // namespace kestrune
