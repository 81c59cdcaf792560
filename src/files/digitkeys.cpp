#include "files/digitkeys.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace kestrune {
namespace {

// Eight nibbles to eight bytes of digits, the top nibble first in memory. A zero nibble (after
// the last digit) gives a byte that is no digit.
void unpackLanes(uint32_t nibbles, char* out)
{
    uint64_t v = nibbles;
    v = (v | (v << 16)) & 0x0000ffff0000ffffull;
    v = (v | (v << 8)) & 0x00ff00ff00ff00ffull;
    v = (v | (v << 4)) & 0x0f0f0f0f0f0f0f0full;
    v = __builtin_bswap64(v) + digitkeys_detail::Ones * ('0' - 1);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    std::memcpy(out, &v, sizeof v);
}

// Least significant byte first, one pass for each byte in which the keys differ, between `keys`
// and `spare`; the result ends in `keys`.
void radixSort(uint64_t* keys, size_t n, uint64_t* spare)
{
    std::array<std::array<uint32_t, 256>, 8> histogram {};
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = keys[i];
        for (size_t b = 0; b < 8; ++b)
            ++histogram[b][(key >> (8 * b)) & 0xff];
    }
    uint64_t* from = keys;
    uint64_t* to = spare;
    for (size_t b = 0; b < 8; ++b) {
        const unsigned shift = unsigned(8 * b);
        if (histogram[b][(keys[0] >> shift) & 0xff] == n)
            continue;
        std::array<uint32_t, 256> next;
        uint32_t sum = 0;
        for (size_t v = 0; v < 256; ++v) {
            next[v] = sum;
            sum += histogram[b][v];
        }
        for (size_t i = 0; i < n; ++i) {
            const uint64_t key = from[i];
            to[next[(key >> shift) & 0xff]++] = key;
        }
        std::swap(from, to);
    }
    if (from != keys)
        std::memcpy(keys, from, n * sizeof *keys);
}

// Buckets of at most this many keys are sorted through a spare array, both of which stay in the
// cache; larger ones are first split in place on their highest bits that differ.
constexpr size_t CacheSort = size_t(1) << 16;

void sortKeys(uint64_t* keys, size_t n, std::vector<uint64_t>& spare)
{
    if (n < 2)
        return;
    if (n <= CacheSort) {
        spare.resize(std::max(spare.size(), n));
        radixSort(keys, n, spare.data());
        return;
    }
    uint64_t differ = 0;
    for (size_t i = 1; i < n; ++i)
        differ |= keys[i] ^ keys[0];
    if (differ == 0)
        return;
    // About enough buckets for cache-sized ones, on the highest bits that differ.
    const int top = 63 - std::countl_zero(differ);
    const int bits = std::clamp(int(std::bit_width(n / (CacheSort / 4))), 8, 16);
    const int shift = std::max(0, top + 1 - bits);
    const uint64_t digitMask = (uint64_t(1) << bits) - 1;
    const size_t buckets = size_t(1) << bits;

    // The in-place permutation of a most-significant-digit radix sort (the American flag sort).
    std::vector<size_t> start(buckets + 1, 0);
    for (size_t i = 0; i < n; ++i)
        ++start[((keys[i] >> shift) & digitMask) + 1];
    for (size_t b = 0; b < buckets; ++b)
        start[b + 1] += start[b];
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t b = 0; b < buckets; ++b) {
        const size_t end = start[b + 1];
        while (next[b] < end) {
            uint64_t key = keys[next[b]];
            size_t digit = (key >> shift) & digitMask;
            while (digit != b) {
                std::swap(key, keys[next[digit]++]);
                digit = (key >> shift) & digitMask;
            }
            keys[next[b]++] = key;
        }
    }
    for (size_t b = 0; b < buckets; ++b)
        sortKeys(keys + start[b], start[b + 1] - start[b], spare);
}

} // namespace

size_t unpackDigits(uint64_t key, char* out)
{
    unpackLanes(uint32_t(key >> 32), out);
    unpackLanes(uint32_t(key), out + 8);
    return digitLength(key);
}

size_t sortUniqueKeys(uint64_t* keys, size_t n, std::vector<uint64_t>& spare)
{
    if (n == 0)
        return 0;
    sortKeys(keys, n, spare);
    size_t kept = 1;
    for (size_t i = 1; i < n; ++i) {
        if (keys[i] != keys[kept - 1])
            keys[kept++] = keys[i];
    }
    return kept;
}

