#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <linux/capability.h>

namespace kestrune::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// The names of the entries of a folder, sorted.
std::string listFolder(const std::filesystem::path& path);

// Ends the test program (SIGALRM) if it still runs `seconds` after the object was made, so that a
// test of something that could hang fails instead of stalling the whole run.
class HangAlarm {
public:
    explicit HangAlarm(unsigned seconds);
    ~HangAlarm();
    HangAlarm(const HangAlarm&) = delete;
    HangAlarm& operator=(const HangAlarm&) = delete;
};

// Makes a folder (or file) read-only for this thread while the object lives. When the process
// runs as root, it also gives up the capabilities that override file permissions, so that the
// protection holds there too.
class WriteProtected {
public:
    explicit WriteProtected(
        const std::filesystem::path& path, std::filesystem::perms perms = std::filesystem::perms(0555));
    ~WriteProtected();
    WriteProtected(const WriteProtected&) = delete;
    WriteProtected& operator=(const WriteProtected&) = delete;

private:
    std::filesystem::path m_path;
    std::filesystem::perms m_saved;
    bool m_capsDropped = false;
    __user_cap_data_struct m_caps[2] {};
};

} // namespace kestrune::test
