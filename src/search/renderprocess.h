#pragma once

#include <cstdint>
#include <string_view>

// The web engine's renderers as the page view watches them: how much memory one holds, and
// whether a process id still names one of the program's own processes, so that ending a renderer
// never ends anything else.
namespace kestrune {

// The resident memory of process `pid` in bytes; 0 when it cannot be told.
uint64_t residentBytes(int64_t pid);

// Whether `pid` is a child of this process, or a child's child, and so on for a few generations:
// the web engine starts its renderers from a process of its own.
bool isOwnDescendant(int64_t pid);

// The parent's process id in the text of /proc/<pid>/stat ("pid (name) state ppid ..."), whose
// name may hold blanks and brackets of its own; 0 when the text holds none.
int64_t parentInStat(std::string_view stat);
// The resident pages in the text of /proc/<pid>/statm ("size resident shared ..."); 0 when the
// text holds none.
int64_t residentPagesInStatm(std::string_view statm);

} // namespace kestrune
