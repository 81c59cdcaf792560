#pragma once

#include <cstdint>

// Tests on all the lanes of a 64-bit word at once (SWAR, "SIMD within a register"): the lanes are
// bytes or 16-bit units, and a test gives the word with the high bit of each lane that passes.
namespace kestrune {

// A one in the low bit of every lane.
template <unsigned LaneBits> constexpr uint64_t LaneOnes = ~uint64_t(0) / ((uint64_t(1) << LaneBits) - 1);

// The lanes whose value is below `limit` (at most half the lanes' range). The lowest flagged lane
// is always a true one; a lane above a true one may be flagged falsely (the borrow runs into it),
// so the result tells whether there is such a lane and where the first one is, not how many.
template <unsigned LaneBits> constexpr uint64_t lanesBelow(uint64_t word, uint64_t limit)
{
    constexpr uint64_t Highs = LaneOnes<LaneBits> << (LaneBits - 1);
    return (word - LaneOnes<LaneBits> * limit) & ~word & Highs;
}

// The lanes that are zero: the classic "has a zero byte" test, with its one caveat (see above).
template <unsigned LaneBits> constexpr uint64_t zeroLanes(uint64_t word)
{
    return lanesBelow<LaneBits>(word, 1);
}

static_assert(LaneOnes<8> == 0x0101010101010101ull && LaneOnes<16> == 0x0001000100010001ull);
static_assert(zeroLanes<8>(0x4142004344454647ull) == 0x0000800000000000ull);
static_assert(zeroLanes<16>(0x0001000200030004ull) == 0 && zeroLanes<16>(0x0001000200030000ull) == 0x8000);

} // namespace kestrune
