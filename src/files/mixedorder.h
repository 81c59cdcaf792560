#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

class LineOrder;
class WeightTable;

// A line that the merge compares with lines of other kinds, with what tells the quickest way.
struct MixedLine {
    // The line. A digit line may leave it empty: it is made from `digits` where it is needed.
    std::string_view text;
    uint64_t digits = 0; // packDigits(), when isDigits
    bool isDigits = false; // digits, in a line order that sorts them by their bytes
    bool covered = false; // every character held by the weight table
    // Its collation key (LineOrder::appendSortKey() of its folded text) where one was made; empty
    // where none was (a key is never empty: it ends with a zero byte).
    std::string_view key;
};

// The line order of LineOrder for lines of any kinds, by the quickest way that the two lines
// allow: digit lines by their numbers, lines that the weight table covers by its weights, and
// where a covered line meets another, the weights of the other's characters that the table holds
// as far as they decide; else the collation keys, made where one side has one, or the collator.
// Lines of one kind are sorted by ways of their own (DigitKeys, LineMerger); this is where the
// kinds meet, both in the merge of the sorted kinds in memory and in the k-way merge of the
// sorted parts on disk, so that the two agree.
//
// Not thread-safe, as LineOrder is not.
class MixedOrder {
public:
    // `weights` is the line order's weight table, or null when no line is marked covered.
    MixedOrder(const LineOrder& order, const WeightTable* weights);

    // Negative when `a` sorts before `b`, zero when they are duplicates, positive after.
    int compare(const MixedLine& a, const MixedLine& b);

private:
    int compareByCollation(const MixedLine& a, std::string_view textA, const MixedLine& b, std::string_view textB);
    std::string_view makeKey(std::string_view text, std::string& key);

    const LineOrder& m_order;
    const WeightTable* m_weights;
    std::u16string m_foldedA;
    std::u16string m_foldedB;
    std::string m_keyA;
    std::string m_keyB;
};

} // namespace kestrune
