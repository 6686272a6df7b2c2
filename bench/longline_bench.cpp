// Very long lines in the editor area: the single-line posts of the corpus
// (100 KB, 1 MB, 5 MB and 50 MB of Big5 text without a line break), as
// pasted from web pages, minified pages and logs.
//
// - typing one character at the end of the line, from the key press until
//   the widget is idle again (its repaint included), with word wrap off and
//   on (and on the 50 MB line, word wrap off);
// - the caret keys on the line (Home, End, Ctrl+End, Ctrl+Home), from the key
//   press until idle;
// - the open command on the 50 MB line: the time until the text is shown
//   (shown_ms) and until the widget is idle, the whole line laid out (the
//   benchmark's time), with the longest pause of a timer ticking on the main
//   thread meanwhile.
#include "document/filecommands.h"
#include "document/textfile.h"
#include "support/corpus.h"
#include "support/editorfixture.h"
#include "text/editorarea.h"
#include "ui/dialogs.h"
#include "ui/prompter.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char *k100KB = "forum_longline_100KB.big5.txt";
constexpr const char *k1MB = "forum_longline_1MB.big5.txt";
constexpr const char *k5MB = "forum_longline_5MB.big5.txt";
constexpr const char *k50MB = "forum_longline_50MB.big5.txt";

// One editor per file and wrap setting, loaded once, caret at the end.
Editor *loaded(benchmark::State &state, const char *name, bool wrap)
{
    static auto *editors = new std::map<std::string, std::unique_ptr<Editor>>;
    if (!haveCorpus(state, name))
        return nullptr;
    std::unique_ptr<Editor> &e = (*editors)[std::string(name) + (wrap ? "/wrap" : "")];
    if (!e) {
        e = makeEditor(wrap);
        textfile::load(*e->area, corpusPath(name));
        e->area->setSelStart(e->area->length());
        processUntilIdle();
    }
    return e.get();
}

void runTypeAtEnd(benchmark::State &state, const char *name, bool wrap)
{
    if (Editor *e = loaded(state, name, wrap))
        typeAtEnd(state, *e);
}

void BM_LongLine_TypeAtEnd_100KB(benchmark::State &s) { runTypeAtEnd(s, k100KB, false); }
void BM_LongLine_TypeAtEnd_1MB(benchmark::State &s) { runTypeAtEnd(s, k1MB, false); }
void BM_LongLine_TypeAtEnd_5MB(benchmark::State &s) { runTypeAtEnd(s, k5MB, false); }
void BM_LongLine_TypeAtEnd_Wrapped_100KB(benchmark::State &s) { runTypeAtEnd(s, k100KB, true); }
void BM_LongLine_TypeAtEnd_Wrapped_1MB(benchmark::State &s) { runTypeAtEnd(s, k1MB, true); }
void BM_LongLine_TypeAtEnd_Wrapped_5MB(benchmark::State &s) { runTypeAtEnd(s, k5MB, true); }
void BM_LongLine_TypeAtEnd_50MB(benchmark::State &s) { runTypeAtEnd(s, k50MB, false); }
BENCHMARK(BM_LongLine_TypeAtEnd_100KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_TypeAtEnd_1MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_TypeAtEnd_5MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_TypeAtEnd_Wrapped_100KB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_TypeAtEnd_Wrapped_1MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_TypeAtEnd_Wrapped_5MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_TypeAtEnd_50MB)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();

// Home, End, Ctrl+End and Ctrl+Home in turn, each timed from its key press
// until idle; the caret starts at the end of the line.
void runCaretKeys(benchmark::State &state, const char *name)
{
    Editor *e = loaded(state, name, false);
    if (!e)
        return;
    struct Key { int key; Qt::KeyboardModifiers mods; };
    static const Key keys[] = {{Qt::Key_Home, Qt::NoModifier}, {Qt::Key_End, Qt::NoModifier},
                               {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_End, Qt::ControlModifier}};
    e->area->setSelStart(e->area->length());
    processUntilIdle();
    std::size_t i = 0;
    for (auto _ : state) {
        const Key &k = keys[i++ % std::size(keys)];
        pressKey(e->area.get(), k.key, k.mods);
    }
    if (e->area->selStart() != e->area->length() && e->area->selStart() != 0)
        state.SkipWithError("the caret keys did not move the caret to an end of the line");
}

void BM_LongLine_CaretKeys_100KB(benchmark::State &s) { runCaretKeys(s, k100KB); }
void BM_LongLine_CaretKeys_1MB(benchmark::State &s) { runCaretKeys(s, k1MB); }
void BM_LongLine_CaretKeys_5MB(benchmark::State &s) { runCaretKeys(s, k5MB); }
BENCHMARK(BM_LongLine_CaretKeys_100KB)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_CaretKeys_1MB)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LongLine_CaretKeys_5MB)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->UseRealTime();

// Names the file whenever the open command's dialog asks; asks nothing else.
class FileNamingPrompter : public Prompter
{
public:
    explicit FileNamingPrompter(QString path) : m_path(std::move(path)) {}
    bool confirm(const QString &, const QString &) override { return true; }
    void inform(const QString &, const QString &, BoxIcon) override {}
    bool chooseFile(FileDialog &dialog) override
    {
        return dialog.take(m_path);
    }
    bool chooseFont(TFontDialog &) override { return false; }
    bool setUpPrinter(TPrinterSetupDialog &) override { return false; }

private:
    QString m_path;
};

// The open command on the 50 MB line into a fresh editor, until the text is
// shown and the widget idle. A timer ticks every 10 ms on the main thread;
// its longest pause is how long the window stopped answering.
void openFiftyMegabytes(benchmark::State &state, bool wrap)
{
    if (!haveCorpus(state, k50MB))
        return;
    double longestGapMs = 0, shownMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto e = makeEditor(wrap);
        FileDialog openDialog(FileDialog::Mode::Open), saveDialog(FileDialog::Mode::Save);
        std::optional<QString> current;
        FileNamingPrompter prompter(corpusPath(k50MB));
        FileCommands files(*e->area, prompter, openDialog, saveDialog, current, [](const QString &) {});
        QElapsedTimer clock;
        qint64 lastTick = 0, longest = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTick);
            lastTick = now;
        });
        processUntilIdle();
        state.ResumeTiming();
        clock.start();
        ticker.start();
        // Run from the event loop, as a menu command is.
        qint64 shown = 0;
        QTimer::singleShot(0, [&] {
            files.open();
            QCoreApplication::processEvents(); // the text drawn
            shown = clock.nsecsElapsed();
        });
        while (!shown)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        processUntilIdle(); // and the rest of the line laid out in idle time
        state.PauseTiming();
        shownMs = std::max(shownMs, static_cast<double>(shown) / 1e6);
        longest = std::max(longest, clock.nsecsElapsed() - lastTick);
        longestGapMs = std::max(longestGapMs, static_cast<double>(longest) / 1e6);
        if (e->area->length() != QFileInfo(corpusPath(k50MB)).size())
            state.SkipWithError("the file was not opened whole");
        ticker.stop();
        e.reset();
        processUntilIdle();
        state.ResumeTiming();
    }
    state.counters["longest_pause_ms"] = longestGapMs;
    state.counters["shown_ms"] = shownMs;
}
void BM_LongLine_Open_50MB(benchmark::State &state) { openFiftyMegabytes(state, false); }
void BM_LongLine_Open_Wrapped_50MB(benchmark::State &state) { openFiftyMegabytes(state, true); }
BENCHMARK(BM_LongLine_Open_50MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BM_LongLine_Open_Wrapped_50MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1)->UseRealTime();

} // namespace
