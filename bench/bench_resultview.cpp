// Appending a million numbers to the result list as a run does: each one appended to the model
// and scrolled to in the list view. Reports the time and the heap bytes per item.
#include "search/resultlistmodel.h"
#include "search/resultlistview.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks and those mapped on their own
}

void BM_AppendMillionWithScroll(benchmark::State& state)
{
    const int count = int(state.range(0));
    size_t bytesPerItem = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* model = new kestrune::ResultListModel;
        auto* view = new kestrune::ResultListView;
        view->setModel(model);
        view->resize(161, 342);
        view->show();
        QApplication::processEvents();
        const size_t before = heapInUse();
        state.ResumeTiming();

        for (int i = 0; i < count; ++i) {
            const std::string number = "13" + std::to_string(100000000 + i);
            model->append(number);
            view->scrollTo(model->index(i));
            if (i % 1000 == 999) // now and then the event loop paints, as between pages
                QApplication::processEvents();
        }
        QApplication::processEvents();

        state.PauseTiming();
        bytesPerItem = (heapInUse() - before) / size_t(count);
        delete view;
        delete model;
        state.ResumeTiming();
    }
    state.counters["bytes_per_item"] = double(bytesPerItem);
}
BENCHMARK(BM_AppendMillionWithScroll)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
