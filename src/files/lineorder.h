#pragma once

#include "base/codepage.h"

#include <memory>
#include <string>
#include <string_view>

struct UCollator;

namespace kestrune {

// The locale whose collation sorts text for the user: the first of LC_ALL, LC_COLLATE and LANG
// that is set and not empty, without its code set (".UTF-8") and modifier ("@euro"). "C", "POSIX"
// and no setting at all give "", the root collation.
std::string collationLocaleName(const char* lcAll, const char* lcCollate, const char* lang);
std::string collationLocaleFromEnvironment();

// The order of the lines of merged data files (code page 936 bytes): the collation of a locale
// with letter case ignored. Two lines are duplicates exactly when they are the same text apart
// from letter case, that is when their full Unicode case foldings are equal. Widths, accents,
// ignorable characters and invalid bytes, which the collation alone would pass over, still
// tell lines apart: among lines that the collation calls equal, the folded text decides.
//
// It is a strict weak ordering, so sorting with it and keeping the first of each group of
// duplicates gives the same list as inserting the lines one by one after a halving search.
//
// Not thread-safe: each thread needs its own LineOrder.
class WeightTable;

class LineOrder {
public:
    explicit LineOrder(const std::string& locale);
    ~LineOrder();
    LineOrder(const LineOrder&) = delete;
    LineOrder& operator=(const LineOrder&) = delete;

    // Negative when `a` sorts before `b`, zero when they are duplicates, positive after.
    int compare(std::string_view a, std::string_view b) const;

    // The case-folded text of a line. A byte that is no valid code page 936 becomes the lone
    // surrogate U+DC00 + byte, which no valid text gives, so different bytes stay different.
    void foldedText(std::string_view line, std::u16string& out) const;
    // The collation key of folded text: keys compare with memcmp as the collation with case
    // ignored compares the texts; equal keys leave the decision to the folded texts. A key ends
    // with its only zero byte. Writes at most `room` bytes at `out` and returns the key's length,
    // which may be more.
    size_t sortKey(std::u16string_view folded, unsigned char* out, size_t room) const;
    // Appends the collation key of folded text to `out`, any byte container with size(), data()
    // and resize().
    template <class Bytes> void appendSortKey(std::u16string_view folded, Bytes& out) const;
    // Whether lines of ASCII digits sort in byte order here (a shorter line that begins a longer
    // one first), so that they may be sorted without the collation.
    bool digitsSortByBytes() const { return m_digitsSortByBytes; }

    const std::string& locale() const { return m_locale; }

    // The locale's weights of the characters of code page 936 that can be taken alone, to order
    // lines without the collator; null where the locale's rules do not allow it. Made once for
    // each locale in the process and shared; the table itself may be used on any thread.
    const WeightTable* weights() const;

private:
    bool checkDigitOrder() const;

    struct CollatorCloser {
        void operator()(UCollator* collator) const;
    };

    std::string m_locale;
    std::unique_ptr<UCollator, CollatorCloser> m_collator;
    ConverterPtr m_converter;
    bool m_digitsSortByBytes = false;
    mutable std::u16string m_decoded;
    mutable std::shared_ptr<const WeightTable> m_weights;
    mutable bool m_weighed = false;
};

template <class Bytes> void LineOrder::appendSortKey(std::u16string_view folded, Bytes& out) const
{
    // A key is rarely longer than four bytes a unit; a longer one is made again with its length.
    const size_t start = out.size();
    const size_t room = folded.size() * 4 + 16;
    out.resize(start + room);
    size_t length = sortKey(folded, reinterpret_cast<unsigned char*>(out.data() + start), room);
    if (length > room) {
        out.resize(start + length);
        length = sortKey(folded, reinterpret_cast<unsigned char*>(out.data() + start), length);
    }
    out.resize(start + length);
}

} // namespace kestrune
