#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrune {

// Reads a file that the user names, from the start to the end: the keyword file, the progress
// file and the merge's inputs all come in through here.
class FileReader {
public:
    // Opens `path`. A path that cannot be opened, or that names a folder, throws InOutError with
    // the code nearest to the system's reason.
    explicit FileReader(const std::filesystem::path& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The file's size when it was opened: a hint for a buffer, not a promise.
    uint64_t sizeHint() const { return m_size; }

    // The next bytes, read into `buffer`; empty at the end of the file. A failed read throws
    // InOutError.
    std::string_view read(char* buffer, size_t size);

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// The whole file, through a FileReader.
std::string readWholeFile(const std::filesystem::path& path);

} // namespace kestrune
