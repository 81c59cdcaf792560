/*
 * Tests the merging of line data files. Text is split into lines at CR, LF or CR LF, sorted by a
 * collation-based LineOrder, and lines that differ only in letter case are dropped, keeping the
 * first seen; the result is written with CR LF. Results are compared with fixed bytes, with the
 * slow insertion merge from the test namespace, and with a stable sort. File tests cover missing
 * inputs, an output that is also an input, and outputs that cannot be created.
 */
#include "base/codepage.h"
#include "base/errors.h"
#include "expectthrow.h"
#include "files/datamerge.h"
#include "files/lineorder.h"
#include "mergereference.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace kestrune;
using namespace kestrune::test;
using namespace std::string_literals;

namespace {

// Code page 936 bytes of UTF-8 text.
std::string gbk(std::string_view utf8)
{
    // Fixtures are written as UTF-8 in the source and converted here, so the merge sees the same
    // code page 936 bytes as the data files hold.
    return utf8ToCp936(utf8);
}

// The merge the slow way, for comparison.
std::string insertionMerge(std::string_view data, const LineOrder& order)
{
    return test::insertionMerge(splitLines(data), order);
}

// Feeds the lines to a LineMerger one at a time and then calls finish(). The optional count
// receives the number of distinct lines.
std::string merge(std::string_view data, const LineOrder& order, size_t* count = nullptr)
{
    LineMerger merger(order);
    for (const std::string& line : splitLines(data))
        merger.add(line);
    const MergedLines merged = merger.finish();
    if (count)
        *count = merged.count;
    return std::string(merged.bytes.view());
}

const LineOrder& rootOrder()
{
    // Built from an empty locale name. It is static, so its collation is made once and shared by
    // every test.
    static const LineOrder order("");
    return order;
}

// Begins with a control byte that no fixture uses as content, and marks an input file that is not
// created.
constexpr const char* Missing = "\x01missing";

struct MergeCase {
    const char* name;
    std::vector<std::string> inputs; // Missing: a file that is not there
    std::string output;
    size_t count;
    bool inputFails = false;
};

void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DataFileMerge : public testing::TestWithParam<MergeCase> { };

TEST_P(DataFileMerge, WritesTheDistinctLinesInOrder)
{
    const MergeCase& c = GetParam();
    TempDir dir;
    std::vector<std::filesystem::path> inputs;
    for (size_t i = 0; i < c.inputs.size(); ++i) {
        inputs.push_back(dir / ("in" + std::to_string(i) + ".txt"));
        if (c.inputs[i] != Missing)
            writeFile(inputs.back(), c.inputs[i]);
    }
    // The output already has content, so a case whose merge stops at once (MissingFirst) must
    // still leave it empty.
    writeFile(dir / "out.txt", "old content\r\n");

    const MergeOutcome outcome = mergeDataFiles(inputs, dir / "out.txt", rootOrder());
    EXPECT_EQ(readFile(dir / "out.txt"), c.output);
    EXPECT_EQ(outcome.lines, c.count);
    ASSERT_EQ(bool(outcome.inputFailure), c.inputFails);
    if (c.inputFails) {
        // The position of the marker gives the file that the error message has to name.
        const auto missing = std::find(c.inputs.begin(), c.inputs.end(), Missing) - c.inputs.begin();
        EXPECT_THROW_MSG(std::rethrow_exception(outcome.inputFailure), StreamError,
            "Cannot open file " + inputs[size_t(missing)].string());
    }
    // Every input that is there is as it was.
    for (size_t i = 0; i < c.inputs.size(); ++i) {
        if (c.inputs[i] != Missing) {
            EXPECT_EQ(readFile(inputs[i]), c.inputs[i]);
        }
    }
}

// Traces: in "x\r\nabc" followed by "def\r\nab\r\n" the unended last line joins the next file's
// first, giving abcdef; a CR ending one file and an LF starting the next make one line end. "Abc",
// "abc" and "ABC" collapse into "Abc". A NUL ends the whole merge: "d" is kept, and both the "a"
// after it and the next file's "a0" are dropped. In MissingSecondOfThree the merge stops at the
// missing file, so the third file's "c" is not written.
INSTANTIATE_TEST_SUITE_P(Files, DataFileMerge,
    testing::Values(MergeCase {"OneFileSortedWithoutRepeats", {"b\r\nc\r\na\r\nb\r\n"}, "a\r\nb\r\nc\r\n", 3},
        MergeCase {"TwoFilesWithTheSameNumbers", {"13800000002\r\n13800000001\r\n", "13800000001\r\n13800000002\r\n"},
            "13800000001\r\n13800000002\r\n", 2},
        MergeCase {"LastLineRunsIntoTheNextFile", {"x\r\nabc", "def\r\nab\r\n"}, "ab\r\nabcdef\r\nx\r\n", 3},
        MergeCase {"CrAtTheEndOfOneFileAndLfAtTheStartOfTheNext", {"b\r", "\na\r\n"}, "a\r\nb\r\n", 2},
        MergeCase {"FirstOfDuplicatesKeepsItsCase", {"Abc\r\nabc\r\nABC\r\nb\r\nB\r\n"}, "Abc\r\nb\r\n", 2},
        MergeCase {"EmptyLinesBecomeOneAtTheStart", {"b\r\n\r\na\r\n\r\n\r\n"}, "\r\na\r\nb\r\n", 3},
        MergeCase {"LoneCrAndLoneLfEndLines", {"c\rb\na\r"}, "a\r\nb\r\nc\r\n", 3},
        MergeCase {"LfCrIsTwoLineEnds", {"b\n\ra\n"}, "\r\na\r\nb\r\n", 3},
        MergeCase {"TextEndsAtTheFirstNul", {"c\r\nb\r\nd\0e\r\na\r\n"s, "a0\r\n"}, "b\r\nc\r\nd\r\n", 3},
        MergeCase {"NulRightAfterALineEnd", {"b\r\n\0a\r\n"s}, "b\r\n", 1},
        MergeCase {"OnlyLineEnds", {"\r\n\n\r", "\r\r\n"}, "\r\n", 1}, MergeCase {"ZeroByteInputs", {"", ""}, "", 0},
        MergeCase {"MissingSecondOfThree", {"b\r\na\r\nb\r\n", Missing, "c\r\n"}, "a\r\nb\r\n", 2, true},
        MergeCase {"MissingFirst", {Missing, "a\r\n"}, "", 0, true}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Lines that must stay apart although the collation passes over what tells them apart, and lines
// that are one although their bytes differ in case.
TEST(LineOrder, DuplicatesAreExactlyTheSameTextApartFromLetterCase)
{
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    };
    // Traces: the full-width "ＡＢＣ" and "ａｂｃ" fold into each other, and so do "ABC" and "abc",
    // leaving two lines with ABC first. In InvalidBytes the six lines give five, because only the
    // line repeated byte for byte collapses.
    const Case cases[] = {
        {"FullWidthAgainstHalfWidth", gbk("ＡＢＣ\r\nABC\r\nａｂｃ\r\nabc\r\n"), gbk("ABC\r\nＡＢＣ\r\n")},
        {"FullWidthDigits", gbk("１２\r\n12\r\n"), gbk("12\r\n１２\r\n")},
        {"Accents", gbk("é\r\ne\r\nE\r\nè\r\n"), gbk("e\r\né\r\nè\r\n")},
        {"GreekAndCyrillicCase", gbk("Ω\r\nω\r\nЖ\r\nж\r\n"), gbk("Ω\r\nЖ\r\n")},
        {"IgnorableControlCharacters",
            "a\x01"
            "b\r\nab\r\na\x1f"
            "b\r\n",
            "a\x01"
            "b\r\na\x1f"
            "b\r\nab\r\n"},
        {"InvalidBytes", "x\xff\r\nx\xfe\r\nx?\r\nx\xff\r\nx\x81\x7f\r\nx\x82\x7f\r\n",
            "x?\r\nx\x81\x7f\r\nx\x82\x7f\r\nx\xfe\r\nx\xff\r\n"},
    };
    // Each case is held to its lines, to the reported count, and to the exact bytes of the
    // insertion merge.
    for (const Case& c : cases) {
        size_t count = 0;
        const std::string merged = merge(c.input, rootOrder(), &count);
        EXPECT_EQ(splitLines(merged), splitLines(c.output)) << c.name;
        EXPECT_EQ(count, splitLines(c.output).size()) << c.name;
        EXPECT_EQ(merged, insertionMerge(c.input, rootOrder())) << c.name;
    }
}

// Digit lines are sorted without the collation; where they meet other lines the collation still
// decides, and "_" and "~" sort before digits there although their bytes come after them.
TEST(LineOrder, DigitLinesMeetOtherLinesInCollationOrder)
{
    // Traces in the expected order: "1", "1 ", "1_", "1~", "10" shows space, "_" and "~" coming
    // before "0". The 17-digit line follows the 16-digit line that it starts with, and "0" comes
    // before "00".
    const std::string input = "10\r\n9\r\n1~\r\n1_\r\n1\r\n12345678901234567\r\n1a\r\n\r\n0\r\n9\r\n00\r\n"
                              "1234567890123456\r\nabc\r\n1 \r\n";
    const std::string expected = "\r\n0\r\n00\r\n1\r\n1 \r\n1_\r\n1~\r\n10\r\n1234567890123456\r\n"
                                 "12345678901234567\r\n1a\r\n9\r\nabc\r\n";
    EXPECT_TRUE(rootOrder().digitsSortByBytes());
    EXPECT_EQ(merge(input, rootOrder()), expected);
    EXPECT_EQ(insertionMerge(input, rootOrder()), expected);
}

// Many random lines of digits, letters and signs against the insertion, in the root and the
// Chinese collation.
TEST(LineOrder, FastMergeEqualsTheHalvingSearchInsertion)
{
    const LineOrder chinese("zh_CN");
    const std::string pieces[] = {"0", "1", "13", "9", "5", "a", "A", "_", "~", " ", "-", ".", "\xff", gbk("中"),
        gbk("国"), gbk("Ａ"), gbk("ａ"), gbk("é")};
    // A fixed seed keeps the random data, and so any failure, the same from run to run.
    std::mt19937 random(42);
    for (const LineOrder* order : {&rootOrder(), &chinese}) {
        std::string data;
        for (int line = 0; line < 3000; ++line) {
            // Lengths run from 0 to 5, so empty lines occur too.
            const int length = int(random() % 6);
            // Mostly digit lines, so that they meet the others often.
            const size_t choices = random() % 3 == 0 ? std::size(pieces) : 5;
            for (int i = 0; i < length; ++i)
                data += pieces[random() % choices];
            // About one line in four ends in a bare LF, so both kinds of line end are mixed.
            data += random() % 4 == 0 ? "\n" : "\r\n";
        }
        EXPECT_EQ(merge(data, *order), insertionMerge(data, *order)) << order->locale();
    }

    // Long lines whose keys share more than the first few hundred bytes.
    std::string data;
    const std::string common(400, 'q');
    // Sixteen lines: within the 400-q group and within the 300-Q group, "b", "B" and the second
    // "b" fold into one, "a" and "A" fold, and "", "a\x01" and "1" stay apart. That leaves five
    // lines per group, ten in all.
    for (const char* end : {"b", "B", "a", "", "a\x01", "A", "1", "b"})
        data += common + end + "\r\n" + std::string(300, 'Q') + end + "\r\n";
    size_t count = 0;
    EXPECT_EQ(merge(data, rootOrder(), &count), insertionMerge(data, rootOrder()));
    EXPECT_EQ(count, 10u);
}

// Enough lines for the keys to be made on two threads; against a stable sort by the line order
// that keeps the first of each group of duplicates, which gives what the insertion gives.
TEST(LineOrder, ManyLinesSortAsFew)
{
    const LineOrder chinese("zh_CN");
    const std::string words[] = {gbk("手机"), gbk("号码"), gbk("北京"), "Mobile", "mobile", "NUMBER", "number", "13",
        "Ab", gbk("Ａb"), " ", "-"};
    std::mt19937 random(7);
    std::vector<std::string> lines;
    std::string data;
    // The line count passes ParallelKeysFrom by 4000, so the merger takes the path that makes keys
    // on two threads.
    for (size_t line = 0; line < LineMerger::ParallelKeysFrom + 4000; ++line) {
        std::string text;
        for (int i = int(random() % 4); i >= 0; --i)
            text += words[random() % std::size(words)];
        data += text + "\r\n";
        lines.push_back(std::move(text));
    }
    // A stable sort keeps input order among lines that compare equal, so the first line of each
    // equal run is the first one seen, which is the line the merger keeps.
    std::stable_sort(lines.begin(), lines.end(),
        [&](const std::string& a, const std::string& b) { return chinese.compare(a, b) < 0; });
    std::string expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || chinese.compare(lines[i - 1], lines[i]) != 0)
            expected += lines[i] + "\r\n";
    }
    EXPECT_EQ(merge(data, chinese), expected);
}

