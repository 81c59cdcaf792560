/*
 * Tests reading keyword files and building the search query from them. It covers counting and
 * splitting keyword lines, read failures as InOutError, conversion of a UTF-8 or code page 936
 * file to code page 936, trimming and percent-encoding a keyword, and building the page URL. It
 * also covers splitting and limiting downloaded page text and finding a line of page links.
 */
#include "base/codepage.h"
#include "base/errors.h"
#include "expectthrow.h"
#include "search/keywordfile.h"
#include "search/pagelines.h"
#include "search/query.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kestrune;
using namespace kestrune::test;

namespace {

// count is what countKeywordLines must give and list what loadKeywordList must give; the rows show
// the two differ. Only LF ends a counted line, plus an unended last line, and Ctrl-Z stops the
// count. The list also splits at a bare CR, treats LF CR as two ends, and stops at a NUL.
struct KeywordCase {
    const char* name;
    std::string bytes;
    int count;
    std::vector<std::string> list;
};

void PrintTo(const KeywordCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeywordFile : public testing::TestWithParam<KeywordCase> { };

TEST_P(KeywordFile, CountsAndLoadsLines)
{
    const KeywordCase& c = GetParam();
    // For example, "a\rb\rc" counts as one line but loads as three entries.
    EXPECT_EQ(countKeywordLines(c.bytes), c.count);
    const KeywordList list = loadKeywordList(c.bytes);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.list);
    EXPECT_EQ(list.size(), c.list.size());
}

// The lambda makes each row's name the test name, so the names must be distinct and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Files, KeywordFile,
    testing::Values(KeywordCase {"Empty", "", 0, {}}, KeywordCase {"CrLf", "a\r\nb\r\n", 2, {"a", "b"}},
        KeywordCase {"LfLastLineUnended", "a\nb", 2, {"a", "b"}}, KeywordCase {"BareCr", "a\rb\rc", 1, {"a", "b", "c"}},
        KeywordCase {"BlankLinesAndRepeats", "a\r\n\r\na\r\n", 3, {"a", "", "a"}},
        KeywordCase {"OnlyABreak", "\n", 1, {""}}, KeywordCase {"LfCrIsTwoEnds", "a\n\rb", 2, {"a", "", "b"}},
        KeywordCase {"CtrlZEndsTheCountOnly",
            "a\n\x1A"
            "b\n",
            1,
            {"a",
                "\x1A"
                "b"}},
        KeywordCase {"NulEndsTheListOnly", std::string("a\0b\nc", 5), 2, {"a"}},
        KeywordCase {"BlanksKept", "  kw \t\r\n\xCA\xD6\xBB\xFA\r\n", 2, {"  kw \t", "\xCA\xD6\xBB\xFA"}}),
    [](const testing::TestParamInfo<KeywordCase>& info) { return std::string(info.param.name); });

TEST(KeywordFile, ReadFailuresAreInOutErrors)
{
    TempDir dir;
    // A missing file reports "File not found", while a folder and a file without read permission
    // both report "File access denied".
    EXPECT_THROW_MSG(readKeywordFile(dir / "missing.txt"), InOutError, "File not found");
    EXPECT_THROW_MSG(readKeywordFile(dir.path()), InOutError, "File access denied");
    writeFile(dir / "kw.txt", "a\r\nb\r\n");
    EXPECT_EQ(readKeywordFile(dir / "kw.txt"), "a\r\nb\r\n");
    WriteProtected unreadable(dir / "kw.txt", std::filesystem::perms::none);
    EXPECT_THROW_MSG(readKeywordFile(dir / "kw.txt"), InOutError, "File access denied");
}

// A keyword file in either encoding gives the query the code page 936 bytes of its first keyword.
TEST(KeywordFile, Utf8OrCodePage936GiveTheSameQuery)
{
    const std::string bom = "\xEF\xBB\xBF";
    // Each row goes through textFileToCp936, loadKeywordList, trimKeyword on the first entry and
    // encodeKeyword. A space becomes '+' and each other byte that is no ASCII letter or digit
    // becomes %XX in upper-case hex.
    const std::pair<std::string, const char*> table[] = {
        {utf8ToCp936("手机 号码\r\nb\r\n"), "%CA%D6%BB%FA+%BA%C5%C2%EB"},
        {"手机 号码\r\nb\r\n", "%CA%D6%BB%FA+%BA%C5%C2%EB"},
        {bom + "手机 号码\r\nb\r\n", "%CA%D6%BB%FA+%BA%C5%C2%EB"},
        // Valid UTF-8 too, but of two-byte characters only: it stays code page 936.
        {utf8ToCp936("联通"), "%C1%AA%CD%A8"},
        {"\xC2\xA9\xC3\xA9", "%C2%A9%C3%A9"},
        {"Q&A 1\r\n", "Q%26A+1"},
        {bom + "Q&A 1\r\n", "Q%26A+1"},
        // What code page 936 cannot hold becomes "?", also an invalid byte after a byte-order mark.
        {"\xF0\x9F\x98\x80手机", "%3F%CA%D6%BB%FA"},
        {bom
                + "a\xFF"
                  "b",
            "a%3Fb"},
        // Code page 936 that is no UTF-8 at all.
        {"\xB9\xD8\xBC\xFC\xD7\xD6", "%B9%D8%BC%FC%D7%D6"},
    };
    for (const auto& [file, query] : table) {
        const auto keywords = loadKeywordList(textFileToCp936(file));
        ASSERT_FALSE(keywords.empty()) << query;
        EXPECT_EQ(encodeKeyword(trimKeyword(keywords[0])), query) << file;
    }
    // A file holding only a byte-order mark gives empty text.
    EXPECT_EQ(textFileToCp936(bom), "");
}

