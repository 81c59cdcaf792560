// The merge of data files on disk: reading the inputs into a LineMerger within a budget of
// memory, sorted parts spilled beside the output when the lines do not fit, and the output
// written in one step.
#include "base/atomicfile.h"
#include "base/errors.h"
#include "base/filereader.h"
#include "files/datamerge.h"
#include "files/digitkeys.h"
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

std::string_view readInput(FileReader& file, char* buffer, size_t size)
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

// The head line of a sorted part, with what tells the quickest way to compare it.
struct RunHead {
    std::string_view line;
    uint64_t digits = 0; // packDigits(), when the line is digits that sort by their bytes
    bool isDigits = false;
    bool covered = false; // by the weight table
};

// Merges sorted parts of the output, which came from the inputs in this order, into the output:
// of lines that two parts hold, the earlier part's is written.
size_t mergeRuns(std::vector<SpillFile>& runs, const LineOrder& order, size_t budget, const OutputSink& write)
{
    const WeightTable* weights = order.weights();
    const size_t bufferSize = std::clamp<size_t>(budget / 2 / runs.size(), size_t(64) << 10, size_t(4) << 20);
    std::vector<RunReader> readers;
    std::vector<RunHead> heads(runs.size());
    readers.reserve(runs.size());
    for (const SpillFile& run : runs)
        readers.emplace_back(run, bufferSize);

    const auto advance = [&](size_t run) {
        try {
            if (!readers[run].next())
                return false;
        } catch (const InOutError&) {
            throw StreamError(StreamError::Kind::Read);
        }
        RunHead& head = heads[run];
        head.line = readers[run].line();
        head.isDigits = order.digitsSortByBytes() && packDigits(head.line, head.digits);
        uint64_t chunk;
        head.covered = weights && weights->covers(head.line, chunk);
        return true;
    };
    const auto compare = [&](const RunHead& a, const RunHead& b) {
        if (a.isDigits && b.isDigits)
            return (a.digits > b.digits) - (a.digits < b.digits);
        if (a.covered && b.covered)
            return weights->compare(a.line, b.line);
        // One covered line: the other's characters that the table holds may decide.
        if (const int c = a.covered ? weights->comparePrimariesBefore(a.line, b.line)
                : b.covered         ? -weights->comparePrimariesBefore(b.line, a.line)
                                    : 0)
            return c;
        return order.compare(a.line, b.line);
    };
    // The least line on top; of equal ones, the earlier part's.
    const auto after = [&](size_t a, size_t b) {
        const int c = compare(heads[a], heads[b]);
        return c != 0 ? c > 0 : a > b;
    };
    std::vector<size_t> heap;
    for (size_t run = 0; run < runs.size(); ++run) {
        if (advance(run))
            heap.push_back(run);
    }
    std::make_heap(heap.begin(), heap.end(), after);

    LineWriter out(write);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), after);
        const size_t least = heap.back();
        heap.pop_back();
        out.line(heads[least].line);
        // Its duplicates in later parts are on top now.
        while (!heap.empty() && compare(heads[heap.front()], heads[least]) == 0) {
            std::pop_heap(heap.begin(), heap.end(), after);
            const size_t same = heap.back();
            if (advance(same))
                std::push_heap(heap.begin(), heap.end(), after);
            else
                heap.pop_back();
        }
        if (advance(least)) {
            heap.push_back(least);
            std::push_heap(heap.begin(), heap.end(), after);
        }
    }
    out.flush();
    return out.count();
}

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
    // The output's new file comes first: an output that cannot be written is reported before any
    // input is read.
    AtomicFile file = createOutput(output);
    const uint64_t total = std::max<uint64_t>(sizeOfInputs(inputs), 1);
    const auto advance = [&](uint64_t done, int from, int to) {
        if (progress)
            progress->advance(from + int(uint64_t(to - from) * std::min(done, total) / total));
    };

    MergeOutcome outcome;
    LineMerger merger(order);
    // Sorted parts wait beside the output, on the disk that must hold the output anyway.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(output, error).parent_path();
    std::vector<SpillFile> runs;
    const auto spill = [&] {
        try {
            SpillFile& run = runs.emplace_back(folder);
            merger.writeSorted([&](std::string_view bytes) { run.write(bytes); });
        } catch (const InOutError& failure) {
            writeFailed(failure, output);
        }
    };

    const size_t readSize = std::clamp<size_t>(budget / 4, 4096, ReadSize);
    uint64_t read = 0;
    for (const std::filesystem::path& path : inputs) {
        try {
            FileReader input = openInput(path);
            // After a NUL nothing more is read, but a file that cannot be opened is still a failure.
            while (!merger.ended()) {
                const size_t bytes = readInput(input, merger.readBuffer(readSize), readSize).size();
                if (bytes == 0)
                    break;
                merger.takeRead(bytes);
                read += bytes;
                advance(read, 0, ReadPermille);
                // (An unfinished line alone is no reason: it must be whole before it can go.)
                if (merger.heldBytes() > budget && merger.holdsLines())
                    spill();
            }
        } catch (const StreamError& failure) {
            // A sorted part that cannot be written is no failure of an input.
            if (failure.kind() != StreamError::Kind::Open && failure.kind() != StreamError::Kind::Read)
                throw;
            outcome.inputFailure = std::current_exception();
            break;
        }
    }
    merger.endOfData();
    advance(0, ReadPermille, 1000);

    uint64_t written = 0;
    const OutputSink toOutput = [&](std::string_view bytes) {
        try {
            file.write(bytes);
        } catch (const InOutError& failure) {
            writeFailed(failure, output);
        }
        // The disk starts on the output while the rest is made.
        if ((written + bytes.size()) / WritebackStep != written / WritebackStep)
            file.startWriteback();
        written += bytes.size();
        advance(written, ReadPermille, 1000);
    };
    if (runs.empty()) {
        outcome.lines = merger.writeSorted(toOutput);
    } else {
        spill();
        outcome.lines = mergeRuns(runs, order, budget, toOutput);
    }
    // The last point where a cancel stops the merge; after it, the output is in place.
    if (progress)
        progress->advance(1000);
    try {
        file.commit();
    } catch (const InOutError& failure) {
        writeFailed(failure, output);
    }
    return outcome;
}

} // namespace kestrune
