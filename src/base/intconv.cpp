/*
 * Parses integers for the start prompt and the progress file. After leading spaces, a hex prefix
 * sends the rest to parseHex(), and anything else goes to parseDecimal(), which checks the sign
 * and the 32-bit range. strToInt() turns a failure into ConvertError.
 */
#include "base/intconv.h"

#include "base/codepage.h"
#include "base/errors.h"

#include <limits>
#include <string>

namespace kestrune {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<int32_t> parseHex(std::string_view digits)
{
    // Eight hex digits fill exactly 32 bits, so "FFFFFFFF" passes and the cast yields -1. A ninth
    // digit is refused.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(value);
}

std::optional<int32_t> parseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    // The negative limit is 2147483648, so "-2147483648" fits. The check after each digit keeps
    // the int64 value below about 21474836489, far from overflow.
    const int64_t limit
        = negative ? -int64_t(std::numeric_limits<int32_t>::min()) : int64_t(std::numeric_limits<int32_t>::max());
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::optional<int32_t> tryStrToInt(std::string_view text)
{
    // Only spaces are skipped. A tab, or any trailing blank, later fails the digit check.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // A sign before a prefix, as in "-$10", is not taken as hex and fails as decimal. "0x" is not
    // caught by the 'x' test because it starts with '0'.
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X'))
        return parseHex(text.substr(1));
    if (text.starts_with("0x") || text.starts_with("0X"))
        return parseHex(text.substr(2));
    return parseDecimal(text);
}

int32_t strToInt(std::string_view text)
{
    if (const auto value = tryStrToInt(text))
        return *value;
    // The text is cp936 bytes and messages are UTF-8, hence the conversion.
    throw ConvertError("'" + cp936ToUtf8(text) + "' is not a valid integer value");
}

} // namespace kestrune
