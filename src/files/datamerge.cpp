#include "files/datamerge.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/filereader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace kestrune {
namespace {

// Lines of digits are packed into 64 bits, four bits a digit from the top: the digit plus one,
// and zero after the last digit. Unsigned order of the keys is then the byte order of the lines,
// a line that begins a longer one coming first.
constexpr size_t MaxDigitLine = 16;

bool packDigits(std::string_view line, uint64_t& key)
{
    if (line.empty() || line.size() > MaxDigitLine)
        return false;
    uint64_t packed = 0;
    int shift = 60;
    for (const char c : line) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned('0');
        if (digit > 9)
            return false;
        packed |= uint64_t(digit + 1) << shift;
        shift -= 4;
    }
    key = packed;
    return true;
}

size_t digitLength(uint64_t key)
{
    return MaxDigitLine - size_t(std::countr_zero(key)) / 4;
}

// Writes the digits of a key at `out`; returns how many.
size_t unpackDigits(uint64_t key, char* out)
{
    size_t length = 0;
    while (key != 0) {
        out[length++] = char('0' + (key >> 60) - 1);
        key <<= 4;
    }
    return length;
}

// The merge reports its inputs' failures as file-stream errors.
FileReader openInput(const std::filesystem::path& path)
{
    try {
        return FileReader(path);
    } catch (const InOutError&) {
        throw StreamError(StreamError::Kind::Open, path);
    }
}

AtomicFile createOutput(const std::filesystem::path& path)
{
    try {
        return AtomicFile(path);
    } catch (const InOutError&) {
        throw StreamError(StreamError::Kind::Create, path);
    }
}

std::string_view readInput(FileReader& file, char* buffer, size_t size)
{
    try {
        return file.read(buffer, size);
    } catch (const InOutError&) {
        throw StreamError(StreamError::Kind::Read);
    }
}

int compareBytes(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    if (const int c = common ? std::memcmp(a.data(), b.data(), common) : 0)
        return c;
    return (a.size() > b.size()) - (a.size() < b.size());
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
    return ((chunk - 0x0101010101010101ull) & ~chunk & 0x8080808080808080ull) != 0;
}

std::string_view tail(std::string_view key, size_t depth)
{
    return key.substr(std::min(depth, key.size()));
}

// Sorts `n` packed digit lines in `keys` and drops repeats; returns how many are left. Least
// significant byte first, one pass for each byte in which the keys differ, between `keys` and
// `spare`; the result ends in `keys`.
size_t sortUniqueDigits(PageBuffer& keys, size_t n, PageBuffer& spare)
{
    if (n == 0)
        return 0;
    std::vector<std::array<size_t, 256>> histogram(8);
    for (auto& h : histogram)
        h.fill(0);
    const uint64_t* all = keys.as<uint64_t>();
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = all[i];
        for (size_t b = 0; b < 8; ++b)
            ++histogram[b][(key >> (8 * b)) & 0xff];
    }
    std::vector<size_t> passes;
    for (size_t b = 0; b < 8; ++b) {
        if (histogram[b][(all[0] >> (8 * b)) & 0xff] != n)
            passes.push_back(b);
    }
    if (!passes.empty())
        spare.resize(n * sizeof(uint64_t));
    for (const size_t b : passes) {
        std::array<size_t, 256> next {};
        size_t sum = 0;
        for (size_t v = 0; v < 256; ++v) {
            next[v] = sum;
            sum += histogram[b][v];
        }
        const unsigned shift = unsigned(8 * b);
        const uint64_t* from = keys.as<uint64_t>();
        uint64_t* to = spare.as<uint64_t>();
        for (size_t i = 0; i < n; ++i) {
            const uint64_t key = from[i];
            to[next[(key >> shift) & 0xff]++] = key;
        }
        std::swap(keys, spare);
    }
    uint64_t* sorted = keys.as<uint64_t>();
    size_t kept = 1;
    for (size_t i = 1; i < n; ++i) {
        if (sorted[i] != sorted[kept - 1])
            sorted[kept++] = sorted[i];
    }
    return kept;
}

} // namespace

