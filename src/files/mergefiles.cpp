// The merge of data files on disk: reading the inputs into a LineMerger within a budget of
// memory, sorted parts spilled beside the output when the lines do not fit (external sorting, as
// sort(1) does it), and the output written in one step.
#include "files/mergefiles.h"

#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/filereader.h"
#include "files/datamerge.h"
#include "files/digitkeys.h"
#include "files/mixedorder.h"
#include "files/spillfile.h"
#include "files/weighttable.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

namespace kestrune {
namespace {

// Inputs are read a megabyte at a time, less when the budget is small.
constexpr size_t ReadSize = size_t(1) << 20;
// The disk is started on the output after each of these many bytes.
constexpr uint64_t WritebackStep = uint64_t(8) << 20;
// The smallest budget, whatever the inputs' size.
constexpr size_t MinBudget = size_t(16) << 20;
// The most that one sorted part holds: the merger counts the places of its lines in 32 bits.
constexpr size_t MaxBudget = size_t(3) << 30;
// The part of the progress figure that the reading takes; the writing takes the rest.
constexpr int ReadPermille = 600;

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

std::string_view readSome(FileReader& file, char* buffer, size_t size)
{
    try {
        return file.read(buffer, size);
    } catch (const InOutError&) {
        throw StreamError(StreamError::Kind::Read);
    }
}

// A failure to write the output's bytes, or the parts that become the output.
[[noreturn]] void writeFailed(const InOutError& error, const std::filesystem::path& output)
{
    if (error.code() == 101)
        throw StreamError(StreamError::Kind::Write, output);
    throw StreamError(StreamError::Kind::Create, output);
}

uint64_t sizeOfInputs(const std::vector<std::filesystem::path>& inputs)
{
    uint64_t total = 0;
    for (const std::filesystem::path& path : inputs) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            total += std::filesystem::file_size(path, error);
    }
    return total;
}

// Memory that the system can give without taking it from others: MemAvailable, which counts
// the caches it would drop; the free pages where that is not known.
uint64_t availableMemory()
{
    try {
        const std::string info = readWholeFile("/proc/meminfo");
        const size_t at = info.find("MemAvailable:");
        if (at != std::string::npos)
            return std::stoull(info.substr(at + std::strlen("MemAvailable:"))) * 1024;
    } catch (const std::exception&) {
    }
    return uint64_t(::sysconf(_SC_AVPHYS_PAGES)) * uint64_t(::sysconf(_SC_PAGESIZE));
}

size_t memoryBudget(uint64_t inputBytes)
{
    const uint64_t wanted = std::max<uint64_t>(inputBytes / 2 * 5, MinBudget);
    const uint64_t allowed = std::max<uint64_t>(availableMemory() / 2, MinBudget);
    return size_t(std::min({wanted, allowed, uint64_t(MaxBudget)}));
}

// The lines of a sorted part, one after another. Every line there ends in CR LF and holds no
// other CR or LF.
class RunReader {
public:
    RunReader(const SpillFile& file, size_t bufferSize)
        : m_file(file)
        , m_buffer(new char[bufferSize])
        , m_capacity(bufferSize)
    {
    }

    // Moves to the next line; false after the last.
    bool next()
    {
        if (m_lineInCarry)
            m_carry.clear();
        m_lineInCarry = false;
        for (;;) {
            if (m_position == m_size) {
                m_size = m_file.read(m_offset, m_buffer.get(), m_capacity).size();
                m_offset += m_size;
                m_position = 0;
                if (m_size == 0)
                    return false;
            }
            if (m_afterCr) {
                m_afterCr = false;
                if (m_buffer[m_position] == '\n')
                    ++m_position;
                continue;
            }
            const char* const begin = m_buffer.get() + m_position;
            const char* const end = m_buffer.get() + m_size;
            const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', size_t(end - begin)));
            if (!cr) {
                m_carry.append(begin, end);
                m_position = m_size;
                continue;
            }
            m_position = size_t(cr - m_buffer.get()) + 1;
            m_afterCr = true;
            if (m_carry.empty()) {
                m_line = std::string_view(begin, size_t(cr - begin));
            } else {
                m_carry.append(begin, cr);
                m_line = m_carry;
                m_lineInCarry = true;
            }
            return true;
        }
    }

