// The editor area's undo: one step, the user's most recent change.
//
// A step is a region of the text (byte positions of the widget's UTF-8
// buffer) with what it held before and what it holds now. Consecutive
// changes of one user action (a paste that replaces a selection) join one
// step, and so do the keystrokes of a run of typing or of deleting. Undoing
// swaps the region back, and the reverted change becomes the newest step: a
// second undo puts it back. Changes the program makes (inserted markup,
// appended lines) carry no record; the step moves past them, and is
// forgotten when one lands inside it.
//
// Text that goes and comes back keeps its marks: where the characters that
// stand for a shared pair are (cp950::SharedPair, offsets into the text),
// which the plain UTF-8 text cannot tell.
//
// Knows no widget: EditorArea reports every change, and applies the edit
// that undo() hands back.
#pragma once

#include "text/codepage.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class SingleStepUndo
{
public:
    using Pos = std::int64_t;
    enum class Kind { Typing, Deleting, Other };
    using Marks = std::vector<cp950::SharedPair>;

    // A fresh number for a user action; changes that carry the same number
    // belong to one step.
    unsigned newAction() { return ++m_action; }
    // A caret move or a click: the next keystroke starts a new run.
    void breakRun() { m_runBroken = true; }

    void userInserted(Pos pos, const QByteArray &text, Kind kind, unsigned action);
    // `marks` are those of the removed text, offsets from its start.
    void userRemoved(Pos pos, const QByteArray &text, Kind kind, unsigned action, const Marks &marks = {});
    void programInserted(Pos pos, Pos length);
    void programRemoved(Pos pos, Pos length);

    // A part of the text as it stands when a change is reported (before a
    // removal, after an insertion), with its marks (offsets from `from`).
    struct Piece
    {
        QByteArray text;
        Marks marks;
    };
    using TextOf = std::function<Piece(Pos from, Pos to)>;
    // Where the step reads the text between its region and a change of the
    // same user action that lands apart from it (a drag that moves text):
    // the region then grows over it, so one undo reverts the whole action.
    // Without it such a change starts a step of its own.
    void setTextSource(TextOf source) { m_source = std::move(source); }

    void clear() { m_step.reset(); }
    bool canUndo() const { return m_step.has_value(); }
    // The user action the step belongs to now: a change reported with it
    // joins the step.
    unsigned stepAction() const { return m_step ? m_step->action : 0; }

    // What undoing means for the text: replace `length` bytes at `pos` by
    // `text`, whose characters at `marks` (offsets from pos) get their marks
    // back; the caret goes after it. The step is already flipped: the caller
    // applies the edit without reporting it as a change. `marksOf` tells the
    // marks the bytes about to be replaced hold now (offsets from pos), for
    // the undo of this undo; without it they are taken to have none.
    struct Edit
    {
        Pos pos = 0;
        Pos length = 0;
        QByteArray text;
        Marks marks;
    };
    using MarksOf = std::function<Marks(Pos pos, Pos length)>;
    std::optional<Edit> undo(const MarksOf &marksOf = {});

private:
    void record(bool insert, Pos pos, const QByteArray &text, Kind kind, unsigned action, const Marks &marks);
    void programChange(bool insert, Pos pos, Pos length);
    void widen(bool insert, Pos pos, const QByteArray &text, const Marks &marks);

    struct Step
    {
        Pos pos = 0;
        QByteArray removed;  // what the region held before
        QByteArray inserted; // what it holds now
        // Marks of `removed`. Those of `inserted` stay with the text itself
        // until an undo takes it out.
        Marks removedMarks;
        Kind kind = Kind::Other;
        unsigned action = 0;
    };
    std::optional<Step> m_step;
    TextOf m_source;
    unsigned m_action = 0;
    bool m_runBroken = true;
};
