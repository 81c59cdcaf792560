#include "files/datamerge.h"

#include "base/errors.h"
#include "base/wordlanes.h"
#include "files/digitkeys.h"
#include "files/linewriter.h"
#include "files/mixedorder.h"
#include "files/radixsort.h"
#include "files/weighttable.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

namespace kestrune {

// A line that the weight table covers. It ends at the CR, LF or NUL that follows it in m_store.
struct LineMerger::FastLine {
    uint64_t chunk; // four primary weights, at the depth being sorted
    uint32_t offset; // in m_store, which keeps the order of the merged data
    uint32_t place; // where the weights after the chunk come from (NoPlace: far into a long line),
                    // with the Dropped bit once the line turns out a duplicate
};

// Any other line, sorted by its collation key.
struct LineMerger::TextLine {
    uint32_t offset;
    uint32_t length;
};

namespace {

// Lines of up to this many digits are noted as one bit each of a table that holds them all.
constexpr size_t ShortDigitLine = 6;
constexpr unsigned ShortDigitShift = 64 - 4 * ShortDigitLine;
constexpr size_t ShortDigitKeys = size_t(1) << (4 * ShortDigitLine);
// Lines of up to this many bytes are looked up among those taken, and exact repeats dropped: a
// file of many short lines is mostly repeats, and a line held costs more than its bytes.
constexpr size_t ShortLine = 8;
// Lines longer than this are sorted by collation keys.
constexpr size_t LongLine = size_t(1) << 20;
// Memory that a text line's collation key and its place in the sort take, beyond the line.
constexpr size_t TextKeyBytesPerByte = 3;
constexpr size_t TextKeyBytesPerLine = 40;
constexpr uint32_t Dropped = uint32_t(1) << 31;
constexpr uint32_t NoPlace = Dropped - 1;

uint32_t placeOf(uint64_t place)
{
    return place < NoPlace ? uint32_t(place) : NoPlace;
}

// A line in m_store from `start`, to the line end that follows it.
std::string_view lineFrom(const char* start, const char* end)
{
    return std::string_view(start, size_t(findLineBreak(start, end) - start));
}

void fail(const char* message)
{
    throw Error(message);
}

template <class T> void append(PageBuffer& buffer, const T& item)
{
    std::memcpy(buffer.extend(sizeof item), &item, sizeof item);
}

// Runs `here` on this thread and `there` on a second one at the same time, and returns when both
// have ended; a failure of either is thrown, this thread's first.
template <class Here, class There> void onTwoThreads(Here&& here, There&& there)
{
    std::exception_ptr failure;
    {
        const std::jthread helper([&] {
            try {
                there();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        here();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Eight bytes of a collation key from `depth` on, as a number; zero past the key's end.
uint64_t keyChunk(std::string_view key, size_t depth)
{
    uint64_t chunk = 0;
    for (size_t i = depth; i < depth + 8; ++i)
        chunk = (chunk << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return chunk;
}

// Whether a chunk holds the end of its key, which is the key's only zero byte.
bool endsKey(uint64_t chunk)
{
    return zeroLanes<8>(chunk) != 0;
}

std::string_view tail(std::string_view key, size_t depth)
{
    return key.substr(std::min(depth, key.size()));
}

} // namespace

// The text lines with their collation keys, sorted and free of duplicates.
struct LineMerger::SortedText {
    struct Entry {
        uint64_t chunk; // eight bytes of the key, at the depth being sorted
        size_t keyOffset;
        size_t keyLength;
        size_t line; // index into m_text, which keeps the order of the merged data
    };
    std::vector<Entry> entries;
    PageBuffer keys;
    bool keyless = false; // one line, compared without a key

    std::string_view key(const Entry& e) const { return std::string_view(keys.data() + e.keyOffset, e.keyLength); }
};

// Sorts text lines by their keys, eight bytes at a time from the front, so that a long common
// beginning is read once and not in every comparison. Lines with equal keys differ at most in
// what the collation passes over: their folded texts decide, and duplicates stay in the order
// in which they came.
class LineMerger::TextSorter {
public:
    using Entry = SortedText::Entry;

    TextSorter(const LineMerger& merger, const SortedText& text)
        : m_merger(merger)
        , m_text(text)
    {
    }

    void sort(Entry* first, Entry* last, size_t depth)
    {
        if (last - first < 2)
            return;
        if (depth >= MaxChunkDepth) {
            // Very long keys: whole comparisons from here rather than deeper recursion.
            std::sort(first, last, [&](const Entry& a, const Entry& b) {
                if (const int c = tail(m_text.key(a), depth).compare(tail(m_text.key(b), depth)))
                    return c < 0;
                return tieBefore(a, b);
            });
            return;
        }
        for (Entry* e = first; e != last; ++e)
            e->chunk = keyChunk(m_text.key(*e), depth);
        std::sort(first, last, [](const Entry& a, const Entry& b) { return a.chunk < b.chunk; });
        for (Entry* run = first; run != last;) {
            Entry* end = run + 1;
            while (end != last && end->chunk == run->chunk)
                ++end;
            if (endsKey(run->chunk))
                std::sort(run, end, [&](const Entry& a, const Entry& b) { return tieBefore(a, b); });
            else
                sort(run, end, depth + 8);
            run = end;
        }
    }

    bool duplicates(const Entry& a, const Entry& b)
    {
        return m_text.key(a) == m_text.key(b) && compareFolded(a.line, b.line) == 0;
    }

private:
    static constexpr size_t MaxChunkDepth = 256;

    bool tieBefore(const Entry& a, const Entry& b)
    {
        if (const int c = compareFolded(a.line, b.line))
            return c < 0;
        return a.line < b.line;
    }

    int compareFolded(size_t a, size_t b)
    {
        const std::string_view lineA = m_merger.textLine(a);
        const std::string_view lineB = m_merger.textLine(b);
        if (lineA == lineB)
            return 0;
        m_merger.m_order.foldedText(lineA, m_foldedA);
        m_merger.m_order.foldedText(lineB, m_foldedB);
        return m_foldedA.compare(m_foldedB);
    }

    const LineMerger& m_merger;
    const SortedText& m_text;
    std::u16string m_foldedA;
    std::u16string m_foldedB;
};

// Sorts the lines that the weight table covers by their primary weights, four at a time from the
// front, in the way of TextSorter; lines whose primary weights are all equal are ordered by the
// rest of the line order, and of duplicates the first that came is kept.
class LineMerger::FastSorter {
public:
    FastSorter(const WeightTable& table, const char* store, const char* storeEnd)
        : m_table(table)
        , m_store(store)
        , m_storeEnd(storeEnd)
    {
    }

    void sort(FastLine* first, FastLine* last, size_t depth)
    {
        if (last - first < 2)
            return;
        if (depth >= MaxChunkDepth) {
            // Very long equal beginnings: whole comparisons from here.
            sortBy(first, last, [&](std::string_view a, std::string_view b) { return m_table.compare(a, b); });
            return;
        }
        if (depth > 0) {
            for (FastLine* e = first; e != last; ++e) {
                // The lines lie anywhere in memory: ask for the next ones early.
                if (last - e > Ahead)
                    __builtin_prefetch(
                        m_store + e[Ahead].offset + (e[Ahead].place == NoPlace ? 0 : e[Ahead].place >> 3));
                // The weights end at the line's end: no need to find it first.
                const std::string_view rest(m_store + e->offset, size_t(m_storeEnd - m_store) - e->offset);
                if (e->place == NoPlace) {
                    e->chunk = m_table.primaryChunk(rest, depth);
                } else {
                    uint64_t place = e->place;
                    e->chunk = m_table.primaryChunkFrom(rest, place);
                    e->place = placeOf(place);
                }
            }
        }
        sortByChunk(first, last, 0);
        sortRuns(first, last, depth);
    }

    // Sorts many lines on two threads: after their first sixteen bits, the lines of the two halves
    // of those bits are sorted apart.
    void sortOnTwoThreads(FastLine* first, FastLine* last)
    {
        const std::vector<size_t> start = partition(first, last, 0, 16);
        const size_t half = size_t(last - first) / 2;
        const size_t split = size_t(std::upper_bound(start.begin(), start.end(), half) - start.begin()) - 1;
        const auto sortBuckets = [&](size_t from, size_t to) {
            for (size_t b = from; b < to; ++b) {
                FastLine* const bucket = first + start[b];
                FastLine* const end = first + start[b + 1];
                if (end - bucket > 1) {
                    sortByChunk(bucket, end, 16);
                    sortRuns(bucket, end, 0);
                }
            }
        };
        onTwoThreads([&] { sortBuckets(0, split); }, [&] { sortBuckets(split, start.size() - 1); });
    }

private:
    // Lines sorted by chunk: the runs of equal chunks sorted further.
    void sortRuns(FastLine* first, FastLine* last, size_t depth)
    {
        for (FastLine* run = first; run != last;) {
            FastLine* end = run + 1;
            while (end != last && end->chunk == run->chunk)
                ++end;
            if (end - run > 1) {
                if (WeightTable::endsKey(run->chunk)) {
                    // Lines of equal primary weights are mostly duplicates.
                    sortBy(run, end, [&](std::string_view a, std::string_view b) {
                        return m_table.sameFolded(a, b) ? 0 : m_table.compareAfterPrimaries(a, b);
                    });
                } else {
                    sort(run, end, depth + 1);
                }
            }
            run = end;
        }
    }

    static constexpr size_t MaxChunkDepth = 16;
    static constexpr ptrdiff_t Ahead = 8;
    // Groups of at least this many lines are split by radix on a byte of their chunk.
    static constexpr ptrdiff_t RadixFrom = 256;

    // Sorts by chunk, from its bit `bit` on, counted from the top (the bits before are equal).
    void sortByChunk(FastLine* first, FastLine* last, int bit)
    {
        if (last - first < RadixFrom || bit == 64) {
            std::sort(first, last, [](const FastLine& a, const FastLine& b) { return a.chunk < b.chunk; });
            return;
        }
        // A byte at a time, or sixteen bits for many lines.
        const int bits = last - first >= (ptrdiff_t(1) << 17) && bit <= 48 ? 16 : 8;
        const std::vector<size_t> start = partition(first, last, bit, bits);
        for (size_t b = 0; b + 1 < start.size(); ++b) {
            if (start[b + 1] - start[b] > 1)
                sortByChunk(first + start[b], first + start[b + 1], bit + bits);
        }
    }

    // Orders lines by `bits` bits of their chunks from the bit `bit` on, counted from the top, and
    // returns where each value's lines begin, and the end.
    static std::vector<size_t> partition(FastLine* first, FastLine* last, int bit, int bits)
    {
        const unsigned shift = unsigned(64 - bit - bits);
        const uint64_t mask = (uint64_t(1) << bits) - 1;
        return radixPartition(first, last, size_t(1) << bits,
            [&](const FastLine& line) { return size_t((line.chunk >> shift) & mask); });
    }

    std::string_view line(const FastLine& e) const { return lineFrom(m_store + e.offset, m_storeEnd); }

    // Sorts by `compare`, equal lines in the order in which they came, and marks every line that
    // equals the one before it.
    template <class Compare> void sortBy(FastLine* first, FastLine* last, Compare compare)
    {
        const auto order = [&](std::string_view a, std::string_view b) { return a == b ? 0 : compare(a, b); };
        std::sort(first, last, [&](const FastLine& a, const FastLine& b) {
            if (const int c = order(line(a), line(b)))
                return c < 0;
            return a.offset < b.offset;
        });
        for (FastLine* e = first + 1; e < last; ++e) {
            if (order(line(e[-1]), line(*e)) == 0)
                e->place |= Dropped;
        }
    }

    const WeightTable& m_table;
    const char* m_store;
    const char* m_storeEnd;
};

LineMerger::LineMerger(const LineOrder& order)
    : m_order(order)
{
}

const WeightTable* LineMerger::weights()
{
    if (!m_weighed) {
        m_weights = m_order.weights();
        m_weighed = true;
    }
    return m_weights;
}

LineMerger::~LineMerger() = default;

void LineMerger::add(std::string_view line)
{
    m_store.reserve(m_kept + line.size() + 1);
    if (keep(line, m_kept)) {
        if (!line.empty())
            std::memcpy(m_store.data() + m_kept, line.data(), line.size());
        m_store.data()[m_kept + line.size()] = '\n';
        m_kept += line.size() + 1;
    }
    m_store.resize(m_kept);
}

char* LineMerger::readBuffer(size_t size)
{
    m_store.reserve(m_store.size() + size);
    return m_store.data() + m_store.size();
}

void LineMerger::takeRead(size_t bytes)
{
    m_store.resize(m_store.size() + bytes);
    char* const base = m_store.data();
    const std::string_view pending(base + m_kept, m_store.size() - m_kept);
    // The lines kept move down over the bytes of those dropped before them, a run of lines at a
    // time, with the line ends between them and the first byte of the last one's.
    const char* runFrom = nullptr;
    const char* runEnd = nullptr;
    const auto moveRun = [&] {
        if (runFrom == nullptr)
            return;
        const auto length = size_t(runEnd - runFrom);
        if (base + m_kept != runFrom && length != 0)
            std::memmove(base + m_kept, runFrom, length);
        m_kept += length;
        runFrom = nullptr;
    };
    const auto take = [&](std::string_view line) {
        const char* const from = runFrom ? runFrom : line.data();
        if (!keep(line, m_kept + size_t(line.data() - from))) {
            moveRun();
            return;
        }
        runFrom = from;
        runEnd = line.data() + line.size() + 1;
    };
    const size_t used = m_splitter.feedInPlace(pending, take);
    moveRun();
    // The unfinished line follows the lines kept.
    const size_t unfinished = m_splitter.unfinishedLength(pending.size() - used);
    if (unfinished > MaxLine)
        fail("Line too long to sort");
    if (pending.data() + used != base + m_kept && unfinished != 0)
        std::memmove(base + m_kept, pending.data() + used, unfinished);
    m_store.resize(m_kept + unfinished);
}

void LineMerger::endOfData()
{
    const std::string_view pending(m_store.data() + m_kept, m_store.size() - m_kept);
    m_store.reserve(m_store.size() + 1);
    m_splitter.finishInPlace(pending, [this](std::string_view line) {
        if (keep(line, m_kept)) {
            m_store.data()[m_kept + line.size()] = '\n';
            m_kept += line.size() + 1;
        }
    });
    m_store.resize(m_kept);
}

bool LineMerger::keep(std::string_view line, size_t offset)
{
    uint64_t key;
    if (m_order.digitsSortByBytes() && packDigits(line, key)) {
        if (line.size() <= ShortDigitLine) {
            if (m_shortDigits.size() == 0)
                m_shortDigits.resize(ShortDigitKeys / 8);
            const uint64_t bit = key >> ShortDigitShift;
            m_shortDigits.as<uint64_t>()[bit / 64] |= uint64_t(1) << (bit % 64);
        } else {
            m_digits.add(key);
        }
        return false;
    }
    if (line.size() <= ShortLine && repeatsShortLine(line))
        return false;
    if (line.size() > MaxLine || offset + line.size() > UINT32_MAX)
        fail("Line too long to sort");
    const auto length = uint32_t(line.size());
    // A very long line is not looked through for the table: alone it needs no key at all, and
    // where it meets others the table still decides as far as it can.
    uint64_t chunk;
    uint64_t place;
    if (line.size() <= LongLine && weights() && m_weights->covers(line, chunk, &place)) {
        append(m_fast, FastLine {chunk, uint32_t(offset), placeOf(place)});
        ++m_fastCount;
    } else {
        append(m_text, TextLine {uint32_t(offset), length});
        ++m_textCount;
        m_textBytes += line.size();
    }
    return true;
}

bool LineMerger::repeatsShortLine(std::string_view line)
{
    if (line.empty())
        return std::exchange(m_emptyLineSeen, true);
    // A line holds no NUL, so the zero bytes after a short one tell its length.
    uint64_t bytes = 0;
    std::memcpy(&bytes, line.data(), line.size());
    if (2 * (m_shortLineCount + 1) > m_shortLines.size()) {
        std::vector<uint64_t> old(std::max<size_t>(1024, 2 * m_shortLines.size()), 0);
        old.swap(m_shortLines);
        m_shortLineCount = 0;
        for (const uint64_t taken : old) {
            if (taken != 0)
                repeatsShortLine(std::string_view(reinterpret_cast<const char*>(&taken), ShortLine)
                                     .substr(0, ShortLine - size_t(std::countl_zero(taken)) / 8));
        }
    }
    const size_t mask = m_shortLines.size() - 1;
    for (size_t slot = size_t((bytes * 0x9e3779b97f4a7c15ull) >> 32) & mask;; slot = (slot + 1) & mask) {
        if (m_shortLines[slot] == bytes)
            return true;
        if (m_shortLines[slot] == 0) {
            m_shortLines[slot] = bytes;
            ++m_shortLineCount;
            return false;
        }
    }
}

size_t LineMerger::heldBytes() const
{
    // A single text line is sorted without a collation key.
    const size_t keys = m_textCount > 1 ? m_textCount * TextKeyBytesPerLine + m_textBytes * TextKeyBytesPerByte : 0;
    return m_store.size() + m_digits.heldBytes() + m_shortDigits.size() + m_fastCount * sizeof(FastLine)
        + m_textCount * sizeof(TextLine) + keys + m_shortLines.size() * sizeof(uint64_t);
}

std::string_view LineMerger::textLine(size_t line) const
{
    const TextLine& text = m_text.as<TextLine>()[line];
    return std::string_view(m_store.data() + text.offset, text.length);
}

std::string_view LineMerger::fastLine(const FastLine& line) const
{
    return lineFrom(m_store.data() + line.offset, m_store.data() + m_kept);
}

void LineMerger::makeKeys(const LineOrder& order, size_t first, size_t last, SortedText& into) const
{
    into.entries.reserve(last - first);
    std::u16string folded;
    for (size_t i = first; i < last; ++i) {
        order.foldedText(textLine(i), folded);
        const size_t offset = into.keys.size();
        order.appendSortKey(folded, into.keys);
        into.entries.push_back({0, offset, into.keys.size() - offset, i});
    }
}

LineMerger::SortedText LineMerger::sortText()
{
    // A single line needs no key, which for a long line would take several times its memory.
    if (m_textCount == 1) {
        SortedText alone;
        alone.entries.push_back({0, 0, 0, 0});
        alone.keyless = true;
        return alone;
    }
    // The collation keys are the costliest part of the merge: with many lines, a second thread
    // makes the keys of the second half, with a line order of its own.
    SortedText sorted;
    SortedText second;
    if (m_textCount >= ParallelKeysFrom) {
        const size_t split = m_textCount / 2;
        onTwoThreads([&] { makeKeys(m_order, 0, split, sorted); },
            [&] {
                const LineOrder order(m_order.locale());
                makeKeys(order, split, m_textCount, second);
            });
    } else {
        makeKeys(m_order, 0, m_textCount, sorted);
    }
    const size_t base = sorted.keys.size();
    sorted.keys.append(second.keys.view());
    second.keys.reset();
    for (SortedText::Entry entry : second.entries) {
        entry.keyOffset += base;
        sorted.entries.push_back(entry);
    }

    TextSorter sorter(*this, sorted);
    SortedText::Entry* const entries = sorted.entries.data();
    sorter.sort(entries, entries + sorted.entries.size(), 0);
    size_t kept = 0;
    for (size_t i = 0; i < sorted.entries.size(); ++i) {
        if (kept == 0 || !sorter.duplicates(entries[kept - 1], entries[i]))
            entries[kept++] = entries[i];
    }
    sorted.entries.resize(kept);
    return sorted;
}

size_t LineMerger::sortFast()
{
    FastLine* const lines = m_fast.as<FastLine>();
    if (m_fastCount == 0)
        return 0;
    FastSorter sorter(*m_weights, m_store.data(), m_store.data() + m_kept);
    if (m_fastCount >= ParallelSortFrom)
        sorter.sortOnTwoThreads(lines, lines + m_fastCount);
    else
        sorter.sort(lines, lines + m_fastCount, 0);
    size_t kept = 0;
    for (size_t i = 0; i < m_fastCount; ++i) {
        if ((lines[i].place & Dropped) == 0)
            lines[kept++] = lines[i];
    }
    return kept;
}

std::vector<uint64_t> LineMerger::shortDigitKeys() const
{
    std::vector<uint64_t> keys;
    const auto* words = m_shortDigits.as<const uint64_t>();
    for (size_t w = 0; w < m_shortDigits.size() / sizeof(uint64_t); ++w) {
        for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
            keys.push_back(uint64_t(w * 64 + size_t(std::countr_zero(bits))) << ShortDigitShift);
    }
    return keys;
}

// The four kinds of lines held, each sorted and free of duplicates, merged into one ascending list
// (a k-way merge of four): digit lines of 7 to 16 digits (which come sorted a part at a time) and
// of up to 6, lines that the weight table covers, and the other lines. Each source is read through
// a window [at, end). The source with the least line gives all its lines that come before the next
// source's line at once, found by a galloping search; where two sources hold the same line, the one
// that came later goes.
class LineMerger::SourceMerge {
public:
    explicit SourceMerge(LineMerger& merger)
        : m_merger(merger)
        , m_shortKeys(merger.shortDigitKeys())
        , m_fast(merger.m_fast.as<const FastLine>())
        , m_end {0, m_shortKeys.size(), merger.sortFast(), 0}
        , m_text(merger.sortText())
        , m_digitsCovered(digitsCovered())
        , m_order(merger.m_order, merger.m_weights)
    {
        m_end[Text] = m_text.entries.size();
        refillDigits();
    }

    void writeTo(LineWriter& out)
    {
        for (;;) {
            refillDigits();
            const Least least = findLeast();
            if (least.dropped)
                continue;
            if (least.best < 0)
                return;
            const size_t to = least.next < 0 ? m_end[least.best] : runBefore(least.best, least.next);
            emit(least.best, to, out);
        }
    }

private:
    enum Source { LongDigits, ShortDigits, Fast, Text, Sources };

    // The source with the least line, and the one with the next; or a duplicate dropped instead.
    struct Least {
        int best = -1;
        int next = -1;
        bool dropped = false;
    };

    void refillDigits()
    {
        while (m_moreDigits && m_at[LongDigits] == m_end[LongDigits]) {
            m_moreDigits = m_merger.m_digits.takeSorted(m_digits, m_end[LongDigits]);
            m_at[LongDigits] = 0;
            if (!m_moreDigits)
                m_end[LongDigits] = 0;
        }
    }

    // Digit lines are compared through the weight table where it holds every digit. It is not
    // asked for when they meet no other lines.
    bool digitsCovered()
    {
        const bool digits = m_merger.m_digits.count() != 0 || !m_shortKeys.empty();
        const bool others = m_end[Fast] != 0 || !m_text.entries.empty();
        uint64_t chunk;
        return digits && others && m_merger.weights() && m_merger.m_weights->covers("0123456789", chunk);
    }

    uint64_t digitKey(int source, size_t i) const { return source == LongDigits ? m_digits[i] : m_shortKeys[i]; }

    MixedLine lineAt(int source, size_t i) const
    {
        MixedLine line;
        if (source == Fast) {
            line.text = m_merger.fastLine(m_fast[i]);
            line.covered = true;
        } else if (source == Text) {
            const SortedText::Entry& entry = m_text.entries[i];
            line.text = m_merger.textLine(entry.line);
            if (!m_text.keyless)
                line.key = m_text.key(entry);
        } else {
            line.digits = digitKey(source, i);
            line.isDigits = true;
            line.covered = m_digitsCovered;
        }
        return line;
    }

    int compare(int a, size_t i, int b, size_t j) { return m_order.compare(lineAt(a, i), lineAt(b, j)); }

    // Where the line came in the merged data, to tell which of two duplicates came first.
    size_t storeOffset(int source, size_t i) const
    {
        if (source == Fast)
            return m_fast[i].offset;
        if (source == Text)
            return m_merger.m_text.as<const TextLine>()[m_text.entries[i].line].offset;
        return 0;
    }

    Least findLeast()
    {
        Least least;
        const auto drop = [&](int s, int t) {
            ++m_at[storeOffset(s, m_at[s]) > storeOffset(t, m_at[t]) ? s : t];
            least.dropped = true;
        };
        for (int s = 0; s < Sources && !least.dropped; ++s) {
            if (m_at[s] == m_end[s])
                continue;
            if (least.best < 0) {
                least.best = s;
                continue;
            }
            int c = compare(s, m_at[s], least.best, m_at[least.best]);
            if (c == 0) {
                drop(s, least.best);
            } else if (c < 0) {
                least.next = least.best;
                least.best = s;
            } else if (least.next < 0) {
                least.next = s;
            } else if ((c = compare(s, m_at[s], least.next, m_at[least.next])) == 0) {
                drop(s, least.next);
            } else if (c < 0) {
                least.next = s;
            }
        }
        return least;
    }

    // The end of the lines of `best` that come before the next source's line: a galloping search
    // (steps that double), then a binary search within the last step.
    size_t runBefore(int best, int next)
    {
        size_t low = m_at[best] + 1;
        size_t high = low;
        size_t step = 1;
        while (high < m_end[best] && compare(best, high, next, m_at[next]) < 0) {
            low = high + 1;
            high = std::min(m_end[best], high + step);
            step *= 2;
        }
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (compare(best, middle, next, m_at[next]) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // Writes the lines of `source` up to `to`.
    void emit(int source, size_t to, LineWriter& out)
    {
        for (size_t i = m_at[source]; i < to; ++i) {
            // The lines lie anywhere in memory, in the order in which they came: ask for the
            // next ones early.
            constexpr size_t Ahead = 8;
            if (source == Fast && i + Ahead < to)
                __builtin_prefetch(m_merger.m_store.data() + m_fast[i + Ahead].offset);
            if (source == Fast)
                out.line(m_merger.fastLine(m_fast[i]));
            else if (source == Text)
                out.line(m_merger.textLine(m_text.entries[i].line));
            else
                out.digits(digitKey(source, i));
        }
        m_at[source] = to;
    }

    LineMerger& m_merger;
    const std::vector<uint64_t> m_shortKeys;
    const FastLine* const m_fast;
    size_t m_end[Sources];
    const SortedText m_text;
    const bool m_digitsCovered;
    MixedOrder m_order;
    size_t m_at[Sources] = {};
    const uint64_t* m_digits = nullptr;
    bool m_moreDigits = true;
};

size_t LineMerger::writeSorted(const OutputSink& write)
{
    LineWriter out(write);
    SourceMerge(*this).writeTo(out);
    out.flush();
    clearLines();
    return out.count();
}

MergedLines LineMerger::finish()
{
    endOfData();
    MergedLines merged;
    merged.count = writeSorted([&](std::string_view bytes) { merged.bytes.append(bytes); });
    m_splitter = LineSplitter();
    return merged;
}

void LineMerger::clearLines()
{
    // The buffers stay for the lines to come, whose memory they already hold.
    const size_t unfinished = m_store.size() - m_kept;
    if (unfinished != 0 && m_kept != 0)
        std::memmove(m_store.data(), m_store.data() + m_kept, unfinished);
    m_store.resize(unfinished);
    m_kept = 0;
    m_shortDigits.reset();
    m_fast.resize(0);
    m_fastCount = 0;
    m_text.resize(0);
    m_textCount = 0;
    m_textBytes = 0;
    m_shortLines = {};
    m_shortLineCount = 0;
    m_emptyLineSeen = false;
}

} // namespace kestrune
