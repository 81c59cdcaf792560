#pragma once

#include <filesystem>

namespace kestrune {

// Which symbolic links the file reader and the atomic writer go through.
enum class Links {
    Follow, // every one: a file that the user names may be reached through any link
    OwnOnly, // only links of the program's own user: for files that the program keeps for itself
             // in a folder that others may be able to write
};

// The path that `path` leads to: a symbolic link in its last part is replaced by the path it holds
// (relative to the link's folder), again and again, whether the end exists or not. The folders
// on the way are left to the system. With Links::OwnOnly a link that another user owns throws
// ForeignLinkError; a chain of more than 40 links throws InOutError, as the system would.
std::filesystem::path resolveLinks(const std::filesystem::path& path, Links links);

} // namespace kestrune