TEST(LineOrder, FollowsTheLocale)
{
    const std::string input = gbk("上海\r\n北京\r\n");
    // The result follows the zh_CN collation of the two city names.
    EXPECT_EQ(merge(input, LineOrder("zh_CN")), gbk("北京\r\n上海\r\n"));
    // Numeric collation sorts digits by their value: no byte order for digit lines there.
    const LineOrder numeric("en@colNumeric=yes");
    EXPECT_FALSE(numeric.digitsSortByBytes());
    EXPECT_EQ(merge("10\r\n9\r\n", numeric), "9\r\n10\r\n");
}

TEST(LineOrder, LocaleFromTheEnvironment)
{
    // The first non-empty argument decides: "C", "POSIX" and "C.UTF-8" give the empty root name
    // even when later arguments name a locale, and the encoding and "@" part are cut off, so
    // "zh_CN.GBK" gives "zh_CN".
    EXPECT_EQ(collationLocaleName(nullptr, nullptr, nullptr), "");
    EXPECT_EQ(collationLocaleName("C", "zh_CN.UTF-8", "zh_CN.UTF-8"), "");
    EXPECT_EQ(collationLocaleName("POSIX", nullptr, nullptr), "");
    EXPECT_EQ(collationLocaleName(nullptr, nullptr, "C.UTF-8"), "");
    EXPECT_EQ(collationLocaleName("", "zh_CN.GBK", "de_DE.UTF-8"), "zh_CN");
    EXPECT_EQ(collationLocaleName("de_DE.UTF-8@euro", "zh_CN", nullptr), "de_DE");
    EXPECT_EQ(collationLocaleName(nullptr, "", "sv_SE"), "sv_SE");
}

