// The weight table against the collator: lines that it covers must compare as LineOrder compares
// them, in every locale, and the merge that uses it must give what the insertion gives.
#include "base/codepage.h"
#include "base/linesplitter.h"
#include "files/datamerge.h"
#include "files/lineorder.h"
#include "files/weighttable.h"
#include "mergereference.h"

#include <gtest/gtest.h>

#include <random>

using namespace kestrune;

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Random lines of code page 936, many of them near each other: the same beginning, another case,
// another width, a character more or less. Characters come from all of the code page, and often
// from those that locales treat specially.
class LineMaker {
public:
    explicit LineMaker(unsigned seed)
        : m_random(seed)
    {
        for (const char* text : {"重庆", "藏文", "汨阳", "文", "阳", "·", "l", "L", "c", "h", "ch", "ll", "a", "A", "e",
                 "é", "è", "ā", "ü", "Ａ", "ａ", "１", "Ω", "ω", "Ж", "ж", "カ", "ー", "か", "ゝ", "ß", "æ", "ı", "İ",
                 "ǎ", "ń", "ò", "中", "国", "号", "码", "-", "_", " ", "'", "0", "9", "13"})
            m_special.push_back(utf8ToCp936(text));
    }

    std::string character()
    {
        const unsigned kind = m_random() % 10;
        if (kind < 4) {
            // ASCII, with some control characters (never CR, LF or NUL).
            static const char controls[] = {'\x01', '\t', '\x0b', '\x1f', '\x7f'};
            if (m_random() % 16 == 0)
                return std::string(1, controls[m_random() % std::size(controls)]);
            return std::string(1, char(0x20 + m_random() % 0x5f));
        }
        if (kind < 7) {
            const auto lead = char(0x81 + m_random() % 0x7e);
            auto trail = char(0x40 + m_random() % 0xbf);
            if (trail == '\x7f')
                trail = '\x80';
            return std::string {lead, trail};
        }
        if (kind == 7 && m_random() % 8 == 0)
            return std::string(1, char(0x80 + m_random() % 0x80)); // a byte that may be invalid
        return m_special[m_random() % m_special.size()];
    }

    std::string line()
    {
        std::string text;
        for (unsigned n = m_random() % 7; n > 0; --n)
            text += character();
        return text;
    }

    // A line near `line`.
    std::string near(const std::string& line)
    {
        std::string text = line;
        switch (m_random() % 4) {
        case 0:
            for (char& c : text) {
                if (std::isalpha(static_cast<unsigned char>(c)) && m_random() % 2)
                    c = char(c ^ 0x20);
            }
            break;
        case 1:
            text += character();
            break;
        case 2:
            text = text.substr(0, text.size() / 2) + character() + text.substr(text.size() / 2);
            break;
        default:
            text = text.substr(0, m_random() % (text.size() + 1));
        }
        // No CR or LF: a line never holds them.
        for (char& c : text) {
            if (c == '\r' || c == '\n')
                c = '#';
        }
        return text;
    }

    std::mt19937& random() { return m_random; }

private:
    std::mt19937 m_random;
    std::vector<std::string> m_special;
};

const char* const Locales[] = {"", "zh_CN", "zh@collation=stroke", "zh_TW", "ja", "ko", "de", "sv", "da", "cs", "hu",
    "es@collation=traditional", "vi", "tr", "ca", "ru"};

