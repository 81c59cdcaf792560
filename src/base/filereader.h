#pragma once

#include "base/links.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Reads a file that the user names, from the start to the end: the keyword file, the progress
// file and the merge's inputs all come in through here. Only a regular file is read: a folder, a
// named pipe, a device or a socket is refused at once, so that none can hold the window or feed
// it without end.
class FileReader {
public:
    // Opens `path`. A path that cannot be opened throws InOutError with the code nearest to the
    // system's reason; one that names anything but a regular file throws "File access denied",
    // as a folder always did.
    explicit FileReader(const std::filesystem::path& path, Links links = Links::Follow);
    FileReader(FileReader&& other) noexcept;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    FileReader& operator=(FileReader&&) = delete;

    // Opens `path` as the constructor does, but gives nothing where there is no regular file to
    // read: nothing at the path, or a folder, a pipe, a device or a socket. Other failures throw.
    static std::optional<FileReader> openIfPresent(const std::filesystem::path& path, Links links = Links::Follow);

    // The file's size when it was opened: a hint for a buffer, not a promise.
    uint64_t sizeHint() const { return m_size; }

    // The next bytes, read into `buffer`; empty at the end of the file. A failed read throws
    // InOutError.
    std::string_view read(char* buffer, size_t size);

private:
    FileReader() = default;
    // 0, or NotRegular, or the errno of the failure.
    int openRegular(const std::filesystem::path& path, Links links);
    static constexpr int NotRegular = -1;

    int m_fd = -1;
    uint64_t m_size = 0;
};

// The whole file, through a FileReader.
std::string readWholeFile(const std::filesystem::path& path);

} // namespace kestrune
