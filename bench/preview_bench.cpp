// Typing while the preview's web engine starts ahead of the first preview
// (PreviewWarmUp with the preview window's control, as the program has it):
// how long each key waits. Needs the engine, so an X display:
//
//   QT_QPA_PLATFORM=xcb xvfb-run -a plumora_bench --benchmark_filter=BM_Preview
//
// The engine starts once a process, so each run measures once.
#include "preview/previewwarmup.h"
#include "preview/tform3.h"
#include "preview/webbrowser.h"
#include "support/editorfixture.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// A writer's keys: 60 to 250 ms apart, and after every 6 to 15 keys a pause
// of 300 ms to 1.5 s (seeded: every run types the same).
std::vector<qint64> writerKeyTimes(qint64 untilMs)
{
    std::mt19937 random(950);
    std::uniform_int_distribution<int> gap(60, 250), burst(6, 15), pause(300, 1500);
    std::vector<qint64> due;
    qint64 at = 0;
    while (at < untilMs) {
        for (int n = burst(random); n > 0 && at < untilMs; --n) {
            due.push_back(at);
            at += gap(random);
        }
        at += pause(random);
    }
    return due;
}

void BM_Preview_TypingWhileTheEngineStarts(benchmark::State &state)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        state.SkipWithError("the web engine needs a display: QT_QPA_PLATFORM=xcb under Xvfb");
        return;
    }
    auto e = makeEditor();
    TForm3 form;
    QElapsedTimer clock;
    qint64 longestPiece = 0, readyAt = -1;
    std::vector<qint64> pieces;
    PreviewWarmUp warm(*e->area, [&] {
        QElapsedTimer piece;
        piece.start();
        const bool ready = form.WB->prepareStep();
        longestPiece = std::max(longestPiece, piece.elapsed());
        if (piece.elapsed() > 1)
            pieces.push_back(piece.elapsed()); // leaves out the polls of the library thread
        if (ready)
            readyAt = clock.elapsed();
        return ready;
    });
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const std::vector<qint64> due = writerKeyTimes(8000);
    std::vector<double> waits;
    for (auto _ : state) {
        clock.start();
        for (const qint64 at : due) {
            while (clock.elapsed() < at)
                dispatcher->processEvents(QEventLoop::AllEvents); // the warm-up's pieces run here
            const qint64 dueNs = at * 1000000;
            QCoreApplication::postEvent(e->area.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
            QCoreApplication::postEvent(e->area.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
            // The key and the repaint it asks for, nothing else.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            waits.push_back(static_cast<double>(clock.nsecsElapsed() - dueNs) / 1e6);
        }
        // Whatever of the start is left, with nobody typing.
        while (!warm.finished() && clock.elapsed() < 60000)
            dispatcher->processEvents(QEventLoop::AllEvents);
    }
    if (e->area->length() != static_cast<EditorArea::Pos>(due.size()))
        state.SkipWithError("the keys did not reach the text");
    std::sort(waits.begin(), waits.end());
    state.counters["keys"] = static_cast<double>(waits.size());
    state.counters["key_median_ms"] = waits[waits.size() / 2];
    state.counters["key_worst_ms"] = waits.back();
    state.counters["keys_over_16ms"] = static_cast<double>(std::count_if(waits.begin(), waits.end(), [](double w) { return w > 16; }));
    state.counters["longest_piece_ms"] = static_cast<double>(longestPiece);
    state.counters["ready_after_ms"] = static_cast<double>(readyAt);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        state.counters["piece" + std::to_string(i + 1) + "_ms"] = static_cast<double>(pieces[i]);
}
BENCHMARK(BM_Preview_TypingWhileTheEngineStarts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
