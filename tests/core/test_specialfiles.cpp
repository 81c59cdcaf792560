// Paths that name something other than a regular file, given to each reader of the user's files.
#include "base/errors.h"
#include "expectthrow.h"
#include "files/datamerge.h"
#include "files/lineorder.h"
#include "search/keywordfile.h"
#include "search/progressfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace kestrune;
using namespace kestrune::test;

namespace {

enum class Kind { NamedPipe, DevZero, Folder, Socket, LinkToDevice };
enum class Reader { KeywordImport, ProgressAtStart, MergeInput };

// Test names, in the order of the enumerations.
constexpr const char* KindNames[] = {"NamedPipe", "DevZero", "Folder", "Socket", "LinkToDevice"};
constexpr const char* ReaderNames[] = {"KeywordImport", "ProgressAtStart", "MergeInput"};

std::filesystem::path makeSpecial(Kind kind, const TempDir& dir)
{
    const auto path = dir / "special";
    switch (kind) {
    case Kind::NamedPipe:
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed");
        return path;
    case Kind::DevZero:
        return "/dev/zero";
    case Kind::Folder:
        std::filesystem::create_directory(path);
        return path;
    case Kind::Socket: {
        // The socket file stays when the socket is closed; nobody listens on it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (!bound)
            throw std::runtime_error("bind failed");
        return path;
    }
    case Kind::LinkToDevice:
        std::filesystem::create_symlink("/dev/urandom", path);
        return path;
    }
    return path;
}

// Counts what a progress file sets.
class CountingTarget : public ProgressTarget {
public:
    int calls = 0;
    void setKeywordFile(const std::string&) override { ++calls; }
    void setKeywordPos(int32_t) override { ++calls; }
    void setDedupe(bool) override { ++calls; }
    void setInterval(int32_t) override { ++calls; }
};

class SpecialFile : public testing::TestWithParam<std::tuple<Kind, Reader>> { };

// None may block, read without end or be taken for a file: the keyword import and a merge input
// report it, and the progress file at start counts it as no file.
TEST_P(SpecialFile, IsRefusedAtOnce)
{
    const auto [kind, reader] = GetParam();
    const HangAlarm alarm(10);
    TempDir dir;
    const auto path = makeSpecial(kind, dir);
    switch (reader) {
    case Reader::KeywordImport:
        EXPECT_THROW_MSG(readKeywordFile(path), InOutError, "File access denied");
        break;
    case Reader::ProgressAtStart: {
        CountingTarget target;
        loadProgress(path, target);
        EXPECT_EQ(target.calls, 0);
        break;
    }
    case Reader::MergeInput: {
        writeFile(dir / "before.txt", "b\r\na\r\n");
        writeFile(dir / "after.txt", "c\r\n");
        const LineOrder order("");
        const MergeOutcome outcome
            = mergeDataFiles({dir / "before.txt", path, dir / "after.txt"}, dir / "out.txt", order);
        EXPECT_EQ(outcome.lines, 2u);
        EXPECT_EQ(readFile(dir / "out.txt"), "a\r\nb\r\n");
        ASSERT_TRUE(outcome.inputFailure);
        EXPECT_THROW_MSG(
            std::rethrow_exception(outcome.inputFailure), StreamError, "Cannot open file " + path.string());
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialFile,
    testing::Combine(testing::Values(Kind::NamedPipe, Kind::DevZero, Kind::Folder, Kind::Socket, Kind::LinkToDevice),
        testing::Values(Reader::KeywordImport, Reader::ProgressAtStart, Reader::MergeInput)),
    [](const testing::TestParamInfo<std::tuple<Kind, Reader>>& info) {
        return std::string(KindNames[int(std::get<0>(info.param))]) + "_" + ReaderNames[int(std::get<1>(info.param))];
    });

} // namespace