    std::string_view line() const { return m_line; }

private:
    const SpillFile& m_file;
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity;
    uint64_t m_offset = 0;
    size_t m_size = 0;
    size_t m_position = 0;
    bool m_afterCr = false;
    std::string m_carry; // a line that runs over the end of the buffer
    bool m_lineInCarry = false;
    std::string_view m_line;
};

// The folder where the sorted parts of a merge wait: that of the file which the output replaces,
// past any symbolic links, on the disk that must hold the output anyway.
std::filesystem::path spillFolder(const AtomicFile& output)
{
    std::error_code error;
    return std::filesystem::absolute(output.target(), error).parent_path();
}

// Merges sorted parts of the output, which came from the inputs in this order, into the output:
// a k-way merge through a heap of the parts' head lines. Of lines that two parts hold, the earlier
// part's is written.
class RunMerge {
public:
    RunMerge(const std::vector<SpillFile>& runs, const LineOrder& order, size_t budget)
        : m_order(order)
        , m_weights(order.weights())
        , m_mixed(order, m_weights)
        , m_heads(runs.size())
    {
        const size_t bufferSize = std::clamp<size_t>(budget / 2 / runs.size(), size_t(64) << 10, size_t(4) << 20);
        m_readers.reserve(runs.size());
        for (const SpillFile& run : runs)
            m_readers.emplace_back(run, bufferSize);
        for (size_t run = 0; run < runs.size(); ++run) {
            if (advance(run))
                m_heap.push_back(run);
        }
        std::make_heap(m_heap.begin(), m_heap.end(), after());
    }

    void writeTo(LineWriter& out)
    {
        while (!m_heap.empty()) {
            const size_t least = pop();
            out.line(m_heads[least].text);
            // Its duplicates in later parts are on top now.
            while (!m_heap.empty() && m_mixed.compare(m_heads[m_heap.front()], m_heads[least]) == 0)
                pushNext(pop());
            pushNext(least);
        }
    }

private:
    // The heap's order: the least line on top; of equal ones, the earlier part's.
    struct After {
        RunMerge* merge;
        bool operator()(size_t a, size_t b) const
        {
            const int c = merge->m_mixed.compare(merge->m_heads[a], merge->m_heads[b]);
            return c != 0 ? c > 0 : a > b;
        }
    };
    After after() { return After {this}; }

    size_t pop()
    {
        std::pop_heap(m_heap.begin(), m_heap.end(), after());
        const size_t run = m_heap.back();
        m_heap.pop_back();
        return run;
    }

    // The part's next line onto the heap, if it has one.
    void pushNext(size_t run)
    {
        if (advance(run)) {
            m_heap.push_back(run);
            std::push_heap(m_heap.begin(), m_heap.end(), after());
        }
    }

    // Moves a part's head to its next line; false after the last.
    bool advance(size_t run)
    {
        try {
            if (!m_readers[run].next())
                return false;
        } catch (const InOutError&) {
            throw StreamError(StreamError::Kind::Read);
        }
        MixedLine& head = m_heads[run];
        head.text = m_readers[run].line();
        head.isDigits = m_order.digitsSortByBytes() && packDigits(head.text, head.digits);
        uint64_t chunk;
        head.covered = m_weights && m_weights->covers(head.text, chunk);
        return true;
    }

    const LineOrder& m_order;
    const WeightTable* const m_weights;
    MixedOrder m_mixed;
    std::vector<RunReader> m_readers;
    std::vector<MixedLine> m_heads;
    std::vector<size_t> m_heap;
};

// One merge of files: the inputs read into the merger, in sorted parts on disk where they do not
// fit the budget, then the output written from the merger or from the parts.
class FileMerge {
public:
    FileMerge(const std::filesystem::path& output, const LineOrder& order, size_t budget, MergeProgress* progress,
        uint64_t inputBytes)
        : m_file(createOutput(output))
        , m_output(output)
        , m_order(order)
        , m_budget(budget)
        , m_progress(progress)
        , m_total(std::max<uint64_t>(inputBytes, 1))
        , m_merger(order)
        , m_spillFolder(spillFolder(m_file))
    {
    }

