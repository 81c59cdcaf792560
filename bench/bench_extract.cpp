// The scan of one result page, with an empty result list and with a million numbers listed.
#include "base/codepage.h"
#include "search/extract.h"
#include "search/resultlist.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

class ListSink : public kestrune::NumberSink {
public:
    explicit ListSink(kestrune::ResultList& list)
        : m_list(list)
    {
    }
    bool dedupe() override { return true; }
    bool contains(std::string_view number) override { return m_list.contains(number); }
    void add(std::string_view number) override { m_list.append(number); }

private:
    kestrune::ResultList& m_list;
};

// About 30 KB of code page 936 text in the shape of a result page, with ten numbers on it.
std::vector<std::string> resultPage(unsigned seed)
{
    const std::string snippets[] = {
        "北京某某科技有限公司 - 官方网站 主营业务：软件开发、系统集成、技术服务。成立于2013年，",
        "地址：北京市海淀区中关村大街1号 邮编100080 传真010-62000000 www.example.com/about 2015-06-01",
        "相关搜索 手机号码 联系方式 商务合作 百度快照 - 评价 更多同站结果",
        "The quick brown fox jumps over the lazy dog. Price 1,350 yuan, model X15-2013.",
    };
    std::vector<std::string> lines;
    size_t bytes = 0;
    int numbers = 0;
    for (int i = 0; bytes < 30000; ++i) {
        std::string line = kestrune::utf8ToCp936(snippets[i % 4]);
        if (i % 7 == 3 && numbers < 10) {
            line += kestrune::utf8ToCp936("联系电话：") + (numbers % 2 ? "13" : "15")
                + std::to_string(100000000 + (seed * 16 + unsigned(numbers)) % 900000000);
            ++numbers;
        }
        bytes += line.size() + 2;
        lines.push_back(std::move(line));
    }
    return lines;
}

void BM_ScanPageEmptyList(benchmark::State& state)
{
    const auto page = resultPage(1);
    kestrune::ResultList list;
    for (auto _ : state) {
        state.PauseTiming();
        list.clear();
        state.ResumeTiming();
        ListSink sink(list);
        kestrune::scanLines(page, "13", "15", sink);
    }
    state.counters["found"] = double(list.size());
}
BENCHMARK(BM_ScanPageEmptyList)->Unit(benchmark::kMicrosecond);

void BM_ScanPageMillionListed(benchmark::State& state)
{
    kestrune::ResultList list;
    for (int i = 0; i < 1000000; ++i)
        list.append("139" + std::to_string(10000000 + i));
    // Distinct pages, so that every page's numbers are new and get added, as in a real run.
    std::vector<std::vector<std::string>> pages;
    for (unsigned p = 0; p < 256; ++p)
        pages.push_back(resultPage(p + 2));
    size_t next = 0;
    for (auto _ : state) {
        ListSink sink(list);
        kestrune::scanLines(pages[next++ % pages.size()], "13", "15", sink);
    }
    state.counters["listed"] = double(list.size());
}
// A fixed count keeps the list below the size at which its index grows.
BENCHMARK(BM_ScanPageMillionListed)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
