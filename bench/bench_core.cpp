// Costs of the helpers that every page goes through.
#include "base/codepage.h"
#include "base/intconv.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// About 30 KB of result-page text: Chinese, ASCII and digits, as a page's body text reads.
std::u16string pageText()
{
    std::u16string text;
    const std::u16string line = u"联系电话：13800000001 手机号码 商务合作 Contact us 2013-05-12 百度快照\r\n";
    while (text.size() * 2 < 30000)
        text += line;
    return text;
}

void BM_PageTextToCp936(benchmark::State& state)
{
    const std::u16string text = pageText();
    for (auto _ : state)
        benchmark::DoNotOptimize(kestrune::toCp936(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_PageTextToCp936);

void BM_StrToInt(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrune::tryStrToInt("  123456"));
        benchmark::DoNotOptimize(kestrune::tryStrToInt("$7FFFFFFF"));
    }
}
BENCHMARK(BM_StrToInt);

} // namespace
