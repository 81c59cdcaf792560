#include "base/codepage.h"

#include <gtest/gtest.h>

using namespace kestrune;

TEST(CodePage936, ConvertsChineseAndAsciiBothWays)
{
    const std::string bytes = toCp936(u"手机 号码 Q&A");
    EXPECT_EQ(bytes, "\xCA\xD6\xBB\xFA \xBA\xC5\xC2\xEB Q&A");
    EXPECT_EQ(fromCp936(bytes), u"手机 号码 Q&A");
    EXPECT_EQ(cp936ToUtf8(utf8ToCp936("搜索已经结束!")), "搜索已经结束!");
    EXPECT_EQ(toCp936(u""), "");
    // A NUL is a character like any other.
    EXPECT_EQ(toCp936(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
}

TEST(CodePage936, UnmappableCharactersBecomeQuestionMarks)
{
    // Korean Hangul and an emoji (one character, two UTF-16 units) have no form in code page 936.
    EXPECT_EQ(toCp936(u"a\uD55C\U0001F600b"), "a??b");
    EXPECT_EQ(toCp936(u"\u20AC"), "\x80"); // the euro sign has one
}

TEST(CodePage936, InvalidBytesBecomeReplacementCharacters)
{
    const std::u16string text = fromCp936("a\x81 b");
    EXPECT_EQ(text.front(), u'a');
    EXPECT_EQ(text.back(), u'b');
    EXPECT_NE(text.find(u'\uFFFD'), std::u16string::npos);
}
