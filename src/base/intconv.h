#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune {

// The program's integer conversion, used for the start prompt and the progress file.
// Leading blanks are skipped; then either an optional sign and decimal digits within the signed
// 32-bit range, or "$", "x", "X", "0x" or "0X" and one to eight hexadecimal digits taken as a
// 32-bit pattern. Nothing may follow.
std::optional<int32_t> tryStrToInt(std::string_view text);

// As tryStrToInt(); a failure throws ConvertError "'%s' is not a valid integer value".
int32_t strToInt(std::string_view text);

} // namespace kestrune
