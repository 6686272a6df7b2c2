// The print command's page-break rule over a long text.
#include "document/pagination.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kLines = 400000;

void BM_PageLayout_400kLines(benchmark::State &state)
{
    for (auto _ : state) {
        PageLayout layout(100, 6600);
        long long ySum = 0;
        for (int i = 0; i < kLines; ++i) {
            ySum += layout.nextY();
            benchmark::DoNotOptimize(layout.advance());
        }
        benchmark::DoNotOptimize(ySum);
        benchmark::DoNotOptimize(layout.pageCount());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_PageLayout_400kLines)->Unit(benchmark::kMicrosecond);

void BM_PrintedPageCount_400kLines(benchmark::State &state)
{
    int pageHeight = 6600;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pageHeight);
        benchmark::DoNotOptimize(printedPageCount(kLines, 100, pageHeight));
    }
}
BENCHMARK(BM_PrintedPageCount_400kLines);

} // namespace
