/*
 * Provides file helpers and scoped guards for tests. Each guard takes effect in its constructor
 * and undoes it in its destructor without throwing, so its lifetime marks the part of a test it
 * covers.
 */
#include "testsupport.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kestrune::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Owner access comes back first, so a folder left read-only can still be emptied; errors are
    // ignored.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string listFolder(const std::filesystem::path& path)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

// The process has one alarm, so a later HangAlarm replaces this deadline.
HangAlarm::HangAlarm(unsigned seconds)
{
    ::alarm(seconds);
}

HangAlarm::~HangAlarm()
{
    ::alarm(0);
}

WriteProtected::WriteProtected(const std::filesystem::path& path, std::filesystem::perms perms)
    : m_path(path)
    , m_saved(std::filesystem::status(path).permissions())
{
    std::filesystem::permissions(path, perms);
    // As root, the capabilities cleared below would otherwise bypass the new mode bits.
    if (::geteuid() == 0) {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, m_caps) != 0)
            throw std::runtime_error("capget failed");
        __user_cap_data_struct reduced[2] = {m_caps[0], m_caps[1]};
        // All three lie below bit 32, in the first data word; capset changes the calling thread
        // only.
        const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        reduced[0].effective &= ~mask;
        if (::syscall(SYS_capset, &header, reduced) != 0)
            throw std::runtime_error("capset failed");
        m_capsDropped = true;
    }
}

WriteProtected::~WriteProtected()
{
    // Capabilities return before the mode is restored, so that chmod succeeds.
    if (m_capsDropped) {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, m_caps);
    }
    std::error_code ec;
    std::filesystem::permissions(m_path, m_saved, ec);
}

} // namespace kestrune::test
