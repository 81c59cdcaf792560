#pragma once

#include <filesystem>
#include <string_view>

namespace kestrune {

// Replaces the file at `path` with `bytes` so that no failure leaves a partial file: the bytes go
// to a new file in the same folder, which is then renamed over the target. A file that already
// exists keeps its permissions; a symbolic link is written through. A failure throws InOutError
// (the nearest code to the system's error) and leaves the target as it was.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace kestrune
