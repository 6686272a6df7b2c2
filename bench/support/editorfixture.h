// What the editor benchmarks share: a shown editor area of the main window's
// size and editor font, a count of its repaints, and running the event loop
// until the widget is idle.
#pragma once

#include "support/corpus.h"
#include "text/editorarea.h"

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QFile>
#include <QFont>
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
