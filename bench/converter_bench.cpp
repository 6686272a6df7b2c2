// MarkupToHtml on forum posts and on texts built to trip the trail-byte test,
// and the preview page built around it.
#include "markup/converter.h"
#include "preview/htmlpage.h"
#include "support/corpus.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void convertCorpus(benchmark::State &state, const char *name)
{
    const QByteArray text = readCorpus(name);
    if (text.isEmpty()) {
        state.SkipWithError(kCorpusMissing);
        return;
    }
    for (auto _ : state) {
        QByteArray html = MarkupToHtml(text);
        benchmark::DoNotOptimize(html.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_MarkupToHtml_Forum1MB(benchmark::State &state)
{
    convertCorpus(state, "forum_1MB.big5.txt");
}
BENCHMARK(BM_MarkupToHtml_Forum1MB)->Unit(benchmark::kMillisecond);

void BM_MarkupToHtml_Forum20MB(benchmark::State &state)
{
    convertCorpus(state, "forum_20MB.big5.txt");
}
BENCHMARK(BM_MarkupToHtml_Forum20MB)->Unit(benchmark::kMillisecond);

void BM_MarkupToHtml_LongLine5MB(benchmark::State &state)
{
    convertCorpus(state, "forum_longline_5MB.big5.txt");
}
BENCHMARK(BM_MarkupToHtml_LongLine5MB)->Unit(benchmark::kMillisecond);

// About 10 MB of random pieces, fixed seed.
QByteArray randomText(std::initializer_list<const char *> pieces)
{
    const std::vector<const char *> list(pieces);
    std::mt19937 rng(950);
    std::uniform_int_distribution<std::size_t> pick(0, list.size() - 1);
    QByteArray text;
    text.reserve(10 * 1024 * 1024 + 16);
    while (text.size() < 10 * 1024 * 1024)
        text.append(list[pick(rng)]);
    return text;
}

void runConversion(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        QByteArray html = MarkupToHtml(text);
        benchmark::DoNotOptimize(html.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Only double-byte characters (久 A4 5B, 也 A4 5D, 功 A5 5C, 中 A4 A4) and
// ASCII brackets.
void BM_MarkupToHtml_DoubleByteAndBrackets10MB(benchmark::State &state)
{
    static const QByteArray text =
        randomText({"\xA4\x5B", "\xA4\x5D", "\xA5\x5C", "\xA4\xA4", "\xA4\xA4\xA4\xA4", "[", "]"});
    runConversion(state, text);
}
BENCHMARK(BM_MarkupToHtml_DoubleByteAndBrackets10MB)->Unit(benchmark::kMillisecond);

// The same without 功: every byte is a lead byte or a bracket, so the text
// cannot be cut into pieces and every step runs over all 10 MB at once.
void BM_MarkupToHtml_DoubleByteAndBracketsUncut10MB(benchmark::State &state)
{
    static const QByteArray text = randomText({"\xA4\x5B", "\xA4\x5D", "\xA4\xA4", "\xA4\xA4\xA4\xA4", "[", "]"});
    runConversion(state, text);
}
BENCHMARK(BM_MarkupToHtml_DoubleByteAndBracketsUncut10MB)->Unit(benchmark::kMillisecond);

// Patterns that start on a second byte (久b], 加/, 也 ) everywhere, long runs
// of lead-range bytes, and real tags between them: every step has many
// matches to test, half of them rejected.
void BM_MarkupToHtml_TrailByteTraps10MB(benchmark::State &state)
{
    static const QByteArray text = randomText({"\xA4\x5B" "b]", "\xA5\x5B/", "\xA4\x5D ", "\xA4\xA4\xA4\xA4\xA4\xA4",
                                               "\xA4\xA4", "[b]", "[/", "] ", " [", "\"]", "[quote]", "[font="});
    runConversion(state, text);
}
BENCHMARK(BM_MarkupToHtml_TrailByteTraps10MB)->Unit(benchmark::kMillisecond);

void BM_PreviewDocument_Forum1MB(benchmark::State &state)
{
    const QByteArray text = readCorpus("forum_1MB.big5.txt");
    if (text.isEmpty()) {
        state.SkipWithError(kCorpusMissing);
        return;
    }
    for (auto _ : state) {
        QByteArray page = previewDocument(text);
        benchmark::DoNotOptimize(page.constData());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PreviewDocument_Forum1MB)->Unit(benchmark::kMillisecond);

} // namespace
