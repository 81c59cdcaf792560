#pragma once

#include "base/wordlanes.h"
#include "files/pagebuffer.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Lines of up to 16 ASCII digits as 64-bit keys: four bits a digit from the top, the digit plus
// one, and zero after the last digit. Unsigned order of the keys is the byte order of the lines,
// a line that begins a longer one coming first.
namespace kestrune {

constexpr size_t MaxDigitLine = 16;

// The key of a line, or false when it is empty, longer than 16 bytes or holds a byte that is no
// digit.
inline bool packDigits(std::string_view line, uint64_t& key);
// Writes the digits of a key at `out`, which must have room for 16 bytes whatever the key's
// length; returns how many are digits.
size_t unpackDigits(uint64_t key, char* out);
inline size_t digitLength(uint64_t key)
{
    return MaxDigitLine - size_t(std::countr_zero(key)) / 4;
}

// Sorts `n` keys in place and drops repeats; returns how many are left at the front. `spare` is
// room that the sort may use, kept for the next.
template <class Key> size_t sortUniqueKeys(Key* keys, size_t n, std::vector<Key>& spare);

// Keys in buckets, each a chain of blocks in one buffer, so that adding a key writes it once.
template <class Key> class BucketedKeys {
public:
    static constexpr size_t Buckets = size_t(1) << 16;

    void add(size_t bucket, Key key)
    {
        if (m_buckets.empty())
            m_buckets.resize(Buckets);
        Bucket& chain = m_buckets[bucket];
        if (chain.left == 0)
            grow(chain);
        std::memcpy(m_blocks.data() + chain.write, &key, sizeof key);
        chain.write += sizeof key;
        --chain.left;
    }
    bool has(size_t bucket) const { return !m_buckets.empty() && m_buckets[bucket].first != 0; }
    bool empty() const { return m_buckets.empty(); }
    // The blocks of a bucket: where each one's keys are, and how many it holds.
    void blocksOf(size_t bucket, std::vector<std::pair<Key*, size_t>>& blocks);
    size_t heldBytes() const { return m_blocks.size() + m_buckets.size() * sizeof(Bucket); }
    // Holds no key afterwards, but keeps its memory for the keys to come.
    void clear();

private:
    struct Bucket {
        uint64_t first = 0; // the first block's place in m_blocks, plus one; 0: none
        uint64_t last = 0; // the last block's place
        uint64_t write = 0; // where the next key goes
        uint32_t left = 0; // room left in the last block
        uint32_t blocks = 0;
    };

    void grow(Bucket& chain);

    std::vector<Bucket> m_buckets;
    PageBuffer m_blocks;
};

// The keys of digit lines, gathered into buckets by their top sixteen bits as they come, so that
// sorting them takes no pass over all of them: each bucket is sorted on its own, in the cache. A
// line of at most 12 digits keeps only 32 bits besides its bucket.
class DigitKeys {
public:
    DigitKeys();
    ~DigitKeys();
    DigitKeys(const DigitKeys&) = delete;
    DigitKeys& operator=(const DigitKeys&) = delete;

    void add(uint64_t key)
    {
        if ((key & 0xffff) == 0)
            m_narrow.add(key >> 48, uint32_t(key >> 16));
        else
            m_wide.add(key >> 48, key);
        ++m_count;
    }
    size_t count() const { return m_count; }
    // The memory that the keys hold.
    size_t heldBytes() const { return m_narrow.heldBytes() + m_wide.heldBytes(); }

    // Hands out the distinct keys in ascending order, some at a time, valid until the next call;
    // false after the last, when the set is empty again. Many keys are sorted on a second thread
    // meanwhile, a bucket ahead of those handed out; what fails there is thrown here.
    bool takeSorted(const uint64_t*& keys, size_t& count);

    // How many keys make it worth a second thread.
    static constexpr size_t SortAheadFrom = size_t(1) << 20;

    // Called on the thread that sorts a bucket, before it does: what it throws is a failure of
    // the sorting. For tests, which make the sorting fail where they want.
    void setSortHook(std::function<void(size_t bucket)> hook) { m_sortHook = std::move(hook); }

private:
    struct Scratch;
    class Merge;

