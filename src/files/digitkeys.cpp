#include "files/digitkeys.h"

#include "files/radixsort.h"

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

// A least-significant-digit radix sort, a byte a digit: one pass for each byte in which the keys
// differ, between `keys` and `spare`; the result ends in `keys`.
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
// cache; larger ones are first split in place on their highest bits that differ (a step of a
// most-significant-digit radix sort).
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

    const std::vector<size_t> start
        = radixPartition(keys, keys + n, buckets, [&](Key key) { return size_t((key >> shift) & digitMask); });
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

// What a thread needs to sort a bucket.
struct DigitKeys::Scratch {
    std::vector<std::pair<uint32_t*, size_t>> narrowBlocks;
    std::vector<std::pair<uint64_t*, size_t>> wideBlocks;
    std::vector<uint32_t> narrowKeys;
    std::vector<uint32_t> narrowSpare;
    std::vector<uint64_t> wideKeys;
    std::vector<uint64_t> wideSpare;
};

namespace {

enum BucketState : uint8_t { Unsorted, Sorting, Sorted, SortedInBlocks };

// Writes sorted keys back over the blocks that held them, in order.
template <class Key>
void scatter(const std::vector<Key>& keys, size_t count, const std::vector<std::pair<Key*, size_t>>& blocks)
{
    size_t at = 0;
    for (const auto& [block, n] : blocks) {
        const size_t take = std::min(n, count - at);
        std::memcpy(block, keys.data() + at, take * sizeof(Key));
        at += take;
        if (at == count)
            break;
    }
}

} // namespace

// A large bucket handed out from its blocks, each sorted in its place: the next key of each block
// and the block, the least on top.
class DigitKeys::Merge {
public:
    Merge(uint64_t bucketBits, const std::vector<std::pair<uint32_t*, size_t>>& narrow,
        const std::vector<std::pair<uint64_t*, size_t>>& wide)
        : m_bucketBits(bucketBits)
    {
        for (const auto& [keys, n] : narrow)
            push({keys, keys + n, true});
        for (const auto& [keys, n] : wide)
            push({keys, keys + n, false});
    }

    // The next keys, some at a time; false after the last.
    bool take(std::vector<uint64_t>& out)
    {
        out.clear();
        while (!m_heap.empty() && out.size() < LargestBlock) {
            std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<>());
            const auto [key, block] = m_heap.back();
            m_heap.pop_back();
            // No key is zero.
            if (key != m_previous)
                out.push_back(key);
            m_previous = key;
            if (m_rest[block].next != m_rest[block].end)
                advance(block);
        }
        return !out.empty() || !m_heap.empty();
    }

private:
    struct Rest {
        const void* next;
        const void* end;
        bool narrow;
    };

    void push(const Rest& rest)
    {
        if (rest.next == rest.end)
            return;
        m_rest.push_back(rest);
        advance(m_rest.size() - 1);
    }

    void advance(size_t block)
    {
        Rest& rest = m_rest[block];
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

    uint64_t m_bucketBits;
    std::vector<std::pair<uint64_t, size_t>> m_heap;
    std::vector<Rest> m_rest;
    uint64_t m_previous = 0;
};

DigitKeys::DigitKeys() = default;

DigitKeys::~DigitKeys()
{
    // The sorter stops at its next bucket, and m_sorter joins it.
    m_stop = true;
}

void DigitKeys::sortBucket(Scratch& scratch, size_t bucket)
{
    if (m_sortHook)
        m_sortHook(bucket);
    m_narrow.blocksOf(bucket, scratch.narrowBlocks);
    m_wide.blocksOf(bucket, scratch.wideBlocks);
    size_t total = 0;
    for (const auto& block : scratch.narrowBlocks)
        total += block.second;
    for (const auto& block : scratch.wideBlocks)
        total += block.second;
    if (total > GatherLimit) {
        // Each block on its own, to be merged as it is handed out, without its repeats.
        for (const auto& [keys, n] : scratch.narrowBlocks)
            sortKeys(keys, n, scratch.narrowSpare);
        for (const auto& [keys, n] : scratch.wideBlocks)
            sortKeys(keys, n, scratch.wideSpare);
        m_state[bucket] = SortedInBlocks;
        return;
    }
    gather(scratch.narrowBlocks, scratch.narrowKeys);
    const size_t narrow = sortUniqueKeys(scratch.narrowKeys.data(), scratch.narrowKeys.size(), scratch.narrowSpare);
    scatter(scratch.narrowKeys, narrow, scratch.narrowBlocks);
    gather(scratch.wideBlocks, scratch.wideKeys);
    const size_t wide = sortUniqueKeys(scratch.wideKeys.data(), scratch.wideKeys.size(), scratch.wideSpare);
    scatter(scratch.wideKeys, wide, scratch.wideBlocks);
    m_kept[2 * bucket] = uint32_t(narrow);
    m_kept[2 * bucket + 1] = uint32_t(wide);
    m_state[bucket] = Sorted;
}

