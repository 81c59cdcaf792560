/*
 * LineOrder orders lines of code page 936 text by an ICU collation of a locale at secondary
 * strength. foldedText decodes a line and case-folds it: ASCII directly, anything else through the
 * converter, with bytes it cannot read kept as lone surrogates. sortKey and compare both work on
 * that folded text, and compare breaks collation ties by UTF-16 unit order. The constructor opens
 * the collator and converter, then records whether lines of digits collate in byte order. weights
 * builds a WeightTable once per locale name, shared by every LineOrder through a locked map.
 */
#include "files/lineorder.h"

#include "base/errors.h"
#include "files/weighttable.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace kestrune {
namespace {

// ICU counts in int32_t, and case folding may triple a text.
constexpr size_t MaxLineBytes = size_t(std::numeric_limits<int32_t>::max() / 4);

// Lines up to this many bytes keep the buffers that they need for the next line.
constexpr int32_t SmallLine = 1 << 16;

void checkLength(size_t bytes)
{
    // ICU takes lengths as int32_t, and folding may triple a text, so a quarter of INT32_MAX keeps
    // every later length in range.
    if (bytes > MaxLineBytes)
        throw Error("Line too long to sort");
}

// Writes every byte that the converter cannot read as the lone surrogate U+DC00 + byte.
void escapeInvalidBytes(const void*, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
    UConverterCallbackReason reason, UErrorCode* status)
{
    // Reasons after UCNV_IRREGULAR (reset, close, clone) bring no bytes to write; only unassigned,
    // illegal and irregular input is escaped.
    if (reason > UCNV_IRREGULAR)
        return;
    *status = U_ZERO_ERROR;
    for (int32_t i = 0; i < length && U_SUCCESS(*status); ++i) {
        // For example, a lone byte 0x81 becomes U+DC81, so distinct invalid bytes stay distinct
        // and keep their byte order.
        const UChar unit = UChar(0xDC00 + static_cast<unsigned char>(codeUnits[i]));
        ucnv_cbToUWriteUChars(args, &unit, 1, 0, status);
    }
}

int sign(int value)
{
    // Maps any comparison result to -1, 0 or 1.
    return (value > 0) - (value < 0);
}

} // namespace

std::string collationLocaleName(const char* lcAll, const char* lcCollate, const char* lang)
{
    std::string name;
    for (const char* value : {lcAll, lcCollate, lang}) {
        if (value && *value) {
            name = value;
            break;
        }
    }
    // Drops the codeset and modifier, e.g. "zh_CN.GBK@euro" gives "zh_CN"; with neither present
    // the name stays whole.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        name.clear();
    return name;
}

