#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// "kestrune.ini": four lines, each ended by CR LF, in code page 936:
//   1. the keyword file's path (may be empty)
//   2. the resume position: the index of the keyword last started (keywordPos - 1)
//   3. "qcyes" when the duplicate switch is on, else "qcno"
//   4. the page interval in seconds
namespace kestrune {

// The folder of the running program. Throws Error when it cannot be found.
std::filesystem::path programFolder();

// Where the progress file "kestrune.ini" lives: beside the program where the user may write the
// program's folder (a build folder, a portable copy), otherwise in `configFolder`, the user's
// configuration folder for the program (an installed copy, whose folder belongs to the system).
// The choice never depends on which of the two holds a file: the one the program saves to is the
// one it reads.
std::filesystem::path progressFileLocation(
    const std::filesystem::path& programFolder, const std::filesystem::path& configFolder);

struct ProgressValues {
    std::string keywordFile; // code page 936
    int32_t keywordPos = 0; // the run's keywordPos; the file stores one less
    bool dedupe = false;
    int32_t interval = 8;
};

// The file's exact bytes for these values.
std::string formatProgress(const ProgressValues& values);

// Replaces the progress file, making its folder first where it is missing (the configuration
// folder, at the first save). A failure throws InOutError and leaves the previous file whole.
// A symbolic link at the path is followed only when this user owns it; another user's link
// throws ForeignLinkError.
void saveProgress(const std::filesystem::path& path, const ProgressValues& values);

// Receives the values of a progress file, in the order of its lines.
class ProgressTarget {
public:
    virtual ~ProgressTarget() = default;
    virtual void setKeywordFile(const std::string& path) = 0;
    virtual void setKeywordPos(int32_t pos) = 0;
    virtual void setDedupe(bool on) = 0;
    virtual void setInterval(int32_t seconds) = 0; // not yet brought into 1..1000
};

// Collects the first four lines of a progress file from its bytes, fed in pieces of any size.
// A line ends at LF; CRs are dropped; a line that the bytes do not reach stays empty.
class ProgressLines {
public:
    // Takes the next bytes; false once the fourth line is complete and nothing more is wanted.
    bool feed(std::string_view bytes);
    const std::array<std::string, 4>& lines() const { return m_lines; }

private:
    std::array<std::string, 4> m_lines;
    size_t m_line = 0;
};

// The first four lines of the file, or nothing when there is no file: nothing at the path, or
// anything but a regular file (a folder, a pipe, a device, a socket). A line ends at LF; CRs are
// dropped; a line past the end of the file reads as empty. Throws InOutError when the file cannot
// be opened or read, and ForeignLinkError for a symbolic link that another user owns.
std::optional<std::array<std::string, 4>> readProgressLines(const std::filesystem::path& path);

// Reads the file into `target`, line by line. A line 2 or 4 that is no integer throws
// ConvertError; the lines after it are not applied. No file: nothing happens.
void loadProgress(const std::filesystem::path& path, ProgressTarget& target);

} // namespace kestrune