// The text lines (all but the packed digit lines) with their collation keys, sorted and free of
// duplicates.
struct LineMerger::SortedText {
    struct Entry {
        uint64_t chunk; // eight bytes of the key, at the depth being sorted
        size_t keyOffset;
        size_t keyLength;
        size_t line; // index into m_text, which keeps the order of the merged data
    };
    std::vector<Entry> entries;
    PageBuffer keys;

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
                if (const int c = compareBytes(tail(m_text.key(a), depth), tail(m_text.key(b), depth)))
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

LineMerger::LineMerger(const LineOrder& order)
    : m_order(order)
{
}

LineMerger::~LineMerger() = default;

void LineMerger::add(std::string_view line)
{
    uint64_t key;
    if (m_order.digitsSortByBytes() && packDigits(line, key)) {
        std::memcpy(m_digits.extend(sizeof key), &key, sizeof key);
        ++m_digitCount;
        return;
    }
    m_text.push_back({m_textBytes.size(), line.size()});
    m_textBytes.append(line);
}

std::string_view LineMerger::textLine(size_t line) const
{
    return std::string_view(m_textBytes.data() + m_text[line].offset, m_text[line].length);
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
    // The collation keys are the costliest part of the merge: with many lines, a second thread
    // makes the keys of the second half, with a line order of its own.
    const size_t split = m_text.size() >= ParallelKeysFrom ? m_text.size() / 2 : m_text.size();
    SortedText sorted;
    SortedText second;
    std::exception_ptr secondFailure;
    std::thread helper;
    struct Join {
        std::thread& thread;
        ~Join()
        {
            if (thread.joinable())
                thread.join();
        }
    } join {helper};
    if (split < m_text.size()) {
        helper = std::thread([&] {
            try {
                const LineOrder order(m_order.locale());
                makeKeys(order, split, m_text.size(), second);
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
    }
    makeKeys(m_order, 0, split, sorted);
    if (helper.joinable())
        helper.join();
    if (secondFailure)
        std::rethrow_exception(secondFailure);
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

MergedLines LineMerger::finish()
{
    const SortedText text = sortText();
    PageBuffer out;
    const size_t digitCount = sortUniqueDigits(m_digits, m_digitCount, out);
    const uint64_t* digits = m_digits.as<uint64_t>();

    size_t total = 0;
    for (const SortedText::Entry& e : text.entries)
        total += m_text[e.line].length + 2;
    for (size_t i = 0; i < digitCount; ++i)
        total += digitLength(digits[i]) + 2;
    // The buffer that the digit sort no longer needs takes the output.
    out.resize(total);
    char* p = out.data();

    // Where digit lines meet text lines, the collation decides between them.
    std::u16string digitText;
    std::string digitKey;
    std::u16string folded;
    const auto digitsBefore = [&](uint64_t key, const SortedText::Entry& e) {
        char bytes[MaxDigitLine];
        const size_t length = unpackDigits(key, bytes);
        digitText.assign(bytes, bytes + length);
        digitKey.clear();
        m_order.appendSortKey(digitText, digitKey);
        if (const int c = compareBytes(digitKey, text.key(e)))
            return c < 0;
        m_order.foldedText(textLine(e.line), folded);
        return digitText.compare(folded) < 0;
    };
    size_t written = 0;
    const auto writeDigits = [&](size_t to) {
        for (; written < to; ++written) {
            p += unpackDigits(digits[written], p);
            *p++ = '\r';
            *p++ = '\n';
            if ((written & 0xffff) == 0)
                m_digits.releaseBefore(written * sizeof(uint64_t));
        }
    };

    for (const SortedText::Entry& e : text.entries) {
        // The digit lines before this one: a galloping search from the last place.
        size_t low = written;
        size_t high = written;
        size_t step = 1;
        while (high < digitCount && digitsBefore(digits[high], e)) {
            low = high + 1;
            high = std::min(digitCount, high + step);
            step *= 2;
        }
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (digitsBefore(digits[middle], e))
                low = middle + 1;
            else
                high = middle;
        }
        writeDigits(low);
        const std::string_view line = textLine(e.line);
        if (!line.empty())
            std::memcpy(p, line.data(), line.size());
        p += line.size();
        *p++ = '\r';
        *p++ = '\n';
    }
    writeDigits(digitCount);

    MergedLines merged;
    merged.bytes = std::move(out);
    merged.count = text.entries.size() + digitCount;
    m_digits.reset();
    m_digitCount = 0;
    m_textBytes.reset();
    m_text = {};
    return merged;
}

MergeOutcome mergeDataFiles(
    const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output, const LineOrder& order)
{
    // The output's new file comes first: an output that cannot be written is reported before any
    // input is read.
    AtomicFile file = createOutput(output);
    MergeOutcome outcome;
    LineSplitter splitter;
    LineMerger merger(order);
    const auto add = [&](std::string_view line) { merger.add(line); };

    constexpr size_t BufferSize = size_t(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[BufferSize]);
    for (const std::filesystem::path& path : inputs) {
        try {
            FileReader input = openInput(path);
            // After a NUL nothing more is read, but a file that cannot be opened is still a failure.
            while (!splitter.ended()) {
                const std::string_view bytes = readInput(input, buffer.get(), BufferSize);
                if (bytes.empty())
                    break;
                splitter.feed(bytes, add);
            }
        } catch (const StreamError&) {
            outcome.inputFailure = std::current_exception();
            break;
        }
    }
    splitter.finish(add);

    const MergedLines merged = merger.finish();
    outcome.lines = merged.count;
    try {
        file.write(merged.bytes.view());
        file.commit();
    } catch (const InOutError& error) {
        if (error.code() == 101)
            throw StreamError(StreamError::Kind::Write, output);
        throw StreamError(StreamError::Kind::Create, output);
    }
    return outcome;
}

} // namespace kestrune
