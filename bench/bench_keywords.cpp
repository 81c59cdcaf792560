// The memory of the keyword import and of starting a keyword, counted by the heap itself: every
// allocation of this program passes through the counting operator new below. Counters per case:
//   peak_per_byte  the most heap in use at once during the import, per byte of the file
//   kept_per_byte  the heap that the loaded list keeps, per byte of the file
// The cases: 20 MB of empty lines ended by CR LF, 20 MB of empty lines ended by LF, 20 MB of
// Chinese keywords, and one keyword of 100 MB; the former list of one string per line is timed
// next to the list of today for comparison. BM_StartHugeKeyword starts the 100 MB keyword and
// requests its first page, as a run does, and reports the heap that takes.
#include "base/linesplitter.h"
#include "search/keywordfile.h"
#include "search/searchrun.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

// The replaced operators below pair malloc with free themselves; the compiler, seeing free() in
// an operator delete, takes it for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<size_t> heapInUse {0};
std::atomic<size_t> heapPeak {0};

void* counted(void* block)
{
    if (!block)
        throw std::bad_alloc();
    const size_t now = heapInUse += malloc_usable_size(block);
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) { }
    return block;
}

void release(void* block)
{
    if (block)
        heapInUse -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

void* operator new(size_t size)
{
    return counted(std::malloc(size));
}
void* operator new[](size_t size)
{
    return counted(std::malloc(size));
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, size_t) noexcept
{
    release(block);
}

namespace {

enum Shape { EmptyCrLf, EmptyLf, ChineseKeywords, OneHugeKeyword };

constexpr size_t MB = 1024 * 1024;

std::filesystem::path keywordFilePath(Shape shape)
{
    static const char* names[] = {"empty-crlf", "empty-lf", "chinese", "huge"};
    return std::filesystem::temp_directory_path()
        / ("kestrune-bench-" + std::to_string(::getpid()) + "-" + names[shape] + ".txt");
}

// The keyword file of a shape, made at its first use in the temporary folder.
std::filesystem::path keywordFile(Shape shape)
{
    const auto path = keywordFilePath(shape);
    if (std::filesystem::exists(path))
        return path;
    std::string text;
    switch (shape) {
    case EmptyCrLf:
        for (size_t i = 0; i < 10 * MB; ++i)
            text += "\r\n";
        break;
    case EmptyLf:
        text.assign(20 * MB, '\n');
        break;
    case ChineseKeywords: {
        // Two to six characters of code page 936 a line, as keyword lists have them.
        const std::string chars = "\xCA\xD6\xBB\xFA\xBA\xC5\xC2\xEB\xB1\xB1\xBE\xA9\xC9\xCF\xBA\xA3\xB9\xAB\xCB\xBE";
        for (unsigned i = 0; text.size() < 20 * MB; ++i) {
            for (unsigned c = 0; c < 2 + i % 5; ++c)
                text += chars.substr((i * 7 + c * 3) % 10 * 2, 2);
            text += "\r\n";
        }
        break;
    }
    case OneHugeKeyword:
        text.assign(100 * MB, 'k');
        text += "\r\n";
        break;
    }
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    return path;
}

// Removes the generated files when the benchmarks end.
struct Cleanup {
    ~Cleanup()
    {
        for (const Shape shape : {EmptyCrLf, EmptyLf, ChineseKeywords, OneHugeKeyword}) {
            std::error_code ec;
            std::filesystem::remove(keywordFilePath(shape), ec);
        }
    }
} cleanup;

// What the import command does with the file: read it, count its lines, load the list.
template <class Load> void import(benchmark::State& state, Load load)
{
    const auto path = keywordFile(Shape(state.range(0)));
    const double bytes = double(std::filesystem::file_size(path));
    double peak = 0;
    double kept = 0;
    for (auto _ : state) {
        const size_t before = heapInUse;
        heapPeak = before;
        std::string text = kestrune::readKeywordFile(path);
        benchmark::DoNotOptimize(kestrune::countKeywordLines(text));
        const auto list = load(std::move(text));
        peak = double(heapPeak - before);
        kept = double(heapInUse - before);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["peak_per_byte"] = peak / bytes;
    state.counters["kept_per_byte"] = kept / bytes;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_ImportKeywordList(benchmark::State& state)
{
    import(state, [](std::string text) { return kestrune::loadKeywordList(std::move(text));
});
} // namespace
BENCHMARK(BM_ImportKeywordList)
    ->ArgName("shape")
    ->DenseRange(EmptyCrLf, OneHugeKeyword)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The former list: one string for every line.
void BM_ImportStringPerLine(benchmark::State& state)
{
    import(state, [](std::string text) { return kestrune::splitLines(text);
});
}
BENCHMARK(BM_ImportStringPerLine)
    ->ArgName("shape")
    ->DenseRange(EmptyCrLf, OneHugeKeyword)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A host that does nothing: only the run's own allocations are counted.
class QuietHost : public kestrune::RunHost {
public:
    std::string localAddress() override { return "192.0.2.7"; }
    void information(std::string_view) override { }
    void message(std::string_view) override { }
    std::optional<std::string> inputBox(std::string_view, std::string_view, std::string_view) override { return "0"; }
    void repaint() override { }
    void setPanel(int, std::string_view) override { }
    void setCommands(bool, bool, bool) override { }
    void clearResults() override { }
    void addPageNumbers() override { }
    void setTimerInterval(int) override { }
    void setTimerEnabled(bool) override { }
    int intervalSeconds() override { return 8; }
    void navigate(const std::string& url) override { benchmark::DoNotOptimize(url.size()); }
    std::optional<std::u16string> pageText() override { return std::u16string(); }
    std::u16string pageTextAtLoad() override { return {}; }
    bool holdsRequestedPage() override { return true; }
    void saveProgress() override { }
    void showRunStatus(std::string_view) override { }
    void alertUser(std::string_view) override { }
};

void BM_StartHugeKeyword(benchmark::State& state)
{
    kestrune::RunState run;
    run.keywords = kestrune::loadKeywordList(kestrune::readKeywordFile(keywordFile(OneHugeKeyword)));
    QuietHost host;
    kestrune::SearchRun search(run, host);
    double peak = 0;
    for (auto _ : state) {
        run.keywordPos = 0;
        const size_t before = heapInUse;
        heapPeak = before;
        search.start(); // the first keyword and its first page request
        peak = double(heapPeak - before);
    }
    state.counters["peak_bytes"] = peak;
}
BENCHMARK(BM_StartHugeKeyword)->Unit(benchmark::kMicrosecond);

} // namespace
