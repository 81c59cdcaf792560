/*
 * Tests the process helpers: a process's resident memory, whether a process descends from this
 * one, and parsing the parent pid and resident page count out of a process's stat and statm text.
 */
#include "search/renderprocess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace kestrune;

namespace {

TEST(RenderProcess, ResidentMemoryOfAProcess)
{
    // A running test process holds more than 1 MiB (1 << 20 bytes) resident. Pid 0, a negative pid
    // and a pid of 2^40, far past any real one, all give 0.
    EXPECT_GT(residentBytes(::getpid()), uint64_t(1) << 20);
    EXPECT_EQ(residentBytes(0), 0u);
    EXPECT_EQ(residentBytes(-1), 0u);
    EXPECT_EQ(residentBytes(int64_t(1) << 40), 0u) << "no such process";
}

// A child, and the child's child under a name of blanks and brackets, as the web engine's
// renderers hang below the program.
TEST(RenderProcess, OwnDescendantsOnly)
{
    // The pipe brings the grandchild's pid back to the test, because only the child learns it from
    // its own fork.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // In the child, the thread is renamed to blanks and parentheses, so a parser that ends the
    // name at the first ')' would read the wrong parent. Both processes then pause until they are
    // killed.
    if (child == 0) {
        ::prctl(PR_SET_NAME, ") x (y) ", 0, 0, 0);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::pause();
            ::_exit(0);
        }
        (void)!::write(ends[1], &grandchild, sizeof grandchild);
        ::pause();
        ::_exit(0);
    }
    pid_t grandchild = 0;
    // Blocks until the child has written the pid, so both descendants exist before the checks.
    ASSERT_EQ(::read(ends[0], &grandchild, sizeof grandchild), ssize_t(sizeof grandchild));
    ::close(ends[0]);
    ::close(ends[1]);

    EXPECT_TRUE(isOwnDescendant(child));
    EXPECT_TRUE(isOwnDescendant(grandchild));
    // This process, its parent, pid 1 and pid 0 are not descendants.
    EXPECT_FALSE(isOwnDescendant(::getpid()));
    EXPECT_FALSE(isOwnDescendant(::getppid()));
    EXPECT_FALSE(isOwnDescendant(1));
    EXPECT_FALSE(isOwnDescendant(0));

    ::kill(grandchild, SIGKILL);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Once the child is reaped, its pid no longer counts.
    EXPECT_FALSE(isOwnDescendant(child)) << "gone";
}

TEST(RenderProcess, ParentAndMemoryFromTheProcessLines)
{
    // Each stat line is paired with the parent it should give. The name in parentheses may itself
    // hold ')' and blanks, so the parent is the field after the state that follows the last ')'.
    // For example ") x (y) " gives 77. Runs of blanks are allowed. A line with no closing ')'
    // gives 0, and so does an empty line.
    const std::pair<std::string_view, int64_t> stats[] = {
        {"1234 (QtWebEngineProc) S 1200 1234 1 0 -1 4194560", 1200},
        {"1234 () x (y) ) S 77 1234", 77},
        {"1234 (a b) R    9 1", 9},
        {"1234 (no end", 0},
        {"", 0},
    };
    for (const auto& [stat, parent] : stats)
        EXPECT_EQ(parentInStat(stat), parent) << stat;
    // The resident page count is statm's second field. A line with only one field gives 0.
    EXPECT_EQ(residentPagesInStatm("180000 25000 9000 1 0 30000 0\n"), 25000);
    EXPECT_EQ(residentPagesInStatm("180000"), 0);
}

} // namespace
