#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kestrune {

// Bytes that do not fit in memory, in a file without a name in a folder: the file takes room on
// that folder's disk while the object lives, and none after it, also when the program ends
// without cleaning up.
class SpillFile {
public:
    // Throws InOutError.
    explicit SpillFile(const std::filesystem::path& folder);
    ~SpillFile();
    SpillFile(SpillFile&& other) noexcept;
    SpillFile& operator=(SpillFile&&) = delete;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Appends `bytes`. Throws InOutError.
    void write(std::string_view bytes);
    // The bytes from `offset` on, at most `size`, read into `buffer`; empty at the end. Throws
    // InOutError.
    std::string_view read(uint64_t offset, char* buffer, size_t size) const;

private:
    int m_fd = -1;
};

} // namespace kestrune
