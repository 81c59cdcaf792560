/*
 * Converts text between Unicode and code page 936 with ICU, and tells UTF-8 text from code page
 * 936 text so that a text file can be brought to code page 936 bytes. Most conversions share one
 * code page 936 converter per thread, reached through cp936(), which resets it before each use so
 * that nothing carries over from an earlier call. convert() sizes its output from a fixed bound
 * and trims it to what ICU wrote. Characters the code page cannot hold become "?" through the
 * substitution set when the converter is opened.
 */
#include "base/codepage.h"

#include "base/errors.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>

namespace kestrune {
namespace {

// One converter per thread, reset for each conversion.
UConverter* cp936()
{
    // Opened on the first call in each thread, so that threads never share one ICU converter.
    thread_local ConverterPtr converter = openCp936Converter();
    ucnv_reset(converter.get());
    return converter.get();
}

// ICU takes lengths as int32_t.
void checkLength(size_t units)
{
    // Half the int32_t range, because toCp936 asks for twice the input length as output room, and
    // that room must still fit the int32_t that ICU is given.
    if (units > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2))
        throw Error("Text too long for code page conversion");
}

// One conversion of `units` input units into at most `room` output units.
template <class Out, class Convert> Out convert(size_t units, size_t room, Convert&& run)
{
    Out out;
    // Empty input gives empty output without touching a converter.
    if (units == 0)
        return out;
    checkLength(units);
    out.resize(room);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = run(cp936(), out.data(), static_cast<int32_t>(out.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw Error(std::string("Code page 936 conversion failed: ") + u_errorName(status));
    // ICU returns the length it wrote: for u"ab" the four bytes of room shrink to the two written.
    out.resize(static_cast<size_t>(n));
    return out;
}

// The result of checkUtf8; the scan stops at the first bad byte, so beyondAscii and wide then
// cover only what came before it.
struct Utf8Check {
    bool valid = true;
    bool beyondAscii = false;
    bool wide = false; // a character of three or four bytes
};

Utf8Check checkUtf8(std::string_view bytes)
{
    Utf8Check check;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p != end) {
        const unsigned lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        check.beyondAscii = true;
        size_t length;
        uint32_t code;
        // Leads C0 and C1 could only start an overlong two-byte form, and leads above F4 a code
        // beyond U+10FFFF, so none of them is accepted.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            check.valid = false;
            return check;
        }
        // A sequence cut off by the end of the text is invalid.
        if (size_t(end - p) < length) {
            check.valid = false;
            return check;
        }
        for (size_t i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                check.valid = false;
                return check;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Rejects overlong forms and encoded surrogates: E0 80 80 decodes to 0, below 0x800, and
        // ED A0 80 decodes to 0xD800.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF)))
            || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            check.valid = false;
            return check;
        }
        check.wide = check.wide || length >= 3;
        p += length;
    }
    return check;
}

bool isValidCp936(std::string_view bytes)
{
    // A converter of its own, so that the stop callback, which makes the first unmappable or
    // illegal sequence an error, is not left on the shared converter that the conversions use with
    // substitution.
    const ConverterPtr converter = openCp936Converter();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const char* source = bytes.data();
    UChar buffer[4096];
    for (;;) {
        status = U_ZERO_ERROR;
        UChar* target = buffer;
        ucnv_toUnicode(converter.get(), &target, buffer + std::size(buffer), &source, bytes.data() + bytes.size(),
            nullptr, true, &status);
        // Overflow only means the 4096-unit buffer is full; the source pointer has moved on, so
        // the next pass reuses the buffer for the rest. Empty input counts as valid.
        if (status != U_BUFFER_OVERFLOW_ERROR)
            return U_SUCCESS(status);
    }
}

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool isUtf8Text(std::string_view bytes)
{
    const Utf8Check check = checkUtf8(bytes);
    // Two-byte UTF-8 characters can also form valid code page 936 pairs, so such text counts as
    // UTF-8 only when code page 936 rejects it; any three- or four-byte character settles it for
    // UTF-8.
    return check.valid && check.beyondAscii && (check.wide || !isValidCp936(bytes));
}

std::string textFileToCp936(std::string bytes)
{
    if (bytes.starts_with(Utf8ByteOrderMark))
        return utf8ToCp936(std::string_view(bytes).substr(Utf8ByteOrderMark.size()));
    if (isUtf8Text(bytes))
        return utf8ToCp936(bytes);
    // Anything else, empty and pure ASCII text included, is taken to be code page 936 already.
    return bytes;
}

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
    // Characters with no code page 936 form are written as "?".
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
    thread_local ConverterPtr fromUtf8 = [] {
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr converter(ucnv_open("UTF-8", &status));
        if (U_FAILURE(status) || !converter)
            throw Error(std::string("Cannot open the UTF-8 converter: ") + u_errorName(status));
        return converter;
    }();
    // A character never takes more bytes in code page 936 than in UTF-8, and an invalid UTF-8
    // byte becomes one "?" at most; the loop grows the buffer all the same should that not hold.
    std::string out(utf8.size(), '\0');
    const char* source = utf8.data();
    char* target = out.data();
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    // Both converters and the pivot are reset only on the first pass; a pass after the buffer
    // grows carries on from where the last one stopped.
    bool reset = true;
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(cp936(), fromUtf8.get(), &target, out.data() + out.size(), &source, utf8.data() + utf8.size(),
            pivot, &pivotSource, &pivotTarget, pivot + std::size(pivot), reset, true, &status);
        reset = false;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            const size_t written = size_t(target - out.data());
            // The written prefix is kept and the target moved into the new storage: a 10-byte
            // buffer grows to 36.
            out.resize(out.size() * 2 + 16);
            target = out.data() + written;
            continue;
        }
        if (U_FAILURE(status))
            throw Error(std::string("Code page 936 conversion failed: ") + u_errorName(status));
        out.resize(size_t(target - out.data()));
        return out;
    }
}

std::string cp936ToUtf8(std::string_view bytes)
{
    const std::u16string u = fromCp936(bytes);
    std::string out;
    // The UnicodeString aliases u's units without copying them, and toUTF8String appends their
    // UTF-8 form to out.
    icu::UnicodeString(false, u.data(), static_cast<int32_t>(u.size())).toUTF8String(out);
    return out;
}

} // namespace kestrune
