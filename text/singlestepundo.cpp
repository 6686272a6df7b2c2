#include "text/singlestepundo.h"

#include <algorithm>

namespace {

// Adds text and its marks at the end of a step's text and marks.
void append(QByteArray &to, SingleStepUndo::Marks &toMarks, const QByteArray &text, const SingleStepUndo::Marks &marks)
{
    for (const cp950::SharedPair &m : marks)
        toMarks.push_back({m.utf8Offset + static_cast<std::size_t>(to.size()), m.code});
    to += text;
}

} // namespace

void SingleStepUndo::userInserted(Pos pos, const QByteArray &text, Kind kind, unsigned action)
{
    record(true, pos, text, kind, action, {});
}

void SingleStepUndo::userRemoved(Pos pos, const QByteArray &text, Kind kind, unsigned action, const Marks &marks)
{
    record(false, pos, text, kind, action, marks);
}

void SingleStepUndo::programInserted(Pos pos, Pos length) { programChange(true, pos, length); }

void SingleStepUndo::programRemoved(Pos pos, Pos length) { programChange(false, pos, length); }

void SingleStepUndo::record(bool insert, Pos pos, const QByteArray &text, Kind kind, unsigned action,
                            const Marks &marks)
{
    if (m_step) {
        Step &s = *m_step;
        const bool sameAction = s.action == action;
        const bool continuesRun = !m_runBroken && kind == s.kind && (kind == Kind::Typing || kind == Kind::Deleting);
        if (sameAction || continuesRun) {
            const Pos r0 = s.pos;
            const Pos r1 = s.pos + s.inserted.size();
            if (insert && pos >= r0 && pos <= r1) {
                s.inserted.insert(pos - r0, text);
                s.action = action;
                return;
            }
            const Pos d0 = pos, d1 = pos + text.size();
            if (!insert && d1 >= r0 && d0 <= r1) {
                // Text deleted before or after the region was original text:
                // it joins what the step will put back; text inside leaves
                // the region.
                const Pos lo = std::max(d0, r0), hi = std::min(d1, r1);
                // The marks follow their text: those of the part before
                // the region first, those of the part after it last.
                const Pos head = d0 < r0 ? r0 - d0 : 0;
                const Pos tailFrom = r1 - d0; // where the part after the region begins in `text`
                const Pos tailAt = head + s.removed.size();
                Marks merged;
                merged.reserve(marks.size() + s.removedMarks.size());
                for (const cp950::SharedPair &m : marks)
                    if (static_cast<Pos>(m.utf8Offset) < head)
                        merged.push_back(m);
                for (const cp950::SharedPair &m : s.removedMarks)
                    merged.push_back({m.utf8Offset + static_cast<std::size_t>(head), m.code});
                if (d1 > r1)
                    for (const cp950::SharedPair &m : marks)
                        if (static_cast<Pos>(m.utf8Offset) >= tailFrom)
                            merged.push_back({static_cast<std::size_t>(tailAt + static_cast<Pos>(m.utf8Offset) - tailFrom), m.code});
                s.removedMarks = std::move(merged);
                if (d0 < r0)
                    s.removed.prepend(text.left(r0 - d0));
                if (d1 > r1)
                    s.removed.append(text.right(d1 - r1));
                s.inserted.remove(lo - r0, hi - lo);
                s.pos = std::min(d0, r0);
                s.action = action;
                return;
            }
            if (sameAction && m_source) {
                widen(insert, pos, text, marks);
                s.action = action;
                return;
            }
        }
    }
    m_step = Step{pos, insert ? QByteArray() : text, insert ? text : QByteArray(), insert ? Marks() : marks, kind, action};
    m_runBroken = false;
}

void SingleStepUndo::widen(bool insert, Pos pos, const QByteArray &text, const Marks &marks)
{
    // The text between the region and the change is the same before and
    // after the action: it joins both sides of the step.
    Step &s = *m_step;
    const Pos r0 = s.pos, r1 = s.pos + s.inserted.size();
    const Pos length = text.size();
    if (pos > r1) {
        const Piece gap = m_source(r1, pos);
        append(s.removed, s.removedMarks, gap.text, gap.marks);
        s.inserted += gap.text;
        if (insert)
            s.inserted += text;
        else
            append(s.removed, s.removedMarks, text, marks);
        return;
    }
    // Before the region, which an insertion has already moved on.
    const Piece gap = m_source(pos + length, insert ? r0 + length : r0);
    QByteArray removed;
    Marks removedMarks;
    if (!insert)
        append(removed, removedMarks, text, marks);
    append(removed, removedMarks, gap.text, gap.marks);
    append(removed, removedMarks, s.removed, s.removedMarks);
    s.removed = std::move(removed);
    s.removedMarks = std::move(removedMarks);
    s.inserted.prepend(gap.text);
    if (insert)
        s.inserted.prepend(text);
    s.pos = pos;
}

void SingleStepUndo::programChange(bool insert, Pos pos, Pos len)
{
    m_runBroken = true;
    if (!m_step)
        return;
    Step &s = *m_step;
    const Pos r0 = s.pos;
    const Pos r1 = r0 + s.inserted.size();
    // The step survives a change that lies wholly before or after it.
    if (insert) {
        if (pos < r0 || (pos == r0 && r1 > r0))
            s.pos += len;
        else if (pos < r1)
            m_step.reset();
    } else {
        if (pos + len <= r0)
            s.pos -= len;
        else if (pos < r1 || (r0 == r1 && pos < r0))
            m_step.reset();
    }
}

std::optional<SingleStepUndo::Edit> SingleStepUndo::undo(const MarksOf &marksOf)
{
    if (!m_step)
        return std::nullopt;
    Step &s = *m_step;
    Edit edit{s.pos, s.inserted.size(), s.removed, std::move(s.removedMarks)};
    // The undo is now the newest change: undoing again reverts it, and puts
    // back the marks of the text the undo takes out.
    s.removedMarks = marksOf ? marksOf(s.pos, s.inserted.size()) : Marks();
    std::swap(s.removed, s.inserted);
    s.kind = Kind::Other;
    s.action = newAction();
    m_runBroken = true;
    return edit;
}
