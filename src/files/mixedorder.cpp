#include "files/mixedorder.h"

#include "files/digitkeys.h"
#include "files/lineorder.h"
#include "files/weighttable.h"

namespace kestrune {
namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The text of a line, made from its digits where it was left out.
std::string_view textOf(const MixedLine& line, char* buffer)
{
    if (line.isDigits && line.text.empty())
        return std::string_view(buffer, unpackDigits(line.digits, buffer));
    return line.text;
}

} // namespace

MixedOrder::MixedOrder(const LineOrder& order, const WeightTable* weights)
    : m_order(order)
    , m_weights(weights)
{
}

int MixedOrder::compare(const MixedLine& a, const MixedLine& b)
{
    if (a.isDigits && b.isDigits)
        return (a.digits > b.digits) - (a.digits < b.digits);
    char bufferA[MaxDigitLine];
    char bufferB[MaxDigitLine];
    const std::string_view textA = textOf(a, bufferA);
    const std::string_view textB = textOf(b, bufferB);
    if (a.covered && b.covered)
        return m_weights->compare(textA, textB);
    // One covered line: the other's characters that the table holds may decide.
    if (const int c = a.covered ? m_weights->comparePrimariesBefore(textA, textB)
            : b.covered         ? -m_weights->comparePrimariesBefore(textB, textA)
                                : 0)
        return c;
    return compareByCollation(a, textA, b, textB);
}

int MixedOrder::compareByCollation(
    const MixedLine& a, std::string_view textA, const MixedLine& b, std::string_view textB)
{
    if (a.key.empty() && b.key.empty())
        return m_order.compare(textA, textB);
    // Where one side has a key, the other's is made: keys compare as the collation compares the
    // texts, and equal keys leave the decision to the folded texts, as LineOrder::compare() does.
    const std::string_view keyA = a.key.empty() ? makeKey(textA, m_keyA) : a.key;
    const std::string_view keyB = b.key.empty() ? makeKey(textB, m_keyB) : b.key;
    if (const int c = keyA.compare(keyB))
        return sign(c);
    m_order.foldedText(textA, m_foldedA);
    m_order.foldedText(textB, m_foldedB);
    return sign(m_foldedA.compare(m_foldedB));
}

std::string_view MixedOrder::makeKey(std::string_view text, std::string& key)
{
    m_order.foldedText(text, m_foldedA);
    key.clear();
    m_order.appendSortKey(m_foldedA, key);
    return key;
}

} // namespace kestrune