    void startSorting();
    // Sorts the buckets that no thread has taken yet, until `until` is sorted or none is left.
    void sortBuckets(Scratch& scratch, size_t until);
    void sortBucket(Scratch& scratch, size_t bucket);
    // Keeps the failure that the current exception is, for the thread that waits for `bucket`.
    void fail(size_t bucket);
    // Returns when `bucket` is sorted, by this thread or the other; throws either's failure.
    void waitUntilSorted(size_t bucket);
    // The keys of a bucket sorted in one piece, narrow and wide merged, into m_sorted.
    void joinKinds(size_t bucket);
    void finish();

    BucketedKeys<uint32_t> m_narrow;
    BucketedKeys<uint64_t> m_wide;
    size_t m_count = 0;
    // Taking the keys out: each bucket is sorted in its blocks, by whichever thread takes it first,
    // then handed out in order.
    std::unique_ptr<std::atomic<uint8_t>[]> m_state; // of each bucket
    std::vector<uint32_t> m_kept; // narrow and wide keys left in each sorted bucket
    std::atomic<size_t> m_nextToSort {0};
    std::unique_ptr<Scratch> m_scratch;
    // The first failure of either thread. The thread that claims m_failing stores the exception,
    // then sets m_failed, and only the m_failed that it sees tells the other thread to read it.
    std::atomic<bool> m_failing {false};
    std::exception_ptr m_failure;
    std::atomic<bool> m_failed {false};
    std::atomic<bool> m_stop {false};
    size_t m_nextBucket = 0;
    std::vector<uint64_t> m_sorted;
    std::unique_ptr<Merge> m_merge; // a large bucket being handed out
    std::function<void(size_t)> m_sortHook;
    // Last, so that its thread is joined before any member that it uses goes.
    std::jthread m_sorter;
};

namespace digitkeys_detail {

constexpr uint64_t Ones = LaneOnes<8>;
constexpr uint64_t Highs = Ones << 7;

inline uint64_t load(const char* p, size_t bytes)
{
    uint64_t word = 0;
    std::memcpy(&word, p, bytes);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The bytes of a line from `first` on, at most eight, the first in the lowest lane and zero in the
// lanes after the line's end; reads no byte outside the line.
inline uint64_t lanes(std::string_view line, size_t first, size_t count)
{
    const char* p = line.data() + first;
    if (count == 8)
        return load(p, 8);
    if (count >= 4) {
        // Two overlapping loads of four.
        const uint64_t head = load(p, 4);
        const uint64_t tail = load(p + count - 4, 4) >> (8 * (8 - count));
        return head | tail << 32;
    }
    uint64_t word = 0;
    for (size_t i = 0; i < count; ++i)
        word |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return word;
}

// Eight lanes of bytes to eight digit nibbles (the digit plus one), the first lane on top; false
// when one of the first `count` lanes is no digit.
inline bool packLanes(uint64_t word, size_t count, uint32_t& nibbles)
{
    const uint64_t mask = count >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * count)) - 1;
    const uint64_t t = word ^ (Ones * '0'); // a digit's lane now holds its value
    // A lane above 9 sets its high bit here: either it had it, or adding 0x76 carries into it.
    if ((((t & ~Highs) + Ones * 0x76) | t) & Highs & mask)
        return false;
    uint64_t v = ((t & Ones * 0x0f) + Ones) & mask;
    v = __builtin_bswap64(v); // the first lane on top
    v = (v | (v >> 4)) & 0x00ff00ff00ff00ffull;
    v = (v | (v >> 8)) & 0x0000ffff0000ffffull;
    v = (v | (v >> 16)) & 0x00000000ffffffffull;
    nibbles = uint32_t(v);
    return true;
}

} // namespace digitkeys_detail

inline bool packDigits(std::string_view line, uint64_t& key)
{
    using namespace digitkeys_detail;
    if (line.empty() || line.size() > MaxDigitLine)
        return false;
    uint32_t high = 0;
    uint32_t low = 0;
    const size_t first = std::min<size_t>(line.size(), 8);
    if (!packLanes(lanes(line, 0, first), first, high))
        return false;
    if (line.size() > 8 && !packLanes(lanes(line, 8, line.size() - 8), line.size() - 8, low))
        return false;
    key = uint64_t(high) << 32 | low;
    return true;
}

} // namespace kestrune
