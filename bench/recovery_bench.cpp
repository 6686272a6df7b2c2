// Snapshots of unsaved text with the 20 MB post in a real editor area:
// what the user-interface thread pays to take one, what a whole-text read
// there would cost instead, and a keystroke at the end of the text while the
// writer thread converts and writes a snapshot (the key press until the
// widget is idle again, the repaint included), and keys typed at 5 a second
// while the keeper's own timers take snapshots.
#include "document/recovery.h"
#include "document/textfile.h"
#include "support/corpus.h"
#include "support/editorfixture.h"
#include "text/editorarea.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr const char *k20MB = "forum_20MB.big5.txt";

struct Setup
{
    QTemporaryDir state;
    std::unique_ptr<EditorArea> area;
    std::optional<QString> file;
    std::unique_ptr<RecoveryKeeper> keeper;
};

// One shown editor holding the post, caret at its end, with a keeper whose
// timers never fire by themselves (the benchmarks post the snapshots).
Setup *loaded(benchmark::State &state)
{
    static Setup *s = nullptr; // never destroyed: no widget may outlive the QApplication
    if (!QFile::exists(corpusPath(k20MB))) {
        state.SkipWithError("Big5 corpus missing: build it with make_corpus.sh, or set PLUMORA_CORPUS");
        return nullptr;
    }
    if (!s) {
        s = new Setup;
        s->area = std::make_unique<EditorArea>();
        s->area->resize(780, 520);
        s->area->show();
        s->area->activateWindow();
        s->area->setFocus();
        textfile::load(*s->area, corpusPath(k20MB));
        s->area->setModified(true);
        s->area->setSelStart(s->area->length());
        s->keeper = std::make_unique<RecoveryKeeper>(*s->area, s->file, s->state.filePath(QStringLiteral("plumora")),
                                                     RecoveryKeeper::Timing{1 << 30, 1 << 30});
        processUntilIdle();
    }
    return s;
}

// The whole copy of the buffer in one go (the keeper spreads it over slices).
void BM_Recovery_TakeSnapshot_20MB(benchmark::State &state)
{
    Setup *s = loaded(state);
    if (!s)
        return;
    for (auto _ : state) {
        SnapshotWriter::Request r = s->keeper->snapshotRequest();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Recovery_TakeSnapshot_20MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// What a key can wait for at most while a snapshot is taken: the copy goes
// one slice between two events.
void BM_Recovery_CopyOneSlice_20MB(benchmark::State &state)
{
    Setup *s = loaded(state);
    if (!s)
        return;
    for (auto _ : state) {
        s->keeper->startSnapshot(); // copies the first slice, then returns to the event loop
        state.PauseTiming();
        processUntilIdle();
        s->keeper->writer().flush();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Recovery_CopyOneSlice_20MB)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->UseRealTime();

// For comparison: the saved bytes made on the user-interface thread.
void BM_Recovery_WholeTextOnTheUiThread_20MB(benchmark::State &state)
{
    Setup *s = loaded(state);
    if (!s)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(s->area->text());
}
BENCHMARK(BM_Recovery_WholeTextOnTheUiThread_20MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// The writer thread's part: conversion, write, fsync, rename.
void BM_Recovery_WriteSnapshot_20MB(benchmark::State &state)
{
    Setup *s = loaded(state);
    if (!s)
        return;
    for (auto _ : state) {
        state.PauseTiming();
        SnapshotWriter::Request r = s->keeper->snapshotRequest();
        state.ResumeTiming();
        s->keeper->writer().post(std::move(r));
        s->keeper->writer().flush();
    }
}
BENCHMARK(BM_Recovery_WriteSnapshot_20MB)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->UseRealTime();

// A key typed at the end while a snapshot is being written: before each
// keystroke a new snapshot is started whenever the writer has finished the
// last one, so that the writer thread is busy through the whole run.
void BM_Recovery_TypeAtEndWhileWriting_20MB(benchmark::State &state)
{
    Setup *s = loaded(state);
    if (!s)
        return;
    EditorArea &area = *s->area;
    SnapshotWriter &writer = s->keeper->writer();
    area.setSelStart(area.length());
    processUntilIdle();
    const EditorArea::Pos before = area.length();
    std::uint64_t posted = writer.completed();
    long started = 0, overlapped = 0;
    bool typed = true;
    for (auto _ : state) {
        state.PauseTiming();
        if (writer.completed() >= posted) {
            writer.post(s->keeper->snapshotRequest());
            posted = writer.completed() + 1;
            ++started;
        }
        state.ResumeTiming();
        pressKey(&area, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        state.PauseTiming();
        overlapped += writer.completed() < posted ? 1 : 0; // the write was still going on
        typed = typed && area.length() == before + 1;
        area.select(before, 1);
        area.deleteSelection();
        processUntilIdle();
        state.ResumeTiming();
    }
    writer.flush();
    if (!typed)
        state.SkipWithError("the keys did not reach the text");
    state.counters["snapshots"] = static_cast<double>(started);
    state.counters["keys_during_write"] =
        static_cast<double>(overlapped) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Recovery_TypeAtEndWhileWriting_20MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// Typing at 5 keys a second at the end of the post for 12 s while the
// keeper's timers take snapshots by themselves: with the former timing (a
// snapshot only after half a minute of typing, so none in the run) and with
// the keeper's timing (one every few seconds). Each iteration is one key,
// from the press until the widget is idle again; the slices of the copy run
// between the keys, as they do for a user, and a key that comes while a
// copy is under way waits for at most one of them.
void BM_Recovery_TypeWithTimedSnapshots_20MB(benchmark::State &state)
{
    Setup *s = loaded(state);
    if (!s)
        return;
    EditorArea &area = *s->area;
    const RecoveryKeeper::Timing timing =
        state.range(0) == 0 ? RecoveryKeeper::Timing{2000, 30000} : RecoveryKeeper::Timing{};
    RecoveryKeeper keeper(area, s->file, s->state.filePath(QStringLiteral("timed")), timing);
    area.setSelStart(area.length());
    processUntilIdle();
    const EditorArea::Pos before = area.length();
    QElapsedTimer clock;
    clock.start();
    qint64 nextKey = 0;
    std::vector<double> keys; // each key's time, ms
    for (auto _ : state) {
        state.PauseTiming();
        while (clock.elapsed() < nextKey) {
            QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            QThread::msleep(1);
        }
        nextKey += 200;
        QElapsedTimer key;
        key.start();
        state.ResumeTiming();
        pressKey(&area, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        state.PauseTiming();
        keys.push_back(static_cast<double>(key.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    keeper.writer().flush();
    const std::uint64_t snapshots = keeper.writer().completed();
    keeper.finish();
    const bool typed = area.length() == before + static_cast<EditorArea::Pos>(state.iterations());
    area.select(before, area.length() - before);
    area.deleteSelection();
    area.setModified(true);
    processUntilIdle();
    if (!typed)
        state.SkipWithError("the keys did not reach the text");
    state.counters["snapshots"] = static_cast<double>(snapshots);
    std::sort(keys.begin(), keys.end());
    if (!keys.empty()) {
        state.counters["median_key_ms"] = keys[keys.size() / 2];
        state.counters["p95_key_ms"] = keys[keys.size() * 95 / 100];
        state.counters["worst_key_ms"] = keys.back();
    }
}
BENCHMARK(BM_Recovery_TypeWithTimedSnapshots_20MB)
    ->ArgName("keeper_timing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
