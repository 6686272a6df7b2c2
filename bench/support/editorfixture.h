// What the editor benchmarks share: a shown editor area of the main window's
// size and editor font, a count of its repaints, running the event loop
// until the widget is idle, and keys pressed into it.
#pragma once

#include "support/corpus.h"
#include "text/editorarea.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <memory>

// Runs the event loop until a pass finds nothing to do: posted events
// (repaints, deferred work) and due timers are all handled.
inline void processUntilIdle()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) {
    }
}

// Counts the paint events of the editor's viewport, to show that a measured
// keystroke did repaint the widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Editor
{
    std::unique_ptr<EditorArea> area;
    PaintCounter counter;
};

// A shown, focused editor area of the main window's size, in the main
// window's editor font (16 px Ming; ui/fonts.h picks this family here).
inline std::unique_ptr<Editor> makeEditor(bool wordWrap = false)
{
    auto e = std::make_unique<Editor>();
    e->area = std::make_unique<EditorArea>();
    QFont ming(QStringLiteral("AR PL UMing TW"));
    ming.setPixelSize(16);
    e->area->setEditorFont(ming);
    e->area->setWordWrap(wordWrap);
    e->area->resize(780, 520);
    e->area->show();
    e->area->activateWindow();
    e->area->setFocus();
    e->area->viewport()->installEventFilter(&e->counter);
    processUntilIdle();
    return e;
}

// False, with the benchmark marked skipped, when the corpus lacks the file.
inline bool haveCorpus(benchmark::State &state, const char *name)
{
    if (QFile::exists(corpusPath(name)))
        return true;
    state.SkipWithError(kCorpusMissing);
    return false;
}

// A key press and its release posted to the widget, then the event loop
// until idle (the repaint included).
inline void pressKey(QWidget *w, int key, Qt::KeyboardModifiers mods, const QString &text = {})
{
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
    processUntilIdle();
}

// Each iteration types one character at the end of the editor's text. Every
// keystroke meets the same text: the character goes again between them
// (else thousands of them would make the last line a long one). Counts the
// repaints per key in the counter "paints_per_key".
inline void typeAtEnd(benchmark::State &state, Editor &e)
{
    e.area->setSelStart(e.area->length());
    processUntilIdle();
    const EditorArea::Pos before = e.area->length();
    e.counter.paints = 0;
    long paints = 0;
    bool typed = true;
    for (auto _ : state) {
        pressKey(e.area.get(), Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        state.PauseTiming();
        paints += e.counter.paints;
        typed = typed && e.area->length() == before + 1;
        e.area->select(before, 1);
        e.area->deleteSelection();
        processUntilIdle();
        e.counter.paints = 0;
        state.ResumeTiming();
    }
    if (!typed || e.area->length() != before)
        state.SkipWithError("the keys did not reach the text");
    state.counters["paints_per_key"] = static_cast<double>(paints) / static_cast<double>(state.iterations());
}
