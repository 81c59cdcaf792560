/*
 * Checks the text-to-int32 conversion against a table of accepted and refused texts. tryStrToInt
 * must give the value or nothing, and strToInt must throw ConvertError with a message that quotes
 * the text. Leading spaces are skipped, but a tab before the number, or a space or CR after it,
 * refuses the text.
 */
#include "base/errors.h"
#include "base/intconv.h"
#include "expectthrow.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using namespace kestrune;

namespace {

// One table row; an empty value means the text must be refused.
struct Case {
    const char* text;
    std::optional<int32_t> value;
};

// Lets gtest name each parameter by its text in brackets, so leading and trailing blanks stay
// visible in the test name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << '[' << c.text << ']';
}

class IntConversion : public testing::TestWithParam<Case> { };

TEST_P(IntConversion, ReadsOrRefuses)
{
    const Case& c = GetParam();
    EXPECT_EQ(tryStrToInt(c.text), c.value) << "text: [" << c.text << "]";
}

// The decimal rows accept exactly these limits and refuse one past them, for example 2147483648
// and -2147483649.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The hex rows read the digits as a 32-bit pattern, so $FFFFFFFF gives -1 and $80000000 gives kMin
// rather than overflowing. Nine digits, as in $123456789, are refused, and so is any sign before a
// hex prefix.
INSTANTIATE_TEST_SUITE_P(Table, IntConversion,
    testing::Values(
        // decimal, signs and leading blanks
        Case {"0", 0}, Case {"7", 7}, Case {"  7", 7}, Case {"007", 7}, Case {"+7", 7}, Case {"-7", -7}, Case {"-0", 0},
        Case {"2147483647", kMax}, Case {"-2147483648", kMin},
        // hexadecimal: every prefix, either case of digits, 32-bit patterns
        Case {"$1A", 26}, Case {"$1a", 26}, Case {"x1A", 26}, Case {"X1a", 26}, Case {"0x1A", 26}, Case {"0X1a", 26},
        Case {"  $10", 16}, Case {"$FFFFFFFF", -1}, Case {"$80000000", kMin}, Case {"$7FFFFFFF", kMax},
        Case {"$00000001", 1},
        // refused
        Case {"", std::nullopt}, Case {"   ", std::nullopt}, Case {"7 ", std::nullopt}, Case {"abc", std::nullopt},
        Case {"2147483648", std::nullopt}, Case {"-2147483649", std::nullopt}, Case {"99999999999", std::nullopt},
        Case {"-", std::nullopt}, Case {"+", std::nullopt}, Case {"+-1", std::nullopt}, Case {"$", std::nullopt},
        Case {"0x", std::nullopt}, Case {"$123456789", std::nullopt}, Case {"-$1", std::nullopt},
        Case {"+0x1", std::nullopt}, Case {"$1G", std::nullopt}, Case {"1.5", std::nullopt}, Case {"\t7", std::nullopt},
        Case {"7\r", std::nullopt}, Case {"1e3", std::nullopt},
        Case {"\xA3\xB1", std::nullopt} /* full-width 1 in code page 936 */));

TEST(IntConversionError, NamesTheTextInItsMessage)
{
    // strToInt refuses what tryStrToInt refuses, but by throwing, and the message quotes the text.
    EXPECT_THROW_MSG(strToInt("abc"), ConvertError, "'abc' is not a valid integer value");
    // The text is code page 936; the message is shown as Unicode text.
    EXPECT_THROW_MSG(strToInt("\xCA\xD6\xBB\xFA"), ConvertError, "'手机' is not a valid integer value");
    EXPECT_THROW(strToInt(""), ConvertError);
    // Leading blanks may come before a sign.
    EXPECT_EQ(strToInt(" -12"), -12);
}

} // namespace
