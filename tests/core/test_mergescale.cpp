// The merge at scale: digit keys, lines read in place, sorted parts spilled to disk when memory is
// short, and the progress and cancelling of a merge.
#include "base/codepage.h"
#include "base/linesplitter.h"
#include "files/datamerge.h"
#include "files/digitkeys.h"
#include "files/lineorder.h"
#include "mergereference.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <thread>

using namespace kestrune;
using namespace kestrune::test;
using namespace std::string_literals;

namespace {

TEST(DigitKeys, PackAndUnpackEveryLength)
{
    std::mt19937 random(5);
    for (size_t length = 1; length <= MaxDigitLine; ++length) {
        for (int round = 0; round < 50; ++round) {
            std::string line;
            for (size_t i = 0; i < length; ++i)
                line += char('0' + random() % 10);
            uint64_t key;
            ASSERT_TRUE(packDigits(line, key)) << line;
            char out[MaxDigitLine];
            ASSERT_EQ(unpackDigits(key, out), length);
            EXPECT_EQ(std::string_view(out, length), line);
            // Any byte that is no digit, anywhere, makes it no digit line.
            const size_t at = random() % length;
            for (const char other : {'/', ':', ' ', 'a', '\xb0', '\x01'}) {
                std::string bad = line;
                bad[at] = other;
                EXPECT_FALSE(packDigits(bad, key)) << bad;
            }
        }
    }
    uint64_t key;
    EXPECT_FALSE(packDigits("", key));
    EXPECT_FALSE(packDigits("12345678901234567", key));
}

// Keys of one bucket beyond what is sorted in one piece, and keys spread over many buckets.
TEST(DigitKeys, SortedAndFreeOfRepeats)
{
    std::mt19937_64 random(11);
    std::vector<uint64_t> all;
    const auto key = [](const std::string& line) {
        uint64_t k = 0;
        EXPECT_TRUE(packDigits(line, k));
        return k;
    };
    for (int i = 0; i < 1300000; ++i)
        all.push_back(key("1380" + std::to_string(1000000 + random() % 3000000)));
    for (int i = 0; i < 200000; ++i)
        all.push_back(key(std::to_string(random() % 100000000000000ull + 1000000)));
    for (int i = 0; i < 100000; ++i)
        all.push_back(all[random() % all.size()]);
    DigitKeys keys;
    for (const uint64_t k : all)
        keys.add(k);
    EXPECT_EQ(keys.count(), all.size());
    std::vector<uint64_t> sorted;
    const uint64_t* part;
    size_t count;
    while (keys.takeSorted(part, count))
        sorted.insert(sorted.end(), part, part + count);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    EXPECT_EQ(sorted, all);
    EXPECT_EQ(keys.count(), 0u);
}

// A failure on the thread that sorts ahead (memory that runs out, say) is thrown to the caller
// while it takes the keys. Under ThreadSanitizer this also checks the hand-over for a race: the
// caller takes the keys of the lower half while the other thread fails in the upper one.
TEST(DigitKeys, AFailureOfTheSortingThreadReachesTheCaller)
{
    const HangAlarm alarm(60);
    std::mt19937_64 random(12);
    DigitKeys keys;
    for (size_t i = 0; i < DigitKeys::SortAheadFrom; ++i) {
        uint64_t key;
        ASSERT_TRUE(packDigits(std::to_string(10000000000ull + random() % 90000000000ull), key));
        keys.add(key);
    }
    // The other thread fails at its first bucket of the upper half; this one leaves those to it.
    const size_t upperHalf = BucketedKeys<uint64_t>::Buckets / 2;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> failed {false};
    keys.setSortHook([&](size_t bucket) {
        if (bucket < upperHalf)
            return;
        if (std::this_thread::get_id() != caller) {
            failed = true;
            failed.notify_all();
            throw std::bad_alloc();
        }
        failed.wait(false);
    });
    const uint64_t* part;
    size_t count;
    size_t taken = 0;
    EXPECT_THROW(
        {
            while (keys.takeSorted(part, count))
                taken += count;
        },
        std::bad_alloc);
    EXPECT_GT(taken, 0u);
}

// The lines of data kept in a buffer of the caller's, read in pieces of any size, are the lines of
// the whole, also where CR LF or the NUL is cut.
TEST(LineSplitter, InPlaceSameLinesWhateverThePieces)
{
    const std::string data = "a\r\nb\rc\n\r\r\n\nlong line\r"s + "x\0y\r\n"s;
    const std::vector<std::string> whole = splitLines(data);
    EXPECT_EQ(whole, (std::vector<std::string> {"a", "b", "c", "", "", "", "long line", "x"}));
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        for (size_t second = cut; second <= data.size(); ++second) {
            std::vector<std::string> lines;
            LineSplitter splitter;
            std::string pending;
            const auto add = [&](std::string_view line) { lines.emplace_back(line); };
            for (const auto& [from, to] : {std::pair {size_t(0), cut}, {cut, second}, {second, data.size()}}) {
                pending.append(data, from, to - from);
                pending.erase(0, splitter.feedInPlace(pending, add));
            }
            splitter.finishInPlace(pending, add);
            EXPECT_EQ(lines, whole) << cut << " " << second;
        }
    }
}