std::string collationLocaleFromEnvironment()
{
    return collationLocaleName(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"));
}

void LineOrder::CollatorCloser::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

LineOrder::LineOrder(const std::string& locale)
    : m_locale(locale)
{
    UErrorCode status = U_ZERO_ERROR;
    m_collator.reset(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status) || !m_collator)
        throw Error(std::string("Cannot open the collation of locale '") + locale + "': " + u_errorName(status));
    // Secondary strength: letters, then accents; letter case and width are third-level differences.
    ucol_setStrength(m_collator.get(), UCOL_SECONDARY);

    m_converter = openCp936Converter();
    ucnv_setToUCallBack(m_converter.get(), escapeInvalidBytes, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        throw Error(std::string("Cannot open the code page 936 converter: ") + u_errorName(status));
    // This needs the collator already set, since checkDigitOrder builds sort keys with it.
    m_digitsSortByBytes = checkDigitOrder();
}

LineOrder::~LineOrder() = default;

void LineOrder::foldedText(std::string_view line, std::u16string& out) const
{
    checkLength(line.size());
    if (isAscii(line)) {
        // Code page 936 keeps ASCII as it is, and ASCII folds to its lower case.
        out.resize(line.size());
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            out[i] = char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
        return;
    }

    // Each byte gives at most one UTF-16 unit: a double-byte character one, an invalid byte one.
    m_decoded.resize(line.size());
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(m_converter.get());
    const int32_t decoded = ucnv_toUChars(m_converter.get(), reinterpret_cast<UChar*>(m_decoded.data()),
        int32_t(m_decoded.size()), line.data(), int32_t(line.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw Error(std::string("Code page 936 conversion failed: ") + u_errorName(status));

    // Full case folding turns one unit into at most three; a long line is measured first rather
    // than given three times its room.
    const UChar* const decodedText = reinterpret_cast<const UChar*>(m_decoded.data());
    // Up to 65536 units, the room is three times the length, e.g. 100 units get 300; a longer line
    // is measured by a preflight call, so its buffer is no larger than it needs.
    if (decoded <= SmallLine) {
        out.resize(size_t(decoded) * 3);
    } else {
        status = U_ZERO_ERROR;
        out.resize(size_t(u_strFoldCase(nullptr, 0, decodedText, decoded, U_FOLD_CASE_DEFAULT, &status)));
    }
    status = U_ZERO_ERROR;
    const int32_t folded = u_strFoldCase(
        reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), decodedText, decoded, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw Error(std::string("Case folding failed: ") + u_errorName(status));
    out.resize(size_t(folded));
    // After a large line the buffer is released rather than kept at that size.
    if (m_decoded.size() > size_t(SmallLine))
        std::u16string().swap(m_decoded);
}

size_t LineOrder::sortKey(std::u16string_view folded, unsigned char* out, size_t room) const
{
    checkLength(folded.size());
    const int32_t length = ucol_getSortKey(m_collator.get(), reinterpret_cast<const UChar*>(folded.data()),
        int32_t(folded.size()), out, int32_t(std::min<size_t>(room, size_t(std::numeric_limits<int32_t>::max()))));
    // If the key does not fit, ICU returns the length it needs, which is above `room`; the caller
    // must compare it with `room`.
    if (length <= 0)
        throw Error("Cannot make a collation key");
    return size_t(length);
}

int LineOrder::compare(std::string_view a, std::string_view b) const
{
    std::u16string foldedA;
    std::u16string foldedB;
    foldedText(a, foldedA);
    foldedText(b, foldedB);
    const UCollationResult order = ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar*>(foldedA.data()),
        int32_t(foldedA.size()), reinterpret_cast<const UChar*>(foldedB.data()), int32_t(foldedB.size()));
    if (order != UCOL_EQUAL)
        return order;
    // Texts that collate equal at secondary strength but differ in their folded units are ordered
    // by those units, so 0 comes only from identical folded text.
    return sign(foldedA.compare(foldedB));
}

const WeightTable* LineOrder::weights() const
{
    // The per-object cache is read without the lock; only the shared map is locked.
    if (!m_weighed) {
        static std::mutex lock;
        static std::map<std::string, std::shared_ptr<const WeightTable>> made;
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = made.find(m_locale);
        if (found != made.end())
            m_weights = found->second;
        else
            m_weights = made[m_locale] = WeightTable::build(m_collator.get());
        m_weighed = true;
    }
    return m_weights.get();
}

bool LineOrder::checkDigitOrder() const
{
    UErrorCode status = U_ZERO_ERROR;
    // Numeric collation orders digit runs by value, so byte order cannot hold then.
    if (ucol_getAttribute(m_collator.get(), UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status))
        return false;
    // Every digit line of up to two digits, in byte order; their keys must rise strictly.
    std::vector<std::u16string> lines {u""};
    for (char16_t first = u'0'; first <= u'9'; ++first) {
        lines.push_back(std::u16string(1, first));
        for (char16_t second = u'0'; second <= u'9'; ++second)
            lines.push_back(std::u16string {first, second});
    }
    std::string previous;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string key;
        appendSortKey(lines[i], key);
        // Equal keys fail too, since two distinct digit lines must not collate equal.
        if (i > 0 && !(previous < key))
            return false;
        previous = std::move(key);
    }
    return true;
}

} // namespace kestrune
