#include "base/atomicfile.h"
#include "base/errors.h"
#include "expectthrow.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestrune;
using namespace kestrune::test;

TEST(AtomicFile, CreatesAndReplacesWithoutLeavingTemporaryFiles)
{
    TempDir dir;
    const auto target = dir / "out.txt";
    writeFileAtomically(target, "first\r\n");
    EXPECT_EQ(readFile(target), "first\r\n");

    ::chmod(target.c_str(), 0640);
    writeFileAtomically(target, "second\r\n");
    EXPECT_EQ(readFile(target), "second\r\n");
    struct stat info { };
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "an existing file keeps its permissions";
    EXPECT_EQ(listFolder(dir.path()), "out.txt");
}

TEST(AtomicFile, FailureLeavesThePreviousFileWhole)
{
    TempDir dir;
    const auto target = dir / "out.txt";
    writeFile(target, "previous");
    {
        WriteProtected guard(dir.path());
        EXPECT_THROW_MSG(writeFileAtomically(target, "new content"), InOutError, "File access denied");
    }
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(listFolder(dir.path()), "out.txt");
}

TEST(AtomicFile, RefusesMissingFoldersAndFolders)
{
    TempDir dir;
    EXPECT_THROW_MSG(writeFileAtomically(dir / "missing" / "out.txt", "x"), InOutError, "File not found");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW_MSG(writeFileAtomically(dir / "folder", "x"), InOutError, "File access denied");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
}

TEST(AtomicFile, WritesThroughASymbolicLink)
{
    TempDir dir;
    writeFile(dir / "real.txt", "old");
    std::filesystem::create_symlink("real.txt", dir / "link.txt");
    writeFileAtomically(dir / "link.txt", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(readFile(dir / "real.txt"), "new");
}