// Lines of every kind: numbers long and short, words in both cases and widths, Chinese, repeats
// near and far, empty lines.
std::string mixedData(std::mt19937& random, size_t lines)
{
    const std::string words[] = {"Market", "market", "MARKET", "price", utf8ToCp936("手机"), utf8ToCp936("号码"),
        utf8ToCp936("重庆"), utf8ToCp936("文"), utf8ToCp936("ＡＢ"), "ab", "x\xff", "-", " ", "13", "a"};
    std::vector<std::string> made;
    std::string data;
    for (size_t i = 0; i < lines; ++i) {
        std::string line;
        switch (random() % 6) {
        case 0:
            line = "13" + std::to_string(100000000 + random() % 900000000);
            break;
        case 1:
            line = std::to_string(random() % 1000);
            break;
        case 2:
            if (!made.empty()) {
                line = made[random() % made.size()];
                break;
            }
            [[fallthrough]];
        default:
            for (int n = int(random() % 4); n >= 0; --n)
                line += words[random() % std::size(words)];
        }
        made.push_back(line);
        data += line + (random() % 3 ? "\r\n" : "\n");
    }
    return data;
}

// With too little memory for all lines, the merge sorts them in parts that wait on disk beside the
// output, and merges those: the output is the same, and nothing is left behind.
TEST(DataFileMerge, InPartsWhenMemoryIsShort)
{
    const LineOrder order("zh_CN");
    std::mt19937 random(3);
    TempDir dir;
    // The first file's last line runs into the second's first, and a line longer than the budget
    // follows; the third ends at a NUL.
    const std::string first = mixedData(random, 3000) + "abc";
    const std::string second = "def\r\n" + std::string(100000, 'Q') + "\r\n" + mixedData(random, 3000);
    const std::string third = mixedData(random, 3000) + "\0after the end\r\n"s;
    writeFile(dir / "1.txt", first);
    writeFile(dir / "2.txt", second);
    writeFile(dir / "3.txt", third);
    const std::vector<std::filesystem::path> inputs = {dir / "1.txt", dir / "2.txt", dir / "3.txt"};
    const std::vector<std::string> lines = splitLines(first + second + third);
    const std::string expected = insertionMerge(lines, order);

    for (const size_t budget : {size_t(8) << 10, size_t(64) << 10, size_t(64) << 20}) {
        const MergeOutcome outcome = mergeDataFiles(inputs, dir / "out.txt", order, budget);
        EXPECT_EQ(readFile(dir / "out.txt"), expected) << budget;
        EXPECT_EQ(outcome.lines, size_t(std::count(expected.begin(), expected.end(), '\n')));
        EXPECT_FALSE(outcome.inputFailure);
        EXPECT_EQ(listFolder(dir.path()), "1.txt 2.txt 3.txt out.txt");
    }
}