    // Reads the inputs in turn until one fails, and returns that failure.
    std::exception_ptr readInputs(const std::vector<std::filesystem::path>& inputs)
    {
        for (const std::filesystem::path& path : inputs) {
            try {
                readInput(path);
            } catch (const StreamError& failure) {
                // A sorted part that cannot be written is no failure of an input.
                if (failure.kind() != StreamError::Kind::Open && failure.kind() != StreamError::Kind::Read)
                    throw;
                return std::current_exception();
            }
        }
        return nullptr;
    }

    // Writes the distinct lines read, in order, and puts the output in its place.
    size_t writeOutput()
    {
        m_merger.endOfData();
        report(0, ReadPermille, 1000);
        const OutputSink toOutput = [this](std::string_view bytes) { write(bytes); };
        size_t lines;
        if (m_runs.empty()) {
            lines = m_merger.writeSorted(toOutput);
        } else {
            spill();
            LineWriter out(toOutput);
            RunMerge(m_runs, m_order, m_budget).writeTo(out);
            out.flush();
            lines = out.count();
        }
        // The last point where a cancel stops the merge; after it, the output is in place.
        if (m_progress)
            m_progress->advance(1000);
        try {
            m_file.commit();
        } catch (const InOutError& failure) {
            writeFailed(failure, m_output);
        }
        return lines;
    }

private:
    void readInput(const std::filesystem::path& path)
    {
        FileReader input = openInput(path);
        const size_t readSize = std::clamp<size_t>(m_budget / 4, 4096, ReadSize);
        // After a NUL nothing more is read, but a file that cannot be opened is still a failure.
        while (!m_merger.ended()) {
            const size_t bytes = readSome(input, m_merger.readBuffer(readSize), readSize).size();
            if (bytes == 0)
                break;
            m_merger.takeRead(bytes);
            m_read += bytes;
            report(m_read, 0, ReadPermille);
            // (An unfinished line alone is no reason: it must be whole before it can go.)
            if (m_merger.heldBytes() > m_budget && m_merger.holdsLines())
                spill();
        }
    }

    // The lines held, sorted into a new part on disk.
    void spill()
    {
        try {
            SpillFile& run = m_runs.emplace_back(m_spillFolder);
            m_merger.writeSorted([&](std::string_view bytes) { run.write(bytes); });
        } catch (const InOutError& failure) {
            writeFailed(failure, m_output);
        }
    }

    void write(std::string_view bytes)
    {
        try {
            m_file.write(bytes);
        } catch (const InOutError& failure) {
            writeFailed(failure, m_output);
        }
        // The disk starts on the output while the rest is made.
        if ((m_written + bytes.size()) / WritebackStep != m_written / WritebackStep)
            m_file.startWriteback();
        m_written += bytes.size();
        report(m_written, ReadPermille, 1000);
    }

    // The progress figure from `from` to `to` as `done` bytes of the inputs' size go by.
    void report(uint64_t done, int from, int to)
    {
        if (m_progress)
            m_progress->advance(from + int(uint64_t(to - from) * std::min(done, m_total) / m_total));
    }

    // The output's new file comes first: an output that cannot be written is reported before any
    // input is read.
    AtomicFile m_file;
    const std::filesystem::path& m_output;
    const LineOrder& m_order;
    const size_t m_budget;
    MergeProgress* const m_progress;
    const uint64_t m_total;
    LineMerger m_merger;
    const std::filesystem::path m_spillFolder;
    std::vector<SpillFile> m_runs;
    uint64_t m_read = 0;
    uint64_t m_written = 0;
};

} // namespace

void MergeProgress::advance(int permille)
{
    int now = m_permille.load();
    while (permille > now && !m_permille.compare_exchange_weak(now, permille)) { }
    if (m_cancelled.load())
        throw MergeCancelled();
}

MergeOutcome mergeDataFiles(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output,
    const LineOrder& order, MergeProgress* progress)
{
    return mergeDataFiles(inputs, output, order, memoryBudget(sizeOfInputs(inputs)), progress);
}

MergeOutcome mergeDataFiles(const std::vector<std::filesystem::path>& inputs, const std::filesystem::path& output,
    const LineOrder& order, size_t budget, MergeProgress* progress)
{
    FileMerge merge(output, order, budget, progress, sizeOfInputs(inputs));
    MergeOutcome outcome;
    outcome.inputFailure = merge.readInputs(inputs);
    outcome.lines = merge.writeOutput();
    return outcome;
}

} // namespace kestrune
