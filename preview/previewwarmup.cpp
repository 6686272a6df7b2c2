/*
 * Runs the step callback from one single-shot timer, which editor signals and unfinished steps
 * both rearm. The first edit outside loading opens the gate in writerActive; a finished step
 * closes it and drops the editor connections.
 */
#include "preview/previewwarmup.h"

#include "text/editorarea.h"

#include <exception>
#include <utility>

PreviewWarmUp::PreviewWarmUp(EditorArea &editor, std::function<bool()> step, QObject *parent)
    : PreviewWarmUp(editor, std::move(step), Timing(), parent)
{
}

PreviewWarmUp::PreviewWarmUp(EditorArea &editor, std::function<bool()> step, Timing timing, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
    , m_step(std::move(step))
    , m_timing(timing)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &PreviewWarmUp::runStep);
    connect(&m_editor, &EditorArea::textChanging, this, [this] {
        if (!m_editor.isLoading())
            m_started = true;
        writerActive();
    });
    // Keys that change nothing (moving the caret, selecting) are the writer
    // at work as well.
    connect(&m_editor, &EditorArea::keyUp, this, &PreviewWarmUp::writerActive);
}

void PreviewWarmUp::writerActive()
{
    // Starting a running timer restarts it: with a 400 ms pause, a key at 300 ms moves the step to
    // 700 ms.
    if (m_started && !m_finished)
        m_timer.start(m_timing.pauseMs);
}

void PreviewWarmUp::runStep()
{
    if (m_finished)
        return;
    try {
        m_finished = m_step();
    } catch (const std::exception &) {
        // Counts as finished, so a failing step is not retried.
        m_finished = true;
    }
    if (m_finished)
        disconnect(&m_editor, nullptr, this, nullptr);
    else
        m_timer.start(m_timing.gapMs);
}