// An output reached through a symbolic link: the sorted parts wait beside the file that it names,
// on the disk that must hold the output, not in the link's folder.
TEST(DataFileMerge, InPartsBesideTheFileThatALinkedOutputNames)
{
    const LineOrder order("");
    std::mt19937 random(6);
    TempDir dir;
    std::filesystem::create_directory(dir / "links");
    std::filesystem::create_directory(dir / "files");
    std::filesystem::create_symlink("../files/out.txt", dir / "links" / "out.txt");
    const std::string data = mixedData(random, 3000);
    writeFile(dir / "files" / "in.txt", data);
    {
        const WriteProtected noFilesBesideTheLink(dir / "links");
        mergeDataFiles({dir / "files" / "in.txt"}, dir / "links" / "out.txt", order, size_t(8) << 10);
    }
    EXPECT_EQ(readFile(dir / "files" / "out.txt"), insertionMerge(splitLines(data), order));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "links" / "out.txt"));
    EXPECT_EQ(listFolder(dir / "files"), "in.txt out.txt");
}

TEST(DataFileMerge, InPartsAnInputThatCannotBeOpenedEndsTheReading)
{
    const LineOrder order("");
    std::mt19937 random(4);
    TempDir dir;
    const std::string first = mixedData(random, 2000);
    writeFile(dir / "1.txt", first);
    writeFile(dir / "3.txt", "zzz\r\n");
    const MergeOutcome outcome
        = mergeDataFiles({dir / "1.txt", dir / "2.txt", dir / "3.txt"}, dir / "out.txt", order, size_t(4) << 10);
    EXPECT_EQ(readFile(dir / "out.txt"), insertionMerge(splitLines(first), order));
    ASSERT_TRUE(outcome.inputFailure);
    EXPECT_EQ(listFolder(dir.path()), "1.txt 3.txt out.txt");
}

// A cancelled merge stops and leaves every file as it was; one that ends has come all the way.
TEST(DataFileMerge, ProgressAndCancel)
{
    const LineOrder order("");
    TempDir dir;
    writeFile(dir / "in.txt", "b\r\na\r\n");
    writeFile(dir / "out.txt", "kept\r\n");
    MergeProgress cancelled;
    cancelled.cancel();
    EXPECT_THROW(mergeDataFiles({dir / "in.txt"}, dir / "out.txt", order, &cancelled), MergeCancelled);
    EXPECT_EQ(readFile(dir / "out.txt"), "kept\r\n");
    EXPECT_EQ(listFolder(dir.path()), "in.txt out.txt");

    MergeProgress progress;
    mergeDataFiles({dir / "in.txt"}, dir / "out.txt", order, &progress);
    EXPECT_EQ(progress.permille(), 1000);
    EXPECT_EQ(readFile(dir / "out.txt"), "a\r\nb\r\n");
}

// The merged data read in pieces straight into the merger gives what the lines one by one give.
TEST(LineMerger, ReadInPiecesEqualsLineByLine)
{
    const LineOrder order("zh_CN");
    std::mt19937 random(8);
    const std::string data = mixedData(random, 5000) + std::string(100000, 'q') + "\r\n" + mixedData(random, 100);
    LineMerger byLine(order);
    for (const std::string& line : splitLines(data))
        byLine.add(line);
    const MergedLines expected = byLine.finish();
    for (const size_t piece : {size_t(1), size_t(7), size_t(4096), data.size()}) {
        LineMerger inPlace(order);
        for (size_t at = 0; at < data.size(); at += piece) {
            const size_t size = std::min(piece, data.size() - at);
            std::copy_n(data.data() + at, size, inPlace.readBuffer(size));
            inPlace.takeRead(size);
        }
        const MergedLines merged = inPlace.finish();
        EXPECT_EQ(merged.bytes.view(), expected.bytes.view()) << piece;
        EXPECT_EQ(merged.count, expected.count);
    }
}

// Lines of megabytes, sorted by collation keys, among short ones sorted by the table.
TEST(LineMerger, LongLinesAmongShortOnes)
{
    const LineOrder order("zh_CN");
    const std::string longText(1500000, 'x');
    const std::vector<std::string> lines = {longText + "b", "y", longText + "a", "13800000000",
        std::string(1500000, 'X') + "A", "a", utf8ToCp936("北京") + longText, "x", longText};
    LineMerger merger(order);
    for (const std::string& line : lines)
        merger.add(line);
    const MergedLines merged = merger.finish();
    EXPECT_EQ(merged.bytes.view(), insertionMerge(lines, order));
    EXPECT_EQ(merged.count, 8u);
}

} // namespace
