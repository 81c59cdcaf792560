#pragma once

#include "base/wordlanes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct UCollator;

namespace kestrune {

// The collation weights of the case-folded characters of code page 936, looked up instead of
// asking the collator for every line. It holds the characters whose weights in the locale do not
// depend on their neighbours; a line made only of such characters is "covered", and covered lines
// compare through the table exactly as LineOrder compares them: their primary weights in turn,
// then their secondary weights, then their folded text.
//
// Primary weights are numbered densely from 1 in the locale's order, so that one fits in sixteen
// bits and four of them in the eight bytes that a sort looks at first. A line may be given with
// bytes after it when a CR, LF or NUL follows it: the weights end there.
class WeightTable {
public:
    // The table of a collator at secondary strength, or null when its rules cannot be taken
    // character by character (accents compared from the end, digits by their value, ignorable
    // punctuation, a case level).
    static std::unique_ptr<const WeightTable> build(const UCollator* collator);

    // Whether the table holds every character of `line`; if so, `chunk` gets the line's first four
    // primary weights, the first in the top sixteen bits, zero after the last, and `place` where
    // the next weights come from.
    bool covers(std::string_view line, uint64_t& chunk, uint64_t* place = nullptr) const;
    // Four primary weights of a covered line from the 4 x `index`-th on, as covers() gives them.
    uint64_t primaryChunk(std::string_view line, size_t index) const;
    // The same from a place that covers() or this gave, which moves on past them.
    uint64_t primaryChunkFrom(std::string_view line, uint64_t& place) const;
    // Two covered lines in the line order: negative, zero for duplicates, positive.
    int compare(std::string_view a, std::string_view b) const;
    // The same for two covered lines whose primary weights are all equal.
    int compareAfterPrimaries(std::string_view a, std::string_view b) const;
    // Whether two covered lines are the same text apart from letter case: duplicates.
    bool sameFolded(std::string_view a, std::string_view b) const;
    // A covered line against any line, as far as the primary weights of the other's characters
    // before its first uncovered one (and the character before that, which may join it) tell:
    // negative or positive when they decide, zero when only the collator can.
    int comparePrimariesBefore(std::string_view covered, std::string_view other) const;

    // Whether a chunk holds the end of the primary weights: a weight that is zero.
    static bool endsKey(uint64_t chunk) { return zeroLanes<16>(chunk) != 0; }

    struct Entry;
    struct Expansion;
    struct PairEntry;
    template <int Level> class Weights;

private:
    struct Parts;

    WeightTable();
    static std::unique_ptr<const WeightTable> assemble(Parts parts);

    // The weights of the pair that the character `code` makes with a next character whose folded
    // text is `unit`, or null.
    const Expansion* pair(unsigned code, uint16_t unit) const;
    // The folded text of a character when that is one unit, or 0.
    uint16_t soleUnit(const Entry& entry) const;

    // Indexed by a character's code: its byte for ASCII, lead byte x 256 + trail byte for a pair.
    std::vector<Entry> m_entries;
    std::vector<Expansion> m_expansions;
    std::vector<PairEntry> m_pairs; // sorted
    bool m_printableAscii = false; // the table holds every byte from 0x20 to 0x7e
};

// One character: the most common case (at most one weight of each level and one unit of folded
// text) held in place; `kind` says whether the table holds the character and where the rest is.
struct WeightTable::Entry {
    static constexpr uint16_t Missing = 0;
    static constexpr uint16_t Single = 1;
    static constexpr uint16_t Expanded = 2; // and on: m_expansions[kind - Expanded]
    static constexpr uint16_t End = 0x3fff; // CR, LF and NUL: a line ends before them
    static constexpr uint16_t Kind = 0x3fff;
    // Flags with a kind: the character begins pairs; it begins a contraction that the table does
    // not hold.
    static constexpr uint16_t Contracting = 0x8000;
    static constexpr uint16_t Joining = 0x4000;
    // Why a character is missing, in `primary`: unknown; it may join the character before it
    // when that one is Joining; its weights did not fit (it joins nothing).
    static constexpr uint16_t MayJoin = 1;
    static constexpr uint16_t Alone = 2;

    uint16_t primary = 0; // 0: none
    uint16_t secondary = 0; // 0: none
    uint16_t unit = 0; // the folded text
    uint16_t kind = Missing;
};

struct WeightTable::PairEntry {
    uint16_t code;
    uint16_t unit;
    uint16_t expansion; // a kind from Expanded on
};

struct WeightTable::Expansion {
    static constexpr size_t Most = 6;
    uint8_t count[3] = {}; // primary weights, secondary weights, units of folded text
    uint16_t weights[3][Most] = {};
};

} // namespace kestrune
