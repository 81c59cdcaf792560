/*
 * Tests writeFileAtomically, mostly through a parameterised suite that passes a write function as
 * the last argument. That seam can cut a write short with a disk-full error, and it records the
 * permission bits of the file that the bytes go to. Each case prepares a temporary folder, may
 * make the target read-only, writes, and then checks the content, the mode and the folder listing.
 * Separate tests cover repeated replacement, a write-protected folder, a missing folder and a
 * folder as the target.
 */
#include "base/atomicfile.h"
#include "base/errors.h"
#include "expectthrow.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <optional>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// The file-type bits are masked off, so the result compares directly with octal modes such as
// 0600. A failed stat throws rather than giving a mode to compare.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot stat " + path.string());
    return info.st_mode & 07777;
}

// The umask can only be read by setting it, so the old mask is put back straight away.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The write seam: lets `budget` bytes through, then fails as a full disk does, and notes the
// permissions of the file that the bytes go to.
struct WriteSeam {
    // Static, because the seam is handed over as a plain function pointer and carries no object.
    // The default is so large that it does not run out in these tests.
    static inline size_t budget = std::numeric_limits<size_t>::max();
    // Filled before the budget check, so calls that fail are recorded too.
    static inline std::vector<mode_t> modes;

    // Example: with budget 3 and the 12-byte content, the first call writes 3 bytes and leaves the
    // budget at 0; any further call fails with ENOSPC, which the case expects to see as "Disk
    // full".
    static ssize_t write(int fd, const void* bytes, size_t size)
    {
        struct stat info { };
        ::fstat(fd, &info);
        modes.push_back(info.st_mode & 07777);
        if (budget == 0) {
            errno = ENOSPC;
            return -1;
        }
        // A short count is returned rather than an error, so the caller has to cope with partial
        // writes.
        const size_t n = std::min(size, budget);
        budget -= n;
        return ::write(fd, bytes, n);
    }
};

// One row of the suite. The fields are listed in aggregate order, which is how the Values list
// below gives them.
struct WriteCase {
    const char* name;
    // Prepares the folder; gives the path to write.
    std::function<std::filesystem::path(const TempDir&)> prepare;
    bool readOnlyTarget = false;
    size_t budget = std::numeric_limits<size_t>::max();
    const char* error = nullptr; // nullptr: the write succeeds
    std::function<void(const TempDir&)> check;
};

// Lets gtest show the case's name instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class AtomicWrite : public testing::TestWithParam<WriteCase> { };

TEST_P(AtomicWrite, ReplacesWholeOrNotAtAll)
{
    const WriteCase& c = GetParam();
    const HangAlarm alarm(10);
    TempDir dir;
    const auto path = c.prepare(dir);
    // Held in an optional so that the guard can be destroyed before the recorded modes and the
    // case's checks are looked at.
    std::optional<WriteProtected> readOnly;
    if (c.readOnlyTarget)
        readOnly.emplace(path, std::filesystem::perms(0444));
    // The seam's statics would otherwise carry over from the previous case, so both are reset for
    // each run.
    WriteSeam::budget = c.budget;
    WriteSeam::modes.clear();
    const std::string_view content = "new secret\r\n";
    if (c.error) {
        EXPECT_THROW_MSG(writeFileAtomically(path, content, Links::Follow, &WriteSeam::write), InOutError, c.error);
    } else {
        writeFileAtomically(path, content, Links::Follow, &WriteSeam::write);
    }
    readOnly.reset();
    // Until the rename, the new bytes are for this user's eyes only.
    for (const mode_t mode : WriteSeam::modes)
        EXPECT_EQ(mode, 0600u);
    c.check(dir);
}