void DigitKeys::sortBuckets(Scratch& scratch, size_t until)
{
    while (!m_stop && m_state[until] < Sorted) {
        const size_t bucket = m_nextToSort.fetch_add(1);
        if (bucket >= BucketedKeys<uint64_t>::Buckets)
            return;
        if (!m_narrow.has(bucket) && !m_wide.has(bucket)) {
            m_state[bucket] = Sorted;
        } else {
            m_state[bucket] = Sorting;
            try {
                sortBucket(scratch, bucket);
            } catch (...) {
                fail(bucket);
                throw;
            }
        }
        m_state[bucket].notify_all();
    }
}

void DigitKeys::fail(size_t bucket)
{
    // Of two failures the first is kept (the other thread's own is thrown to it anyway). The
    // exception is stored before m_failed is set, with release order, so that a thread that sees
    // m_failed set also sees the exception.
    if (!m_failing.exchange(true)) {
        m_failure = std::current_exception();
        m_failed.store(true, std::memory_order_release);
    }
    // Whoever waits for this bucket or another wakes and finds the failure.
    m_stop = true;
    m_state[bucket] = Sorted;
    m_state[bucket].notify_all();
}

void DigitKeys::startSorting()
{
    constexpr size_t Buckets = BucketedKeys<uint64_t>::Buckets;
    m_state.reset(new std::atomic<uint8_t>[Buckets]);
    for (size_t b = 0; b < Buckets; ++b)
        m_state[b] = Unsorted;
    m_kept.assign(2 * Buckets, 0);
    m_scratch = std::make_unique<Scratch>();
    if (m_count >= SortAheadFrom) {
        m_sorter = std::jthread([this] {
            try {
                Scratch scratch;
                sortBuckets(scratch, Buckets - 1);
            } catch (...) {
                // fail() has kept it for the thread that takes the keys.
            }
        });
    }
}

void DigitKeys::waitUntilSorted(size_t bucket)
{
    // Sorts what no thread has taken yet until this bucket is sorted, then waits for it.
    sortBuckets(*m_scratch, bucket);
    for (uint8_t state = m_state[bucket]; state < Sorted && !m_stop; state = m_state[bucket])
        m_state[bucket].wait(state);
    if (m_failed.load(std::memory_order_acquire))
        std::rethrow_exception(m_failure);
}

void DigitKeys::joinKinds(size_t bucket)
{
    // The two kinds never hold the same key.
    const uint64_t bucketBits = uint64_t(bucket) << BucketShift;
    const size_t narrow = m_kept[2 * bucket];
    const size_t wide = m_kept[2 * bucket + 1];
    m_sorted.resize(narrow + wide);
    auto narrowBlock = m_scratch->narrowBlocks.begin();
    auto wideBlock = m_scratch->wideBlocks.begin();
    size_t i = 0;
    size_t inNarrow = 0;
    size_t j = 0;
    size_t inWide = 0;
    for (uint64_t& out : m_sorted) {
        if (i < narrow && inNarrow == narrowBlock->second) {
            ++narrowBlock;
            inNarrow = 0;
        }
        if (j < wide && inWide == wideBlock->second) {
            ++wideBlock;
            inWide = 0;
        }
        const uint64_t a = i < narrow ? widen(bucketBits, narrowBlock->first[inNarrow]) : UINT64_MAX;
        const uint64_t b = j < wide ? wideBlock->first[inWide] : UINT64_MAX;
        if (a < b) {
            out = a;
            ++i;
            ++inNarrow;
        } else {
            out = b;
            ++j;
            ++inWide;
        }
    }
}

bool DigitKeys::takeSorted(const uint64_t*& keys, size_t& count)
{
    if (m_count == 0)
        return false;
    constexpr size_t Buckets = BucketedKeys<uint64_t>::Buckets;
    if (!m_state)
        startSorting();
    // The keys of a large bucket come from its merge a part at a time; those of any other
    // bucket at once.
    while (!m_merge || !m_merge->take(m_sorted)) {
        m_merge.reset();
        while (m_nextBucket < Buckets && !m_narrow.has(m_nextBucket) && !m_wide.has(m_nextBucket))
            ++m_nextBucket;
        if (m_nextBucket == Buckets) {
            finish();
            return false;
        }
        const size_t bucket = m_nextBucket++;
        waitUntilSorted(bucket);
        m_narrow.blocksOf(bucket, m_scratch->narrowBlocks);
        m_wide.blocksOf(bucket, m_scratch->wideBlocks);
        if (m_state[bucket] == SortedInBlocks) {
            m_merge = std::make_unique<Merge>(uint64_t(bucket) << BucketShift, m_scratch->narrowBlocks,
                m_scratch->wideBlocks);
            continue;
        }
        joinKinds(bucket);
        break;
    }
    keys = m_sorted.data();
    count = m_sorted.size();
    return true;
}

void DigitKeys::finish()
{
    if (m_sorter.joinable())
        m_sorter.join();
    m_state.reset();
    m_scratch.reset();
    m_nextToSort = 0;
    m_stop = false;
    // The blocks keep their memory for the keys to come.
    m_narrow.clear();
    m_wide.clear();
    m_count = 0;
    m_nextBucket = 0;
}

} // namespace kestrune