TEST(DataFileMergeOutput, MayBeOneOfTheInputs)
{
    TempDir dir;
    writeFile(dir / "a.txt", "b\r\na\r\n");
    writeFile(dir / "b.txt", "c\r\nA\r\n");
    // The output is also the first input. The "A" from b.txt folds into the "a" read first from
    // a.txt, which leaves a, b and c.
    const MergeOutcome outcome = mergeDataFiles({dir / "a.txt", dir / "b.txt"}, dir / "a.txt", rootOrder());
    EXPECT_EQ(outcome.lines, 3u);
    EXPECT_FALSE(outcome.inputFailure);
    EXPECT_EQ(readFile(dir / "a.txt"), "a\r\nb\r\nc\r\n");
    // Only the two inputs remain, with no leftover file from writing over a.txt.
    EXPECT_EQ(listFolder(dir.path()), "a.txt b.txt");
}

TEST(DataFileMergeOutput, ThatCannotBeCreatedLeavesEveryFileAsItWas)
{
    TempDir dir;
    writeFile(dir / "a.txt", "b\r\na\r\n");
    // The output's folder does not exist, so creating it fails before any input is touched.
    EXPECT_THROW_MSG(mergeDataFiles({dir / "a.txt"}, dir / "no folder" / "out.txt", rootOrder()), StreamError,
        "Cannot create file " + (dir / "no folder" / "out.txt").string());

    writeFile(dir / "out.txt", "kept\r\n");
    {
        // The folder is write-protected while out.txt itself stays writable.
        WriteProtected readOnly(dir.path());
        EXPECT_THROW_MSG(mergeDataFiles({dir / "a.txt"}, dir / "out.txt", rootOrder()), StreamError,
            "Cannot create file " + (dir / "out.txt").string());
    }
    // An output that could not be truncated is not replaced either, though its folder allows it.
    {
        WriteProtected readOnly(dir / "out.txt", std::filesystem::perms(0444));
        EXPECT_THROW_MSG(mergeDataFiles({dir / "a.txt"}, dir / "out.txt", rootOrder()), StreamError,
            "Cannot create file " + (dir / "out.txt").string());
    }
    // After all three failures, the output and the input still hold their earlier bytes and
    // nothing was added to the folder.
    EXPECT_EQ(readFile(dir / "out.txt"), "kept\r\n");
    EXPECT_EQ(readFile(dir / "a.txt"), "b\r\na\r\n");
    EXPECT_EQ(listFolder(dir.path()), "a.txt out.txt");
}