// The last argument names each instance after its case, which keeps the test names readable.
INSTANTIATE_TEST_SUITE_P(Files, AtomicWrite,
    testing::Values(WriteCase {"NewFileGetsTheUmasksMode", [](const TempDir& dir) { return dir / "out.txt"; }, false,
                        std::numeric_limits<size_t>::max(), nullptr,
                        [](const TempDir& dir) {
                            EXPECT_EQ(readFile(dir / "out.txt"), "new secret\r\n");
                            // Example: with umask 022 the expected mode is 0666 & ~022 = 0644.
                            EXPECT_EQ(modeOf(dir / "out.txt"), 0666 & ~currentUmask());
                            EXPECT_EQ(listFolder(dir.path()), "out.txt");
                        }},
        WriteCase {"PrivateTargetStaysPrivate",
            [](const TempDir& dir) {
                writeFile(dir / "out.txt", "old");
                ::chmod((dir / "out.txt").c_str(), 0600);
                return dir / "out.txt";
            },
            false, std::numeric_limits<size_t>::max(), nullptr,
            [](const TempDir& dir) {
                EXPECT_EQ(readFile(dir / "out.txt"), "new secret\r\n");
                EXPECT_EQ(modeOf(dir / "out.txt"), 0600u);
            }},
        WriteCase {"NameOf250Bytes", [](const TempDir& dir) { return dir / std::string(250, 'n'); }, false,
            std::numeric_limits<size_t>::max(), nullptr,
            [](const TempDir& dir) {
                EXPECT_EQ(readFile(dir / std::string(250, 'n')), "new secret\r\n");
                EXPECT_EQ(listFolder(dir.path()), std::string(250, 'n'));
            }},
        WriteCase {"DanglingLinkGetsItsTarget",
            [](const TempDir& dir) {
                // The link points at a file that does not exist; with Links::Follow the new file
                // appears under the target's name, and the link itself stays a link.
                std::filesystem::create_symlink("missing.txt", dir / "link.txt");
                return dir / "link.txt";
            },
            false, std::numeric_limits<size_t>::max(), nullptr,
            [](const TempDir& dir) {
                EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
                EXPECT_EQ(readFile(dir / "missing.txt"), "new secret\r\n");
                EXPECT_EQ(listFolder(dir.path()), "link.txt missing.txt");
            }},
        WriteCase {"LinkChainIntoAnotherFolder",
            [](const TempDir& dir) {
                std::filesystem::create_directory(dir / "sub");
                writeFile(dir / "sub" / "real.txt", "old");
                ::chmod((dir / "sub" / "real.txt").c_str(), 0640);
                // The chain runs link.txt to sub/inner to real.txt. Each relative target resolves
                // against the folder that holds its own link.
                std::filesystem::create_symlink("real.txt", dir / "sub" / "inner");
                std::filesystem::create_symlink("sub/inner", dir / "link.txt");
                return dir / "link.txt";
            },
            false, std::numeric_limits<size_t>::max(), nullptr,
            [](const TempDir& dir) {
                EXPECT_EQ(readFile(dir / "sub" / "real.txt"), "new secret\r\n");
                EXPECT_EQ(modeOf(dir / "sub" / "real.txt"), 0640u) << "an existing file keeps its permissions";
                EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
                // The listing of sub, where the write lands, shows that no temporary file is left
                // there.
                EXPECT_EQ(listFolder(dir / "sub"), "inner real.txt");
            }},
        WriteCase {"ReadOnlyTargetIsRefused",
            [](const TempDir& dir) {
                writeFile(dir / "out.txt", "old");
                // Only the file is 0444; its folder stays writable, so a rename over it would be
                // allowed, yet the write must still be refused.
                return dir / "out.txt";
            },
            true, std::numeric_limits<size_t>::max(), "File access denied",
            [](const TempDir& dir) {
                EXPECT_EQ(readFile(dir / "out.txt"), "old");
                EXPECT_EQ(listFolder(dir.path()), "out.txt");
            }},
        WriteCase {"NamedPipeAtTheTargetIsRefused",
            [](const TempDir& dir) {
                ::mkfifo((dir / "out.txt").c_str(), 0600);
                // The checks confirm that the pipe is still there and that nothing else was
                // created beside it.
                return dir / "out.txt";
            },
            false, std::numeric_limits<size_t>::max(), "File access denied",
            [](const TempDir& dir) {
                EXPECT_TRUE(std::filesystem::is_fifo(dir / "out.txt"));
                EXPECT_EQ(listFolder(dir.path()), "out.txt");
            }},
        WriteCase {"DiskFullInTheMiddle",
            [](const TempDir& dir) {
                writeFile(dir / "out.txt", "old");
                return dir / "out.txt";
            },
            false, 3, "Disk full",
            [](const TempDir& dir) {
                // Three bytes of the new content got through before the failure, yet the target
                // still reads "old".
                EXPECT_EQ(readFile(dir / "out.txt"), "old");
                EXPECT_EQ(listFolder(dir.path()), "out.txt");
            }}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Two replacements in a row; afterwards the folder holds the target alone.
TEST(AtomicFile, ReplacesWithoutLeavingTemporaryFiles)
{
    TempDir dir;
    const auto target = dir / "out.txt";
    writeFileAtomically(target, "first\r\n");
    EXPECT_EQ(readFile(target), "first\r\n");
    writeFileAtomically(target, "second\r\n");
    EXPECT_EQ(readFile(target), "second\r\n");
    EXPECT_EQ(listFolder(dir.path()), "out.txt");
}

TEST(AtomicFile, FailureLeavesThePreviousFileWhole)
{
    TempDir dir;
    const auto target = dir / "out.txt";
    writeFile(target, "previous");
    {
        // With the folder write-protected no new entry can be made there, and the previous file
        // must stay whole.
        WriteProtected guard(dir.path());
        EXPECT_THROW_MSG(writeFileAtomically(target, "new content"), InOutError, "File access denied");
    }
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(listFolder(dir.path()), "out.txt");
}

TEST(AtomicFile, RefusesMissingFoldersAndFolders)
{
    TempDir dir;
    // A missing parent folder reports "File not found", whereas a folder as the target reports
    // access denied and stays a folder.
    EXPECT_THROW_MSG(writeFileAtomically(dir / "missing" / "out.txt", "x"), InOutError, "File not found");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW_MSG(writeFileAtomically(dir / "folder", "x"), InOutError, "File access denied");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

} // namespace
