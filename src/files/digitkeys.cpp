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
template <class Key> void radixSort(Key* keys, size_t n, Key* spare)
{
    constexpr size_t Bytes = sizeof(Key);
    std::array<std::array<uint32_t, 256>, Bytes> histogram {};
    for (size_t i = 0; i < n; ++i) {
        const Key key = keys[i];
        for (size_t b = 0; b < Bytes; ++b)
            ++histogram[b][(key >> (8 * b)) & 0xff];
    }
    Key* from = keys;
    Key* to = spare;
    for (size_t b = 0; b < Bytes; ++b) {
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
            const Key key = from[i];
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

template <class Key> void sortKeys(Key* keys, size_t n, std::vector<Key>& spare)
{
    if (n < 2)
        return;
    if (n <= CacheSort) {
        spare.resize(std::max(spare.size(), n));
        radixSort(keys, n, spare.data());
        return;
    }
    Key differ = 0;
    for (size_t i = 1; i < n; ++i)
        differ |= keys[i] ^ keys[0];
    if (differ == 0)
        return;
    // About enough buckets for cache-sized ones, on the highest bits that differ.
    const int top = std::bit_width(differ) - 1;
    const int bits = std::clamp(int(std::bit_width(n / (CacheSort / 4))), 8, 16);
    const int shift = std::max(0, top + 1 - bits);
    const Key digitMask = Key((uint64_t(1) << bits) - 1);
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
            Key key = keys[next[b]];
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

constexpr size_t FirstBlock = 32;
constexpr size_t LargestBlock = 8192;
// A bucket of more keys than this is sorted a block at a time and merged, rather than in one
// piece that would need as much memory again.
constexpr size_t GatherLimit = size_t(1) << 20;

// The bucket of a key as its top bits, and the key of a narrow one.
constexpr unsigned BucketShift = 48;
uint64_t widen(uint64_t bucketBits, uint32_t narrow)
{
    return bucketBits | uint64_t(narrow) << 16;
}

template <class Key> void gather(const std::vector<std::pair<Key*, size_t>>& blocks, std::vector<Key>& into)
{
    size_t total = 0;
    for (const auto& block : blocks)
        total += block.second;
    into.resize(total);
    size_t at = 0;
    for (const auto& [keys, n] : blocks) {
        std::memcpy(into.data() + at, keys, n * sizeof(Key));
        at += n;
    }
}

} // namespace

size_t unpackDigits(uint64_t key, char* out)
{
    unpackLanes(uint32_t(key >> 32), out);
    unpackLanes(uint32_t(key), out + 8);
    return digitLength(key);
}

template <class Key> size_t sortUniqueKeys(Key* keys, size_t n, std::vector<Key>& spare)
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

template size_t sortUniqueKeys(uint32_t*, size_t, std::vector<uint32_t>&);
template size_t sortUniqueKeys(uint64_t*, size_t, std::vector<uint64_t>&);

// A block of keys of one bucket: the place of the next block (plus one, 0 for none), how many
// keys it has room for, then the keys.
struct BlockHeader {
    uint64_t next;
    uint64_t room;
};

template <class Key> void BucketedKeys<Key>::grow(Bucket& chain)
{
    // Blocks double up to a size, so that the room left empty stays small however many buckets
    // are in use.
    const size_t room
        = FirstBlock << std::min<uint32_t>(chain.blocks, uint32_t(std::bit_width(LargestBlock / FirstBlock) - 1));
    const size_t place = m_blocks.size();
    m_blocks.extend(sizeof(BlockHeader) + room * sizeof(Key));
    const BlockHeader header {0, room};
    std::memcpy(m_blocks.data() + place, &header, sizeof header);
    const uint64_t link = place + 1;
    if (chain.first == 0)
        chain.first = link;
    else
        std::memcpy(m_blocks.data() + chain.last + offsetof(BlockHeader, next), &link, sizeof link);
    chain.last = place;
    chain.write = place + sizeof(BlockHeader);
    chain.left = uint32_t(room);
    ++chain.blocks;
}

template <class Key> void BucketedKeys<Key>::blocksOf(size_t bucket, std::vector<std::pair<Key*, size_t>>& blocks)
{
    blocks.clear();
    if (!has(bucket))
        return;
    const Bucket& chain = m_buckets[bucket];
    for (uint64_t place = chain.first - 1;;) {
        BlockHeader header;
        std::memcpy(&header, m_blocks.data() + place, sizeof header);
        const size_t held = place == chain.last ? header.room - chain.left : header.room;
        blocks.emplace_back(reinterpret_cast<Key*>(m_blocks.data() + place + sizeof(BlockHeader)), held);
        if (header.next == 0)
            break;
        place = header.next - 1;
    }
}

template <class Key> void BucketedKeys<Key>::clear()
{
    m_buckets = {};
    m_blocks.resize(0);
}

template class BucketedKeys<uint32_t>;
template class BucketedKeys<uint64_t>;

DigitKeys::DigitKeys() = default;
DigitKeys::~DigitKeys() = default;

bool DigitKeys::takeSorted(const uint64_t*& keys, size_t& count)
{
    if (m_count == 0)
        return false;
    for (;;) {
        if (!m_heap.empty())
            return takeMerged(keys, count);
        while (
            m_nextBucket < BucketedKeys<uint64_t>::Buckets && !m_narrow.has(m_nextBucket) && !m_wide.has(m_nextBucket))
            ++m_nextBucket;
        if (m_nextBucket == BucketedKeys<uint64_t>::Buckets) {
            m_narrow.clear();
            m_wide.clear();
            m_count = 0;
            m_nextBucket = 0;
            return false;
        }
        const size_t bucket = m_nextBucket++;
        m_bucketBits = uint64_t(bucket) << BucketShift;
        m_narrow.blocksOf(bucket, m_narrowBlocks);
        m_wide.blocksOf(bucket, m_wideBlocks);
        size_t total = 0;
        for (const auto& block : m_narrowBlocks)
            total += block.second;
        for (const auto& block : m_wideBlocks)
            total += block.second;
        if (total <= GatherLimit) {
            gather(m_narrowBlocks, m_narrowKeys);
            const size_t narrow = sortUniqueKeys(m_narrowKeys.data(), m_narrowKeys.size(), m_narrowSpare);
            gather(m_wideBlocks, m_wideKeys);
            const size_t wide = sortUniqueKeys(m_wideKeys.data(), m_wideKeys.size(), m_wideSpare);
            // The two kinds never hold the same key.
            m_sorted.resize(narrow + wide);
            size_t i = 0;
            size_t j = 0;
            for (uint64_t& out : m_sorted) {
                const uint64_t a = i < narrow ? widen(m_bucketBits, m_narrowKeys[i]) : UINT64_MAX;
                const uint64_t b = j < wide ? m_wideKeys[j] : UINT64_MAX;
                if (a < b) {
                    out = a;
                    ++i;
                } else {
                    out = b;
                    ++j;
                }
            }
            keys = m_sorted.data();
            count = m_sorted.size();
            return true;
        }
        for (const auto& [held, n] : m_narrowBlocks) {
            const size_t kept = sortUniqueKeys(held, n, m_narrowSpare);
            m_heap.emplace_back(widen(m_bucketBits, held[0]), m_rest.size());
            m_rest.push_back({held + 1, held + kept, true});
        }
        for (const auto& [held, n] : m_wideBlocks) {
            const size_t kept = sortUniqueKeys(held, n, m_wideSpare);
            m_heap.emplace_back(held[0], m_rest.size());
            m_rest.push_back({held + 1, held + kept, false});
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
        Rest& rest = m_rest[block];
        if (rest.next != rest.end) {
            uint64_t next;
            if (rest.narrow) {
                const auto* p = static_cast<const uint32_t*>(rest.next);
                next = widen(m_bucketBits, *p);
                rest.next = p + 1;
            } else {
                const auto* p = static_cast<const uint64_t*>(rest.next);
                next = *p;
                rest.next = p + 1;
            }
            m_heap.emplace_back(next, block);
            std::push_heap(m_heap.begin(), m_heap.end(), std::greater<>());
        }
    }
    if (m_heap.empty())
        m_rest.clear();
    keys = m_sorted.data();
    count = m_sorted.size();
    return true;
}

} // namespace kestrune
