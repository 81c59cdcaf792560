#include "base/codepage.h"

#include "base/errors.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace kestrune {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per thread: ICU converters keep state and must not be shared.
UConverter* cp936()
{
    thread_local ConverterPtr converter = [] {
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr c(ucnv_open("windows-936-2000", &status));
        if (U_FAILURE(status) || !c)
            throw Error(std::string("Cannot open the code page 936 converter: ") + u_errorName(status));
        ucnv_setSubstChars(c.get(), "?", 1, &status);
        if (U_FAILURE(status))
            throw Error(std::string("Cannot set the substitution character: ") + u_errorName(status));
        return c;
    }();
    ucnv_reset(converter.get());
    return converter.get();
}

// ICU takes lengths as int32_t.
void checkLength(size_t units)
{
    if (units > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        throw Error("Text too long for code page conversion");
}

} // namespace

std::string toCp936(std::u16string_view text)
{
    std::string out;
    if (text.empty())
        return out;
    checkLength(text.size());
    UConverter* c = cp936();
    // At most two bytes for each UTF-16 unit.
    out.resize(text.size() * 2);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(
        c, out.data(), static_cast<int32_t>(out.size()), text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw Error(std::string("Code page 936 conversion failed: ") + u_errorName(status));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::u16string fromCp936(std::string_view bytes)
{
    std::u16string out;
    if (bytes.empty())
        return out;
    checkLength(bytes.size());
    UConverter* c = cp936();
    // Never more UTF-16 units than bytes.
    out.resize(bytes.size());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(
        c, out.data(), static_cast<int32_t>(out.size()), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw Error(std::string("Code page 936 conversion failed: ") + u_errorName(status));
    out.resize(static_cast<size_t>(n));
    return out;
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
