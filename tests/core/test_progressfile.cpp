#include "base/errors.h"
#include "expectthrow.h"
#include "search/progressfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// Records what a progress file sets, in order.
class Recorder : public ProgressTarget {
public:
    std::vector<std::string> calls;
    void setKeywordFile(const std::string& path) override { calls.push_back("file:" + path); }
    void setKeywordPos(int32_t pos) override { calls.push_back("pos:" + std::to_string(pos)); }
    void setDedupe(bool on) override { calls.push_back(on ? "dedupe:on" : "dedupe:off"); }
    void setInterval(int32_t seconds) override { calls.push_back("interval:" + std::to_string(seconds)); }
};

struct LoadCase {
    const char* name;
    std::string content;
    std::vector<std::string> calls;
    const char* error; // nullptr: none
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgressLoad : public testing::TestWithParam<LoadCase> { };

TEST_P(ProgressLoad, SetsValuesInLineOrderUntilAFailure)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    writeFile(dir / "kestrune.ini", c.content);
    Recorder recorder;
    if (c.error) {
        EXPECT_THROW_MSG(loadProgress(dir / "kestrune.ini", recorder), ConvertError, c.error);
    } else {
        loadProgress(dir / "kestrune.ini", recorder);
    }
    EXPECT_EQ(recorder.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Files, ProgressLoad,
    testing::Values(LoadCase {"Complete", "C:\\kw.txt\r\n4\r\nqcyes\r\n12\r\n",
                        {"file:C:\\kw.txt", "pos:4", "dedupe:on", "interval:12"}, nullptr},
        LoadCase {"Empty", "", {"file:"}, "'' is not a valid integer value"},
        LoadCase {
            "TwoLines", "kw.txt\r\n5\r\n", {"file:kw.txt", "pos:5", "dedupe:off"}, "'' is not a valid integer value"},
        LoadCase {"CapitalQcyes", "a\r\n1\r\nQCYES\r\n8\r\n", {"file:a", "pos:1", "dedupe:off", "interval:8"}, nullptr},
        LoadCase {
            "QcyesWithBlank", "a\r\n1\r\nqcyes \r\n8\r\n", {"file:a", "pos:1", "dedupe:off", "interval:8"}, nullptr},
        LoadCase {"LeadingBlanksAndHex", "a\r\n  7\r\nqcno\r\n$1A\r\n",
            {"file:a", "pos:7", "dedupe:off", "interval:26"}, nullptr},
        LoadCase {
            "TrailingBlankStopsAtLine2", "a\r\n7 \r\nqcyes\r\n8\r\n", {"file:a"}, "'7 ' is not a valid integer value"},
        LoadCase {"BadLine4KeepsEarlierValues", "a\r\n3\r\nqcyes\r\nten\r\n", {"file:a", "pos:3", "dedupe:on"},
            "'ten' is not a valid integer value"},
        LoadCase {"LfOnlyAndLinesAfterTheFourth", "a\n-1\nqcyes\n0\nextra\nmore",
            {"file:a", "pos:-1", "dedupe:on", "interval:0"}, nullptr},
        LoadCase {"CrInsideALineIsDropped", "a\rb\r\n2\r\r\nqc\ryes\r\n9",
            {"file:ab", "pos:2", "dedupe:on", "interval:9"}, nullptr},
        LoadCase {"ChinesePath", "D:\\\xCA\xD6\xBB\xFA.txt\r\n0\r\nqcno\r\n5000\r\n",
            {"file:D:\\\xCA\xD6\xBB\xFA.txt", "pos:0", "dedupe:off", "interval:5000"}, nullptr}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(ProgressFile, FreshStartSavesAnEmptyPathPositionMinusOneAndTheDefaults)
{
    TempDir dir;
    saveProgress(dir / "kestrune.ini", ProgressValues {});
    EXPECT_EQ(readFile(dir / "kestrune.ini"), "\r\n-1\r\nqcno\r\n8\r\n");
    EXPECT_EQ(readFile(dir / "kestrune.ini").size(), 15u);
}

TEST(ProgressFile, SavesThePositionOfTheKeywordLastStartedAndReadsItBack)
{
    TempDir dir;
    const auto path = dir / "kestrune.ini";
    ProgressValues values;
    values.keywordFile = "/home/u/\xB9\xD8\xBC\xFC\xD7\xD6.txt";
    values.keywordPos = 5; // keyword 4 was being searched
    values.dedupe = true;
    values.interval = 30;
    saveProgress(path, values);
    EXPECT_EQ(readFile(path), "/home/u/\xB9\xD8\xBC\xFC\xD7\xD6.txt\r\n4\r\nqcyes\r\n30\r\n");

    // Each start followed by a save without a run moves the stored position one keyword back.
    Recorder recorder;
    loadProgress(path, recorder);
    EXPECT_EQ(recorder.calls[1], "pos:4");
    values.keywordPos = 4;
    saveProgress(path, values);
    EXPECT_EQ(readProgressLines(path).value()[1], "3");

    // The most negative position still reads back.
    values.keywordPos = std::numeric_limits<int32_t>::min();
    saveProgress(path, values);
    EXPECT_EQ(readProgressLines(path).value()[1], "-2147483648");
}

TEST(ProgressFile, NoFileOrAFolderSetsNothing)
{
    TempDir dir;
    Recorder recorder;
    loadProgress(dir / "kestrune.ini", recorder);
    std::filesystem::create_directory(dir / "kestrune.ini");
    loadProgress(dir / "kestrune.ini", recorder);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(ProgressFile, FailedSaveKeepsThePreviousFile)
{
    TempDir dir;
    const auto path = dir / "kestrune.ini";
    writeFile(path, "kw.txt\r\n6\r\nqcyes\r\n8\r\n");
    {
        WriteProtected guard(dir.path());
        EXPECT_THROW_MSG(saveProgress(path, ProgressValues {}), InOutError, "File access denied");
    }
    EXPECT_EQ(readFile(path), "kw.txt\r\n6\r\nqcyes\r\n8\r\n");
    EXPECT_EQ(listFolder(dir.path()), "kestrune.ini");
}

TEST(ProgressFile, UnreadableFileIsAnInOutError)
{
    TempDir dir;
    const auto path = dir / "kestrune.ini";
    writeFile(path, "a\r\n1\r\nqcno\r\n8\r\n");
    WriteProtected guard(path, std::filesystem::perms::none);
    Recorder recorder;
    EXPECT_THROW_MSG(loadProgress(path, recorder), InOutError, "File access denied");
    EXPECT_TRUE(recorder.calls.empty());
}

} // namespace

namespace {

// A symbolic link that another user owns. As root: a new one, given to the user "nobody", that
// leads to `target`. As any other user, who can give nothing away: a link of the system's (it
// leads elsewhere, but it must be refused before it is followed anyway); none when there is none.
std::optional<std::filesystem::path> foreignLink(const TempDir& dir, const std::filesystem::path& target)
{
    if (::geteuid() == 0) {
        const auto link = dir / "foreign.ini";
        std::filesystem::create_symlink(target, link);
        if (::lchown(link.c_str(), 65534, 65534) != 0)
            throw std::runtime_error("lchown failed");
        return link;
    }
    for (const char* candidate : {"/etc/os-release", "/etc/localtime", "/etc/mtab", "/bin", "/lib"}) {
        struct stat info { };
        if (::lstat(candidate, &info) == 0 && S_ISLNK(info.st_mode) && info.st_uid != ::geteuid())
            return std::filesystem::path(candidate);
    }
    return std::nullopt;
}

TEST(ProgressFile, FollowsOnlyItsOwnUsersSymbolicLinks)
{
    TempDir dir;
    const std::string previous = "kw.txt\r\n6\r\nqcyes\r\n8\r\n";
    writeFile(dir / "real.ini", previous);

    // A link of the user's own is followed both ways, and stays a link.
    std::filesystem::create_symlink("real.ini", dir / "kestrune.ini");
    Recorder own;
    loadProgress(dir / "kestrune.ini", own);
    EXPECT_EQ(own.calls.size(), 4u);
    saveProgress(dir / "kestrune.ini", ProgressValues {});
    EXPECT_EQ(readFile(dir / "real.ini"), "\r\n-1\r\nqcno\r\n8\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "kestrune.ini"));

    // Another user's link is refused, by the start and by every save, and its target is not touched.
    writeFile(dir / "real.ini", previous);
    const auto link = foreignLink(dir, dir / "real.ini");
    if (!link)
        GTEST_SKIP() << "no symbolic link of another user to try";
    const std::string refused = "拒绝经由其他用户的符号链接读写文件：" + link->string();
    Recorder foreign;
    EXPECT_THROW_MSG(loadProgress(*link, foreign), ForeignLinkError, refused);
    EXPECT_TRUE(foreign.calls.empty());
    EXPECT_THROW_MSG(saveProgress(*link, ProgressValues {}), ForeignLinkError, refused);
    EXPECT_EQ(readFile(dir / "real.ini"), previous);
    EXPECT_TRUE(std::filesystem::is_symlink(*link));
}

// The folder of the program itself; also run where /proc is hidden (run-without-proc.sh), as in
// containers and chroots that have none.
TEST(ProgressFile, TheProgramsFolderIsFound)
{
    EXPECT_EQ(programFolder(), std::filesystem::canonical(KESTRUNE_TEST_PROGRAM_DIR));
}

TEST(ProgressFile, LivesBesideTheProgramWhereTheUserMayWriteThereElseInTheConfigFolder)
{
    TempDir dir;
    const auto program = dir / "bin";
    const auto config = dir / "config" / "kestrune";
    std::filesystem::create_directory(program);
    EXPECT_EQ(progressFileLocation(program, config), program / "kestrune.ini");
    // A file left beside a program that the user may not write changes nothing.
    writeFile(program / "kestrune.ini", "old\r\n0\r\nqcno\r\n8\r\n");
    {
        WriteProtected readOnly(program);
        EXPECT_EQ(progressFileLocation(program, config), config / "kestrune.ini");
    }
    // The first save makes the configuration folder.
    saveProgress(config / "kestrune.ini", ProgressValues {});
    EXPECT_EQ(readFile(config / "kestrune.ini"), "\r\n-1\r\nqcno\r\n8\r\n");
}

} // namespace
