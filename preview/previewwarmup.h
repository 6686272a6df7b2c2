// Starts the web engine ahead of the first preview, once the writer is at
// work: the first preview then shows its page without the engine's own start.
//
// Nothing happens until the text is first edited (a file being loaded is no
// edit), so a program that only starts, or only opens a file, costs no
// memory for the engine. After that the engine starts a piece at a time, each
// piece in a pause of the writer's: a piece waits until no key has come for
// a moment, and a key that comes meanwhile makes the next piece wait again.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class EditorArea;

class PreviewWarmUp : public QObject
{
public:
    // How long the writer must have paused before a piece runs, and the gap
    // between two pieces while the pause lasts.
    struct Timing
    {
        int pauseMs = 400;
        int gapMs = 30;
    };

    // `step` does one piece and returns whether the engine is ready (see
    // WebBrowser::prepareStep); an exception from it ends the warm-up
    // quietly (the preview reports the fault itself when it is asked for).
    PreviewWarmUp(EditorArea &editor, std::function<bool()> step, QObject *parent = nullptr);
    PreviewWarmUp(EditorArea &editor, std::function<bool()> step, Timing timing, QObject *parent = nullptr);

    // Whether the first edit has come, and whether the engine is ready or
    // given up on.
    bool started() const { return m_started; }
    bool finished() const { return m_finished; }

private:
    void writerActive();
    void runStep();

    EditorArea &m_editor;
    std::function<bool()> m_step;
    Timing m_timing;
    QTimer m_timer;
    bool m_started = false;
    bool m_finished = false;
};
