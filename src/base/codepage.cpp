#include "base/codepage.h"

#include "base/errors.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace kestrune {
namespace {

// One converter per thread, reset for each conversion.
UConverter* cp936()
{
    thread_local ConverterPtr converter = openCp936Converter();
    ucnv_reset(converter.get());
    return converter.get();
}

// ICU takes lengths as int32_t.
void checkLength(size_t units)
{
    if (units > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        throw Error("Text too long for code page conversion");
}

// One conversion of `units` input units into at most `room` output units.
template <class Out, class Convert> Out convert(size_t units, size_t room, Convert&& run)
{
    Out out;
    if (units == 0)
        return out;
    checkLength(units);
    out.resize(room);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = run(cp936(), out.data(), static_cast<int32_t>(out.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw Error(std::string("Code page 936 conversion failed: ") + u_errorName(status));
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

void ConverterCloser::operator()(UConverter* converter) const
{
    ucnv_close(converter);
}

ConverterPtr openCp936Converter()
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open("windows-936-2000", &status));
    if (U_FAILURE(status) || !converter)
        throw Error(std::string("Cannot open the code page 936 converter: ") + u_errorName(status));
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    if (U_FAILURE(status))
        throw Error(std::string("Cannot set the substitution character: ") + u_errorName(status));
    return converter;
}

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string toCp936(std::u16string_view text)
{
    // At most two bytes for each UTF-16 unit.
    return convert<std::string>(
        text.size(), text.size() * 2, [&](UConverter* c, char* out, int32_t room, UErrorCode* status) {
            return ucnv_fromUChars(c, out, room, text.data(), static_cast<int32_t>(text.size()), status);
        });
}

std::u16string fromCp936(std::string_view bytes)
{
    // Never more UTF-16 units than bytes.
    return convert<std::u16string>(
        bytes.size(), bytes.size(), [&](UConverter* c, char16_t* out, int32_t room, UErrorCode* status) {
            return ucnv_toUChars(c, out, room, bytes.data(), static_cast<int32_t>(bytes.size()), status);
        });
}

std::string utf8ToCp936(std::string_view utf8)
{
    const auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return toCp936(std::u16string_view(s.getBuffer(), static_cast<size_t>(s.length())));
}

std::string cp936ToUtf8(std::string_view bytes)
{
    const std::u16string u = fromCp936(bytes);
    std::string out;
    icu::UnicodeString(false, u.data(), static_cast<int32_t>(u.size())).toUTF8String(out);
    return out;
}

} // namespace kestrune
