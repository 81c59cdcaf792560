/*
 * Tests scanLine and scanLines, which find eleven-digit numbers beginning with one of two prefixes
 * in code page 936 lines and hand them to a NumberSink. ListSink pairs a ResultList with the
 * duplicate switch, so whether a repeat is dropped depends on what dedupe() and contains() answer
 * for each candidate. The last test checks ResultList's lookup against a plain vector searched one
 * entry at a time.
 */
#include "base/codepage.h"
#include "search/extract.h"
#include "search/resultlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace kestrune;

namespace {

// A result list with the duplicate switch, as the main window has them.
class ListSink : public NumberSink {
public:
    ResultList list;
    bool dedupeOn = true;
    // Incremented by each add(), so it counts the numbers handed over rather than the candidates
    // seen.
    int found = 0;

    bool dedupe() override { return dedupeOn; }
    bool contains(std::string_view number) override { return list.contains(number); }
    void add(std::string_view number) override
    {
        list.append(number);
        ++found;
    }
    std::vector<std::string> items() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back(list.at(i));
        return out;
    }
};

std::vector<std::string> scan(const std::string& utf8Line, bool dedupe = true)
{
    ListSink sink;
    sink.dedupeOn = dedupe;
    // The prefixes are fixed to "13" and "15" for every example in the suite.
    scanLine(utf8ToCp936(utf8Line), "13", "15", sink);
    return sink.items();
}

struct Example {
    const char* line;
    std::vector<std::string> numbers;
};

void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.line;
}

class NumberScan : public testing::TestWithParam<Example> { };

TEST_P(NumberScan, TakesElevenDigitRunsAtTheFirstPrefixOfEachPass)
{
    EXPECT_EQ(scan(GetParam().line), GetParam().numbers);
}

// Cases show that digits before a number do not stop it ("+8613900000006" yields), while a digit
// right after eleven digits does ("1390000000600" yields nothing). "15913000004" yields nothing,
// since its "13" has too few digits after it. Four numbers yield only three.
INSTANTIATE_TEST_SUITE_P(Lines, NumberScan,
    testing::Values(Example {"联系电话：13800000001", {"13800000001"}},
        Example {"手机13800000001，15900000002", {"13800000001", "15900000002"}},
        Example {"15000000003 15100000008", {"15000000003", "15100000008"}},
        Example {"15000000003 或 13800000001", {"13800000001"}}, Example {"15913000004", {}},
        Example {"13800000001 13915000005", {"13800000001"}},
        Example {"13800000001、15000000003、15100000008、13900000006", {"13800000001", "15000000003", "13900000006"}},
        Example {"日期2013-05-12，电话13900000006", {"13900000006"}},
        Example {"2013，13800000001，13900000006，13700000007", {"13800000001", "13900000006"}},
        Example {"+8613900000006", {"13900000006"}}, Example {"1390000000600", {}}, Example {"139000000060", {}},
        Example {"电话 138 0000 0001", {}}, Example {"13800000001 13800000001", {"13800000001"}},
        // No line, no prefix, a prefix at the very end, a fourth number after the three passes, and
        // full-width digits, which are no digits.
        Example {"", {}}, Example {"no numbers here 12345678901", {}}, Example {"ends in 13", {}},
        Example {"13100000001 13200000002 13300000003 13400000004", {"13100000001", "13200000002", "13300000003"}},
        Example {"１３８００００００01 full-width digits are no digits", {}}));

TEST(Extraction, SwitchOffAddsRepeats)
{
    EXPECT_EQ(scan("13800000001 13800000001", false), (std::vector<std::string> {"13800000001", "13800000001"}));
}

TEST(Extraction, TheWindowIs255BytesFromTheFirstPrefix)
{
    // The first "13" begins at byte 5 (1-based), so the window holds bytes 5 to 259.
    const auto lineWithNumberAt = [](size_t firstByte) {
        // Padding with 'a' up to firstByte - 1 starts the number at firstByte. At 249 it fills
        // bytes 249 to 259, the window's last; at 250 its last digit falls on byte 260.
        std::string line = "abcd13";
        line.resize(firstByte - 1, 'a');
        return line + "13900000006" + "aaaa";
    };
    ListSink inside;
    scanLine(lineWithNumberAt(249), "13", "15", inside);
    EXPECT_EQ(inside.items(), std::vector<std::string> {"13900000006"});
    ListSink outside;
    scanLine(lineWithNumberAt(250), "13", "15", outside);
    EXPECT_TRUE(outside.items().empty());
}

TEST(Extraction, DuplicatesAcrossPagesAndTheCountFollowTheList)
{
    ListSink sink;
    // The same sink serves both calls, so a number listed by the first page counts as a repeat on
    // the second. found is 3 because add() is called only for new numbers.
    scanLines({"13800000001", "x 15900000002"}, "13", "15", sink);
    scanLines({"13800000001 again", "15900000002", "13700000007"}, "13", "15", sink);
    EXPECT_EQ(sink.items(), (std::vector<std::string> {"13800000001", "15900000002", "13700000007"}));
    EXPECT_EQ(sink.found, 3);

    // Before the first run the prefixes are empty: nothing is found.
    ListSink none;
    scanLines({"13800000001"}, "", "", none);
    EXPECT_TRUE(none.items().empty());
}

TEST(Extraction, TheSwitchIsAskedForEveryCandidate)
{
    class Toggling : public ListSink {
    public:
        bool dedupe() override { return (asked++ % 2) == 1; }
        int asked = 0;
    };
    Toggling sink;
    // Three candidates, all the same: added (switch off), dropped (on), added (off).
    scanLine("13800000001 13800000001 13800000001", "13", "15", sink);
    // Three queries for three candidates show that the switch is asked for each one, including the
    // first, which the list does not yet hold.
    EXPECT_EQ(sink.asked, 3);
    EXPECT_EQ(sink.items().size(), 2u);
}

// Numbers are drawn from 3000 values across 5000 appends per round, so repeats are frequent. The
// rounds after clear() check that the lookup forgets everything that was appended before.
TEST(ResultList, IndexAnswersAsALinearScanWould)
{
    std::mt19937 random(7);
    ResultList list;
    std::vector<std::string> shadow;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5000; ++i) {
            // 100000000 plus less than 3000 has nine digits, so each number is eleven digits
            // starting with "13", for example 13100001234. That is why "15000000000" is never in
            // the list.
            const std::string number = "13" + std::to_string(100000000 + random() % 3000);
            const bool listed = std::find(shadow.begin(), shadow.end(), number) != shadow.end();
            ASSERT_EQ(list.contains(number), listed) << number;
            list.append(number); // repeats too, as with the switch off
            shadow.push_back(number);
        }
        EXPECT_EQ(list.size(), shadow.size());
        EXPECT_FALSE(list.contains("15000000000"));
        list.clear();
        shadow.clear();
        EXPECT_FALSE(list.contains("13100000000"));
    }
}

} // namespace
