// The integer conversion against an independent reading of its rule.
#include "base/errors.h"
#include "base/intconv.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Skips leading spaces, then reads a hex prefix with one to eight hex digits. Otherwise it reads
// an optional '+' and a decimal int32 that ends the text. Anything else gives nullopt.
std::optional<int32_t> reference(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    std::string_view hex;
    bool isHex = false;
    // The prefixes are tried in order, so "0x" wins over "x". A lone "0" has no prefix and is read
    // as decimal.
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (s.starts_with(prefix)) {
            hex = s.substr(prefix.size());
            isHex = true;
            break;
        }
    }
    if (isHex) {
        if (hex.empty() || hex.size() > 8)
            return std::nullopt;
        uint32_t value = 0;
        const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        if (ec != std::errc() || end != hex.data() + hex.size())
            return std::nullopt;
        // The 32 bits are kept as they are, so "$80000000" gives -2147483648.
        return static_cast<int32_t>(value);
    }
    if (s.starts_with('+')) {
        s.remove_prefix(1);
        if (s.starts_with('-'))
            return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    // from_chars takes a leading '-', so "-5" passes. The '+' check above rejects "+-5", and an
    // empty rest, such as a lone "+", fails.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = kestrune::tryStrToInt(text);
    if (value != reference(text))
        std::abort();
    try {
        // strToInt must return the same value, and may throw ConvertError only where tryStrToInt
        // gives none.
        if (kestrune::strToInt(text) != value)
            std::abort();
    } catch (const kestrune::ConvertError&) {
        if (value)
            std::abort();
    }
    return 0;
}
