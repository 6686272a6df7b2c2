// The decoder alone on the 100 MB Big5 post, in the 2 MB parts the loader
// gives it (see EditorArea::loadText), one thread: what each decoding
// thread of a load does.
#include "support/corpus.h"
#include "text/codepage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

void BM_Decode_100MB(benchmark::State &state)
{
    const QByteArray file = readCorpus("forum_100MB.big5.txt"); // not kept: the load benchmarks count the memory
    if (file.isEmpty()) {
        state.SkipWithError(kCorpusMissing);
        return;
    }
    constexpr std::size_t kPart = 2u << 20;
    const std::string_view all(file.constData(), static_cast<std::size_t>(file.size()));
    QByteArray utf8;
    std::vector<cp950::SharedPair> shared;
    std::vector<std::int64_t> lines;
    for (auto _ : state) {
        for (std::size_t at = 0; at < all.size();) {
            std::size_t end = std::min(all.size(), at + kPart);
            if (end < all.size()) // the loader's parts end after a line end
                end = static_cast<std::size_t>(static_cast<const char *>(memrchr(all.data() + at, '\n', end - at)) - all.data()) + 1;
            shared.clear();
            lines.clear();
            cp950::toUtf8Lines(all.substr(at, end - at), utf8, shared, lines);
            benchmark::DoNotOptimize(utf8.constData());
            at = end;
        }
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_Decode_100MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

} // namespace
