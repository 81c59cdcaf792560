/*
 * Reads a process's /proc files to tell its resident memory and its parent chain. Any read that
 * fails gives empty text, which each parser turns into 0, so a process that has ended looks like
 * one with no memory and no parent.
 */
#include "search/renderprocess.h"

#include "base/filereader.h"

#include <unistd.h>

#include <charconv>
#include <exception>
#include <string>
#include <string_view>

namespace kestrune {
namespace {

std::string procFile(int64_t pid, const char* name)
{
    try {
        return readWholeFile("/proc/" + std::to_string(pid) + "/" + name);
    } catch (const std::exception&) {
        // Any failure to read gives empty text, and the parsers read that as 0.
        return {}; // the process has gone
    }
}

// Field `index` (from 0) of the blank-separated `text`, as a number; 0 when there is none.
int64_t field(std::string_view text, int index)
{
    // The leading blanks are skipped first. Each later step jumps over one field and then the run
    // of blanks after it.
    size_t at = text.find_first_not_of(' ');
    for (int i = 0; i < index && at != std::string_view::npos; ++i) {
        at = text.find(' ', at);
        if (at != std::string_view::npos)
            at = text.find_first_not_of(' ', at);
    }
    if (at == std::string_view::npos)
        return 0;
    int64_t value = 0;
    // from_chars stops at the first non-digit. When no digit starts the field, value stays 0.
    std::from_chars(text.data() + at, text.data() + text.size(), value);
    return value;
}

} // namespace

int64_t parentInStat(std::string_view stat)
{
    // The last ')' is searched because the name itself may hold ')'. After it the text is " state
    // ppid ...", so field 1 is the parent.
    const size_t nameEnd = stat.rfind(')');
    return nameEnd == std::string_view::npos ? 0 : field(stat.substr(nameEnd + 1), 1);
}

int64_t residentPagesInStatm(std::string_view statm)
{
    return field(statm, 1);
}

uint64_t residentBytes(int64_t pid)
{
    const int64_t pages = pid > 0 ? residentPagesInStatm(procFile(pid, "statm")) : 0;
    // A count of 0 or less, or a pid of 0 or less, gives 0 bytes.
    return pages > 0 ? uint64_t(pages) * uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

bool isOwnDescendant(int64_t pid)
{
    const int64_t self = ::getpid();
    // Init and this process itself never count as descendants.
    if (pid <= 1 || pid == self)
        return false;
    // At most four parents are walked. The walk stops early at init, or at 0 when a stat file
    // cannot be read.
    for (int generation = 0; generation < 4 && pid > 1; ++generation) {
        pid = parentInStat(procFile(pid, "stat"));
        if (pid == self)
            return true;
    }
    return false;
}

} // namespace kestrune
