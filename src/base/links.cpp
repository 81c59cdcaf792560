#include "base/links.h"

#include "base/errors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrune {

std::filesystem::path resolveLinks(const std::filesystem::path& path, Links links)
{
    // The system's own limit for a path's links.
    constexpr int MaxLinks = 40;
    std::filesystem::path current = path;
    for (int followed = 0; followed <= MaxLinks; ++followed) {
        struct stat info { };
        // Whatever keeps us from looking is for the caller's open or create to report.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        if (links == Links::OwnOnly && info.st_uid != ::geteuid())
            throw ForeignLinkError(current);
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec)
            throw InOutError::fromErrno(ec.value());
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    throw InOutError::fromErrno(ELOOP);
}

} // namespace kestrune
