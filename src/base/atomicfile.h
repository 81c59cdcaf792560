#pragma once

#include <filesystem>
#include <string_view>

namespace kestrune {

// A file that replaces the file at its path in one step, so that no failure leaves a partial
// file: the bytes go to a new file in the same folder, which commit() renames over the target.
// The new file is made when the object is made, so that a target that cannot be written fails
// before any work is done for it. A file that already exists keeps its permissions; a symbolic
// link is written through. Every failure throws InOutError (the nearest code to the system's
// error) and leaves the target as it was; a file that is never committed leaves no trace.
class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    // Starts the disk on the bytes written so far without waiting for it, so that a long write
    // leaves commit() less to wait for.
    void startWriteback();
    // Puts the written bytes in the target's place.
    void commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    bool m_committed = false;
};

// Replaces the file at `path` with `bytes` through an AtomicFile.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace kestrune
