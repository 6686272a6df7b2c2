// The editor area with the big posts of the corpus, on the real widget:
// opening and saving a file, the caret display with the caret at the end of
// the text, and a keystroke at the end measured from the key press until the
// widget is idle again (the repaint included).
//
// Each benchmark reports the process's resident memory (VmRSS) as a counter.
// The load benchmarks read each file into a fresh editor; the others share
// one editor per file, loaded once. Run a load benchmark alone for a figure
// that holds only that document: --benchmark_filter=BM_Editor_Load_20MB.
#include "document/caretdisplay.h"
#include "document/textfile.h"
#include "support/corpus.h"
#include "support/editorfixture.h"
#include "text/documentformat.h"
#include "text/editorarea.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr const char *k20MB = "forum_20MB.big5.txt";
constexpr const char *k100MB = "forum_100MB.big5.txt";
constexpr const char *k100MBUtf8 = "forum_100MB.utf8.txt";
constexpr const char *kLongLine = "forum_longline_5MB.big5.txt";

double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return -1;
}

// textfile::load into an empty editor, then the event loop until the widget
// has shown the text and is idle.
void runLoad(benchmark::State &state, const char *name)
{
    if (!haveCorpus(state, name))
        return;
    const auto e = makeEditor();
    const QString path = corpusPath(name);
    for (auto _ : state) {
        state.PauseTiming();
        e->area->clearText();
        processUntilIdle();
        state.ResumeTiming();
        textfile::load(*e->area, path);
        processUntilIdle();
    }
    state.counters["RSS_MB"] = residentMB();
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void BM_Editor_Load_20MB(benchmark::State &state) { runLoad(state, k20MB); }
BENCHMARK(BM_Editor_Load_20MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

void BM_Editor_Load_100MB(benchmark::State &state) { runLoad(state, k100MB); }
BENCHMARK(BM_Editor_Load_100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

// The same post as a UTF-8 file: opened as a UTF-8 document.
void BM_Editor_Load_100MB_Utf8(benchmark::State &state) { runLoad(state, k100MBUtf8); }
BENCHMARK(BM_Editor_Load_100MB_Utf8)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

// Telling a file's form from its bytes, on the file in memory: a Big5 file is
// told at its first Chinese character, a UTF-8 one is read to its end.
void runDetect(benchmark::State &state, const char *name)
{
    if (!haveCorpus(state, name))
        return;
    QFile file(corpusPath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the corpus file");
        return;
    }
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        const DocumentFormat f = docformat::detect(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        benchmark::DoNotOptimize(f);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_Detect_100MB(benchmark::State &state) { runDetect(state, k100MB); }
BENCHMARK(BM_Detect_100MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

void BM_Detect_100MB_Utf8(benchmark::State &state) { runDetect(state, k100MBUtf8); }
BENCHMARK(BM_Detect_100MB_Utf8)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// The editors that the benchmarks below share: each file loaded once, with
// the caret at its end.
Editor *loaded(benchmark::State &state, const char *name)
{
    // Never destroyed: no widget may outlive the QApplication of main().
    static auto *editors = new std::map<std::string, std::unique_ptr<Editor>>;
    if (!haveCorpus(state, name))
        return nullptr;
    std::unique_ptr<Editor> &e = (*editors)[name];
    if (!e) {
        e = makeEditor();
        textfile::load(*e->area, corpusPath(name));
        e->area->setSelStart(e->area->length());
        processUntilIdle();
    }
    return e.get();
}

// textfile::save into a new file of a temporary folder (written, flushed to the
// disk and renamed into place, the folder synced).
void runSave(benchmark::State &state, const char *name)
{
    Editor *e = loaded(state, name);
    if (!e)
        return;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saved.txt"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        textfile::save(*e->area, target);
    }
    if (QFileInfo(target).size() != e->area->length())
        state.SkipWithError("the saved file differs in size from the text");
    state.counters["RSS_MB"] = residentMB();
    state.SetBytesProcessed(state.iterations() * QFileInfo(target).size());
}

void BM_Editor_Save_20MB(benchmark::State &state) { runSave(state, k20MB); }
BENCHMARK(BM_Editor_Save_20MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

void BM_Editor_Save_100MB(benchmark::State &state) { runSave(state, k100MB); }
BENCHMARK(BM_Editor_Save_100MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

// The status bar's caret display with the caret at the very end.
void runCaretDisplay(benchmark::State &state, const char *name)
{
    Editor *e = loaded(state, name);
    if (!e)
        return;
    e->area->setSelStart(e->area->length());
    processUntilIdle();
    QString shown;
    for (auto _ : state) {
        shown = caretPositionText(*e->area);
        benchmark::DoNotOptimize(shown.constData());
    }
    state.SetLabel(shown.trimmed().toStdString());
    state.counters["RSS_MB"] = residentMB();
}

void BM_Editor_CaretDisplayAtEnd_20MB(benchmark::State &state) { runCaretDisplay(state, k20MB); }
BENCHMARK(BM_Editor_CaretDisplayAtEnd_20MB)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_Editor_CaretDisplayAtEnd_LongLine5MB(benchmark::State &state) { runCaretDisplay(state, kLongLine); }
BENCHMARK(BM_Editor_CaretDisplayAtEnd_LongLine5MB)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// One character typed at the end, until idle with its repaint.
void runTypeAtEnd(benchmark::State &state, const char *name)
{
    Editor *e = loaded(state, name);
    if (!e)
        return;
    typeAtEnd(state, *e);
    state.counters["RSS_MB"] = residentMB();
}

void BM_Editor_TypeAtEnd_20MB(benchmark::State &state) { runTypeAtEnd(state, k20MB); }
BENCHMARK(BM_Editor_TypeAtEnd_20MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

void BM_Editor_TypeAtEnd_LongLine5MB(benchmark::State &state) { runTypeAtEnd(state, kLongLine); }
BENCHMARK(BM_Editor_TypeAtEnd_LongLine5MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

} // namespace