// Pieces of any size give the same lines as the whole, also where CR LF is cut in two.
TEST(LineSplitter, SameLinesWhateverTheCuts)
{
    const std::string data = "a\r\nb\rc\n\r\r\n\nlong line\r";
    const std::vector<std::string> whole = splitLines(data);
    // Seven lines, because the lone CR, the lone LF and the CR before a CR LF each end a line of
    // their own.
    EXPECT_EQ(whole, (std::vector<std::string> {"a", "b", "c", "", "", "", "long line"}));
    // Every pair of cut points splits the data into three pieces, empty ones included. Example:
    // cut 2 with second 2 gives "a\r" and then "\n…", and the CR and LF split across pieces must
    // still count as one line end.
    for (size_t cut = 0; cut <= data.size(); ++cut) {
        for (size_t second = cut; second <= data.size(); ++second) {
            std::vector<std::string> lines;
            LineSplitter splitter;
            const auto add = [&](std::string_view line) { lines.emplace_back(line); };
            splitter.feed(std::string_view(data).substr(0, cut), add);
            splitter.feed(std::string_view(data).substr(cut, second - cut), add);
            splitter.feed(std::string_view(data).substr(second), add);
            splitter.finish(add);
            EXPECT_EQ(lines, whole) << cut << " " << second;
        }
    }
}

} // namespace