TEST(WeightTable, CoveredLinesCompareAsTheCollatorSaysInEveryLocale)
{
    for (const char* locale : Locales) {
        const LineOrder order(locale);
        const WeightTable* table = order.weights();
        ASSERT_NE(table, nullptr) << locale;
        LineMaker maker(1234);
        size_t covered = 0;
        size_t decided = 0;
        for (int i = 0; i < 20000; ++i) {
            const std::string a = maker.line();
            const std::string b = i % 3 == 0 ? maker.line() : maker.near(a);
            const int expected = sign(order.compare(a, b));
            uint64_t chunk;
            const bool coversA = table->covers(a, chunk);
            const bool coversB = table->covers(b, chunk);
            if (coversA && coversB) {
                ++covered;
                ASSERT_EQ(sign(table->compare(a, b)), expected)
                    << locale << ": '" << cp936ToUtf8(a) << "' '" << cp936ToUtf8(b) << "'";
                ASSERT_EQ(table->sameFolded(a, b), expected == 0) << locale;
            } else if (coversA) {
                const int c = table->comparePrimariesBefore(a, b);
                ASSERT_TRUE(c == 0 || c == expected)
                    << locale << ": '" << cp936ToUtf8(a) << "' '" << cp936ToUtf8(b) << "'";
                decided += c != 0;
            }
        }
        // The table holds most lines, and its view of the others decides often.
        EXPECT_GT(covered, 10000u) << locale;
        EXPECT_GT(decided, 100u) << locale;
    }
}

// Locales whose rules cannot be taken character by character have no table; the merge is then
// the collator's.
TEST(WeightTable, NoneWhereTheRulesForbidIt)
{
    for (const char* locale : {"fr_CA", "th", "en@colNumeric=yes", "en@colAlternate=shifted", "en@colCaseLevel=yes"})
        EXPECT_EQ(LineOrder(locale).weights(), nullptr) << locale;
}

// The chunks that the merge sorts by are the primary weights in order, wherever they are read from.
TEST(WeightTable, ChunksFollowOneAnother)
{
    const LineOrder order("zh_CN");
    const WeightTable* table = order.weights();
    LineMaker maker(99);
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        for (int n = 0; n < 8; ++n)
            line += maker.line();
        uint64_t first;
        uint64_t place = 0;
        if (!table->covers(line, first, &place))
            continue;
        EXPECT_EQ(first, table->primaryChunk(line, 0));
        for (size_t index = 1; index < 6; ++index) {
            const uint64_t chunk = table->primaryChunkFrom(line, place);
            ASSERT_EQ(chunk, table->primaryChunk(line, index)) << cp936ToUtf8(line) << " " << index;
            if (WeightTable::endsKey(chunk))
                break;
        }
    }
}

TEST(LineOrder, MergeInManyLocalesEqualsTheInsertion)
{
    for (const char* locale : {"ja", "es@collation=traditional", "da", "zh@collation=stroke"}) {
        const LineOrder order(locale);
        LineMaker maker(7);
        std::vector<std::string> lines;
        for (int i = 0; i < 1500; ++i)
            lines.push_back(i % 2 ? maker.near(lines.empty() ? std::string() : lines[maker.random()() % lines.size()])
                                  : maker.line());
        LineMerger merger(order);
        for (const std::string& line : lines)
            merger.add(line);
        const MergedLines merged = merger.finish();
        EXPECT_EQ(merged.bytes.view(), test::insertionMerge(lines, order)) << locale;
    }
}

// Enough covered lines to be sorted on two threads: against a stable sort by the table's order that
// keeps the first of each group of duplicates.
TEST(LineMerger, ManyCoveredLinesSortAsFew)
{
    const LineOrder order("zh_CN");
    const WeightTable* table = order.weights();
    ASSERT_NE(table, nullptr);
    const std::string words[] = {utf8ToCp936("手机"), utf8ToCp936("号码"), utf8ToCp936("北京"), "Market", "market",
        "MARKET", "price", " ", "-", "13", utf8ToCp936("Ａb"), "ab", utf8ToCp936("中")};
    std::mt19937 random(17);
    std::vector<std::string> lines;
    LineMerger merger(order);
    for (size_t i = 0; i < 2 * LineMerger::ParallelSortFrom; ++i) {
        std::string text;
        for (int n = int(random() % 6); n >= 0; --n)
            text += words[random() % std::size(words)];
        merger.add(text);
        lines.push_back(std::move(text));
    }
    std::stable_sort(lines.begin(), lines.end(),
        [&](const std::string& a, const std::string& b) { return table->compare(a, b) < 0; });
    std::string expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || table->compare(lines[i - 1], lines[i]) != 0)
            expected += lines[i] + "\r\n";
    }
    EXPECT_EQ(merger.finish().bytes.view(), expected);
}

} // namespace