// A block of keys of one bucket in m_blocks: the place of the next block (plus one, 0 for none),
// how many keys it has room for, and the keys.
struct DigitKeys::Block {
    uint64_t next;
    uint64_t room;
};

namespace {

constexpr size_t FirstBlock = 32;
constexpr size_t LargestBlock = 8192;
// A bucket of more keys than this is sorted a block at a time and merged, rather than in one
// piece that would need as much memory again.
constexpr size_t GatherLimit = size_t(1) << 20;

} // namespace

DigitKeys::DigitKeys() = default;
DigitKeys::~DigitKeys() = default;

void DigitKeys::grow(Bucket& bucket)
{
    // Blocks double up to a size, so that the room left empty stays small however many buckets
    // are in use.
    const size_t room = FirstBlock << std::min<uint32_t>(bucket.blocks, std::bit_width(LargestBlock / FirstBlock) - 1);
    const size_t place = m_blocks.size();
    m_blocks.extend(sizeof(Block) + room * sizeof(uint64_t));
    Block header {0, room};
    std::memcpy(m_blocks.data() + place, &header, sizeof header);
    const uint64_t link = place + 1;
    if (bucket.first == 0)
        bucket.first = link;
    else
        std::memcpy(m_blocks.data() + bucket.last + offsetof(Block, next), &link, sizeof link);
    bucket.last = place;
    bucket.write = place + sizeof(Block);
    bucket.left = uint32_t(room);
    ++bucket.blocks;
}

bool DigitKeys::takeSorted(const uint64_t*& keys, size_t& count)
{
    for (;;) {
        if (!m_heap.empty())
            return takeMerged(keys, count);
        while (m_nextBucket < m_buckets.size() && m_buckets[m_nextBucket].first == 0)
            ++m_nextBucket;
        if (m_nextBucket == m_buckets.size()) {
            clear();
            return false;
        }
        const Bucket& bucket = m_buckets[m_nextBucket++];
        // The blocks of the bucket, with the keys that each holds.
        std::vector<std::pair<uint64_t*, size_t>> blocks;
        size_t total = 0;
        for (uint64_t place = bucket.first - 1;;) {
            Block header;
            std::memcpy(&header, m_blocks.data() + place, sizeof header);
            const size_t held = place == bucket.last ? header.room - bucket.left : header.room;
            blocks.emplace_back(reinterpret_cast<uint64_t*>(m_blocks.data() + place + sizeof(Block)), held);
            total += held;
            if (header.next == 0)
                break;
            place = header.next - 1;
        }
        if (total <= GatherLimit) {
            m_sorted.resize(total);
            size_t at = 0;
            for (const auto& [held, n] : blocks) {
                std::memcpy(m_sorted.data() + at, held, n * sizeof(uint64_t));
                at += n;
            }
            keys = m_sorted.data();
            count = sortUniqueKeys(m_sorted.data(), total, m_spare);
            return true;
        }
        for (const auto& [held, n] : blocks) {
            const size_t kept = sortUniqueKeys(held, n, m_spare);
            m_heap.emplace_back(held[0], m_rest.size());
            m_rest.emplace_back(held + 1, held + kept);
        }
        std::make_heap(m_heap.begin(), m_heap.end(), std::greater<>());
        m_previous = 0;
    }
}

bool DigitKeys::takeMerged(const uint64_t*& keys, size_t& count)
{
    m_sorted.clear();
    while (!m_heap.empty() && m_sorted.size() < LargestBlock) {
        std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<>());
        const auto [key, block] = m_heap.back();
        m_heap.pop_back();
        // No key is zero.
        if (key != m_previous)
            m_sorted.push_back(key);
        m_previous = key;
        auto& [next, end] = m_rest[block];
        if (next != end) {
            m_heap.emplace_back(*next++, block);
            std::push_heap(m_heap.begin(), m_heap.end(), std::greater<>());
        }
    }
    if (m_heap.empty())
        m_rest.clear();
    keys = m_sorted.data();
    count = m_sorted.size();
    return true;
}

void DigitKeys::clear()
{
    // The blocks keep their memory for the keys to come.
    m_buckets = {};
    m_blocks.resize(0);
    m_count = 0;
    m_nextBucket = 0;
}

} // namespace kestrune