TEST(Query, EncodesKeywordBytesByTheUrlEncoderRule)
{
    // Every punctuation byte is escaped, even those that other URL encoders keep, such as '-',
    // '.', '_', '*' and '~'. For example, '&' becomes %26.
    const std::pair<std::string, std::string> table[] = {
        {utf8ToCp936("手机 号码"), "%CA%D6%BB%FA+%BA%C5%C2%EB"},
        {"Q&A=1+2%", "Q%26A%3D1%2B2%25"},
        {"", ""},
        {"aZ09", "aZ09"},
        {"-._*~", "%2D%2E%5F%2A%7E"},
        {std::string("\x00\x1F\x7F\xFF", 4), "%00%1F%7F%FF"},
        {"/:@[`{", "%2F%3A%40%5B%60%7B"},
    };
    for (const auto& [bytes, encoded] : table)
        EXPECT_EQ(encodeKeyword(bytes), encoded);
}

TEST(Query, TrimsControlBytesAndBlanksOnly)
{
    // Bytes up to and including space are stripped at both ends; blanks inside the keyword stay.
    EXPECT_EQ(trimKeyword(" \t\r\x01kw 1\x1F "), "kw 1");
    EXPECT_EQ(trimKeyword("   "), "");
    EXPECT_EQ(trimKeyword("\xA1\xA1kw\xA1\xA1"), "\xA1\xA1kw\xA1\xA1") << "a full-width blank stays";
}

TEST(Query, BuildsThePageUrlWithItsKeysInOrder)
{
    // The keys come in a fixed order, with word next to last and pn last, so that pageUrl only has
    // to append the offset and "&cl=3".
    const std::string base = queryBase("www.baidu.com", "Q%26A+1");
    EXPECT_EQ(base, "http://www.baidu.com/baidu?lm=0&si=&rn=10&ie=gb2312&ct=0&word=Q%26A+1&pn=");
    EXPECT_EQ(pageUrl(base, 740), base + "740&cl=3");
}

TEST(pageLines, CutAtCrLfOnlyAndAt4096Bytes)
{
    using Lines = std::vector<std::string>;
    // splitPageLines cuts only at CR LF, so a bare CR or LF stays inside the line. A final CR LF
    // adds no empty line, and an unended last line is kept.
    EXPECT_EQ(splitPageLines(""), Lines {});
    EXPECT_EQ(splitPageLines("a\r\n"), Lines {"a"});
    EXPECT_EQ(splitPageLines("a\r\n\r\n"), (Lines {"a", ""}));
    EXPECT_EQ(splitPageLines("\r\n"), Lines {""});
    EXPECT_EQ(splitPageLines("a\nb\rc\r\nd"), (Lines {"a\nb\rc", "d"}));
    const std::string longLine(5000, 'x');
    // A line over 4096 bytes keeps its first 4096 and loses the rest; the next line still starts
    // after the CR LF.
    const Lines cut = splitPageLines(longLine + "\r\nnext");
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], std::string(4096, 'x'));
    EXPECT_EQ(cut[1], "next");
}

TEST(pageLines, TextIsCutAtItsLimitButNotInsideAPair)
{
    // limitPageText cuts the UTF-16 text to PageTextLimit units, but steps back one unit where the
    // cut would split a surrogate pair or a CR LF. For example, limit - 1 units followed by CR LF
    // keeps limit - 1 units, while a lone CR at the limit stays.
    const size_t limit = PageTextLimit;
    const std::u16string body(limit - 1, u'x');
    struct Case {
        const char* name;
        std::u16string text;
        size_t kept;
    };
    const Case table[] = {
        {"at the limit", body + u"y", limit},
        {"one over", body + u"yz", limit},
        {"surrogate pair across the limit", body + u"\U0001F600", limit - 1},
        {"CR LF across the limit", body + u"\r\n", limit - 1},
        {"CR LF just inside", std::u16string(limit - 2, u'x') + u"\r\nz", limit},
        {"a lone CR at the limit", body + u"\rz", limit},
    };
    for (const Case& c : table) {
        std::u16string text = c.text;
        limitPageText(text);
        EXPECT_EQ(text.size(), c.kept) << c.name;
        EXPECT_EQ(text, c.text.substr(0, c.kept)) << c.name;
    }
}

TEST(pageLines, FindTheLineOfPageLinks)
{
    // A links line must begin with a digit or 上一页, hold a '[', and contain 下一页; a leading space
    // fails it. Each line is converted to code page 936 before the test.
    const std::pair<const char*, bool> table[] = {
        {"1 [2] [3] [4] 下一页", true},
        {"上一页 [1] 2 [3] [下一页]", true},
        {"11 [x] 下一页", true},
        {"[上一页] 1 [2] 下一页", false}, // begins with neither
        {"1 2 3 下一页", false}, // no brackets
        {"1 [2] [3]", false}, // no next page
        {" 1 [2] 下一页", false},
        {"", false},
    };
    for (const auto& [line, links] : table)
        EXPECT_EQ(isPageLinksLine(utf8ToCp936(line)), links) << line;
    // hasPageLinks passes when any line of the list passes; an empty list has none.
    EXPECT_TRUE(hasPageLinks({utf8ToCp936("结果"), utf8ToCp936("1 [2] 下一页"), "13800000001"}));
    EXPECT_FALSE(hasPageLinks({}));
}

} // namespace
