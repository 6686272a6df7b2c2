/*
 * Replays short scripts of edits on a byte string and checks what an undo that remembers a single
 * step gives back, text and marks alike. A table row holds the starting text, the edits and the
 * expected outcomes. The test body turns the edits into calls on a Document, which changes its own
 * text first and then reports the change to its SingleStepUndo. Undo is then pressed three times,
 * since an undo is itself a change that the next press takes back.
 */
#include "text/singlestepundo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Marked characters of a text: offset -> the pair it stands for.
using MarkMap = std::map<qint64, std::uint16_t>;

// A plain byte string edited the way the editor area edits its buffer, with
// every change reported to the undo step as the editor area reports it. Its
// marks behave as the widget's indicators: they move with the text, new
// text has none until it is marked.
struct Document
{
    QByteArray text;
    MarkMap marks;
    SingleStepUndo undo;

    // The callback reads the text through this object's address, so a Document has to stay where
    // it was built: a copy would go on answering from the first one. Mark offsets in the piece
    // count from `from`, not from the start of the text.
    Document()
    {
        undo.setTextSource([this](qint64 from, qint64 to) {
            return SingleStepUndo::Piece{text.mid(from, to - from), marksIn(from, to - from)};
        });
    }

    // Takes a new action number on each call, so a run of keystrokes has to be joined without a
    // shared number to go by.
    void type(qint64 pos, const char *s)
    {
        insertText(pos, s);
        undo.userInserted(pos, s, SingleStepUndo::Kind::Typing, undo.newAction());
    }
    void erase(qint64 pos, qint64 len, SingleStepUndo::Kind kind)
    {
        // Copied before the removal, because the undo step is told the bytes afterwards, when the
        // text no longer has them.
        const QByteArray gone = text.mid(pos, len);
        const SingleStepUndo::Marks goneMarks = removeText(pos, len);
        undo.userRemoved(pos, gone, kind, undo.newAction(), goneMarks);
    }
    // One user action: the selection goes, the clipboard's text comes.
    void paste(qint64 pos, qint64 len, const char *s)
    {
        // Removal and insertion carry the same action number, which ties them into one step; two
        // pastes have different numbers and stay apart. With a len of 0 or an empty s, the empty
        // half is still reported.
        const unsigned action = undo.newAction();
        const QByteArray gone = text.mid(pos, len);
        const SingleStepUndo::Marks goneMarks = removeText(pos, len);
        undo.userRemoved(pos, gone, SingleStepUndo::Kind::Other, action, goneMarks);
        insertText(pos, s);
        undo.userInserted(pos, s, SingleStepUndo::Kind::Other, action);
    }
    // One user action: a drag takes text away and drops it at `to` (counted
    // after the removal), where it gets its marks again.
    void move(qint64 pos, qint64 len, qint64 to)
    {
        const unsigned action = undo.newAction();
        const QByteArray moved = text.mid(pos, len);
        const SingleStepUndo::Marks movedMarks = removeText(pos, len);
        undo.userRemoved(pos, moved, SingleStepUndo::Kind::Other, action, movedMarks);
        insertText(to, moved);
        undo.userInserted(to, moved, SingleStepUndo::Kind::Other, action);
        // Done after the insertion was reported, and that report has no marks in it, so the undo
        // step has to read them from the document. Moving "=a" of "=ab-" to 2 takes the mark from
        // 0 to 2 in "b-=a".
        for (const cp950::SharedPair &m : movedMarks)
            marks[to + static_cast<qint64>(m.utf8Offset)] = m.code;
    }
    // Program edits are reported by place and byte count alone: they are no step of their own, but
    // they shift the remembered step or make it void.
    void programInsert(qint64 pos, const char *s)
    {
        insertText(pos, s);
        undo.programInserted(pos, static_cast<qint64>(std::strlen(s)));
    }
    void programRemove(qint64 pos, qint64 len)
    {
        removeText(pos, len);
        undo.programRemoved(pos, len);
    }
    void pressUndo()
    {
        // The document stays unchanged until undo() returns, so the callback can still read the
        // marks of text about to be replaced. Marks set without a report, as Op::Mark does, can be
        // found out by reading the document like this.
        const auto edit = undo.undo([this](qint64 pos, qint64 len) { return marksIn(pos, len); });
        if (!edit)
            return;
        removeText(edit->pos, edit->length);
        insertText(edit->pos, edit->text);
        // The marks go in last, since insertText() would move marks that were set before it. Their
        // offsets count from edit->pos.
        for (const cp950::SharedPair &m : edit->marks)
            marks[edit->pos + static_cast<qint64>(m.utf8Offset)] = m.code;
    }

    // Covers pos up to but not including pos + len, with offsets counted from pos; a len of 0
    // gives no marks.
    SingleStepUndo::Marks marksIn(qint64 pos, qint64 len) const
    {
        SingleStepUndo::Marks in;
        for (auto it = marks.lower_bound(pos); it != marks.end() && it->first < pos + len; ++it)
            in.push_back({static_cast<std::size_t>(it->first - pos), it->second});
        return in;
    }
    void insertText(qint64 pos, const QByteArray &s)
    {
        text.insert(pos, s);
        MarkMap moved;
        // A mark exactly at pos moves along with its character, because the new text goes in
        // before it: "ab" put into "==" at 1 turns marks {0, 1} into {0, 3}. A fresh map is filled
        // since keys cannot be changed in place.
        for (const auto &[at, code] : marks)
            moved[at >= pos ? at + s.size() : at] = code;
        marks = std::move(moved);
    }
    SingleStepUndo::Marks removeText(qint64 pos, qint64 len)
    {
        const SingleStepUndo::Marks gone = marksIn(pos, len);
        text.remove(pos, len);
        MarkMap kept;
        // Marks behind the removed range move down by len and those inside it drop out: deleting 1
        // byte at 1 from "=ab=" turns marks {0, 3} into {0, 2}.
        for (const auto &[at, code] : marks)
            if (at < pos || at >= pos + len)
                kept[at >= pos + len ? at - len : at] = code;
        marks = std::move(kept);
        return gone;
    }
};

// Positions refer to the text as the edits before this one have left it. Fields that a kind of
// edit does not read are ignored, so a Mark may carry a null text.
struct Op
{
    // Mark: the program marks a character of text just pasted.
    // Move: a drag takes len bytes at pos to `to`.
    enum What { Type, Backspace, Delete, Paste, ProgramInsert, ProgramRemove, MoveCaret, Mark, Move } what;
    qint64 pos = 0;
    qint64 len = 0;
    const char *text = "";
    qint64 to = 0;
};

struct Row
{
    const char *name;
    const char *start;
    std::vector<Op> ops;
    const char *edited;    // the text after the edits
    const char *undone;    // after one undo
    MarkMap startMarks = {};
    // An empty map is an expectation too: a row that leaves it out demands that the text has no
    // marks at that point.
    MarkMap editedMarks = {};
    MarkMap undoneMarks = {};
};

// GoogleTest finds this overload through Row's namespace and prints the name instead of the
// object's raw bytes.
void PrintTo(const Row &r, std::ostream *os) { *os << r.name; }

constexpr std::uint16_t kA2A4 = 0xA2A4, kF9FA = 0xF9FA, kA2CE = 0xA2CE;

// A row whose edited and undone texts are equal expects nothing to undo. In
// program_text_before_the_step_moves_it, "ab" typed at 0 is pushed to 3 by "[b]", so the undo must
// take out 2 bytes at 3 and leave "[b]".
const Row rows[] = {
    {"typing_run_is_one_step", "", {{Op::Type, 0, 0, "a"}, {Op::Type, 1, 0, "b"}, {Op::Type, 2, 0, "c"}}, "abc", ""},
    {"caret_move_ends_the_run", "",
     {{Op::Type, 0, 0, "a"}, {Op::Type, 1, 0, "b"}, {Op::MoveCaret}, {Op::Type, 2, 0, "c"}}, "abc", "ab"},
    {"backspaces_join_one_step", "abcdef", {{Op::Backspace, 5, 1}, {Op::Backspace, 4, 1}}, "abcd", "abcdef"},
    {"forward_deletes_join_one_step", "abcdef", {{Op::Delete, 2, 1}, {Op::Delete, 2, 1}}, "abef", "abcdef"},
    {"typing_after_deleting_is_a_new_step", "abc", {{Op::Backspace, 2, 1}, {Op::Type, 2, 0, "x"}}, "abx", "ab"},
    {"paste_over_a_selection_is_one_step", "hello world", {{Op::Paste, 6, 5, "there"}}, "hello there", "hello world"},
    {"pastes_never_join", "", {{Op::Paste, 0, 0, "ab"}, {Op::Paste, 2, 0, "cd"}}, "abcd", "ab"},
    {"program_text_before_the_step_moves_it", "",
     {{Op::Type, 0, 0, "ab"}, {Op::ProgramInsert, 0, 0, "[b]"}}, "[b]ab", "[b]"},
    {"program_text_after_the_step_keeps_it", "", {{Op::Type, 0, 0, "ab"}, {Op::ProgramInsert, 2, 0, "!"}}, "ab!", "!"},
    {"program_text_inside_the_step_forgets_it", "",
     {{Op::Type, 0, 0, "ab"}, {Op::ProgramInsert, 1, 0, "X"}}, "aXb", "aXb"},
    {"program_removal_before_the_step_moves_it", "xyz",
     {{Op::Type, 3, 0, "ab"}, {Op::ProgramRemove, 0, 1}}, "yzab", "yz"},
    {"program_removal_across_the_step_forgets_it", "",
     {{Op::Type, 0, 0, "ab"}, {Op::ProgramRemove, 1, 1}}, "a", "a"},
    {"typing_after_program_text_starts_a_new_step", "",
     {{Op::Type, 0, 0, "ab"}, {Op::ProgramInsert, 2, 0, "[b]"}, {Op::Type, 5, 0, "c"}}, "ab[b]c", "ab[b]"},
    {"nothing_to_undo", "abc", {}, "abc", "abc"},
    // Marked characters (here one byte each) that go and come back.
    {"deleted_text_gives_back_its_marks", "a=b=c", {{Op::Delete, 1, 3}}, "ac", "a=b=c",
     {{1, kA2A4}, {3, kF9FA}}, {}, {{1, kA2A4}, {3, kF9FA}}},
    {"marks_after_the_deletion_stay_put", "=ab=", {{Op::Delete, 1, 1}}, "=b=", "=ab=",
     {{0, kA2A4}, {3, kF9FA}}, {{0, kA2A4}, {2, kF9FA}}, {{0, kA2A4}, {3, kF9FA}}},
    {"backspace_run_keeps_every_mark", "x=y=z=",
     {{Op::Backspace, 3, 1}, {Op::Backspace, 2, 1}, {Op::Backspace, 1, 1}}, "xz=", "x=y=z=",
     {{1, kA2A4}, {3, kF9FA}, {5, kA2CE}}, {{2, kA2CE}}, {{1, kA2A4}, {3, kF9FA}, {5, kA2CE}}},
    {"forward_delete_run_keeps_every_mark", "=a=b=",
     {{Op::Delete, 1, 1}, {Op::Delete, 1, 1}, {Op::Delete, 1, 1}}, "==", "=a=b=",
     {{0, kA2A4}, {2, kF9FA}, {4, kA2CE}}, {{0, kA2A4}, {1, kA2CE}}, {{0, kA2A4}, {2, kF9FA}, {4, kA2CE}}},
    {"deleting_typed_text_and_marked_text_around_it", "==",
     {{Op::Type, 1, 0, "ab"}, {Op::Paste, 0, 4, ""}}, "", "=ab=",
     {{0, kA2A4}, {1, kF9FA}}, {}, {{0, kA2A4}, {3, kF9FA}}},
    {"paste_over_marked_text_gives_back_its_marks", "a==b", {{Op::Paste, 1, 2, "xy"}}, "axyb", "a==b",
     {{1, kA2A4}, {2, kF9FA}}, {}, {{1, kA2A4}, {2, kF9FA}}},
    {"undoing_the_undo_gives_back_the_pasted_marks", "ab",
     {{Op::Paste, 1, 0, "=="}, {Op::Mark, 1, 0, nullptr}, {Op::Mark, 2, 0, nullptr}}, "a==b", "ab",
     {}, {{1, kF9FA}, {2, kF9FA}}, {}},
    // A drag that moves text is one step, whichever way it goes.
    {"moving_text_forward_is_one_step", "=ab-", {{Op::Move, 0, 2, "", 2}}, "b-=a", "=ab-",
     {{0, kA2A4}}, {{2, kA2A4}}, {{0, kA2A4}}},
    {"moving_text_backward_is_one_step", "ab-=c", {{Op::Move, 3, 2, "", 0}}, "=cab-", "ab-=c",
     {{3, kF9FA}}, {{0, kF9FA}}, {{3, kF9FA}}},
    {"moving_text_over_marked_text_keeps_its_marks", "=a=b", {{Op::Move, 0, 1, "", 3}}, "a=b=", "=a=b",
     {{0, kA2A4}, {2, kF9FA}}, {{1, kF9FA}, {3, kA2A4}}, {{0, kA2A4}, {2, kF9FA}}},
    {"moving_marked_text_back_over_marked_text", "a=b=", {{Op::Move, 3, 1, "", 0}}, "=a=b", "a=b=",
     {{1, kF9FA}, {3, kA2A4}}, {{0, kA2A4}, {2, kF9FA}}, {{1, kF9FA}, {3, kA2A4}}},
};

class UndoSequence : public ::testing::TestWithParam<Row>
{
};

} // namespace

TEST_P(UndoSequence, UndoRevertsTheNewestChangeAndIsItselfUndone)
{
    const Row &r = GetParam();
    Document d;
    // Start text and marks are set directly, without a report, so they are no step that could be
    // undone.
    d.text = r.start;
    d.marks = r.startMarks;
    for (const Op &op : r.ops) {
        switch (op.what) {
        case Op::Type: d.type(op.pos, op.text); break;
        // Backspace and Delete make the same call; their runs differ in the positions, which fall
        // for Backspace (5, then 4) and stay the same for Delete (2, then 2).
        case Op::Backspace: d.erase(op.pos, op.len, SingleStepUndo::Kind::Deleting); break;
        case Op::Delete: d.erase(op.pos, op.len, SingleStepUndo::Kind::Deleting); break;
        case Op::Paste: d.paste(op.pos, op.len, op.text); break;
        case Op::ProgramInsert: d.programInsert(op.pos, op.text); break;
        case Op::ProgramRemove: d.programRemove(op.pos, op.len); break;
        case Op::MoveCaret: d.undo.breakRun(); break;
        case Op::Mark: d.marks[op.pos] = kF9FA; break;
        case Op::Move: d.move(op.pos, op.len, op.to); break;
        }
    }
    // A script that does not yield the row's own edited text and marks ends the test here, before
    // the undo is judged.
    ASSERT_EQ(d.text, QByteArray(r.edited));
    ASSERT_EQ(d.marks, r.editedMarks);
    const bool canUndo = d.undo.canUndo();
    // The expected answer comes from the texts alone, so a row whose undo changed nothing but
    // marks would not fit this check.
    EXPECT_EQ(canUndo, QByteArray(r.edited) != QByteArray(r.undone));
    d.pressUndo();
    EXPECT_EQ(d.text, QByteArray(r.undone));
    EXPECT_EQ(d.marks, r.undoneMarks);
    d.pressUndo(); // the undo was the newest change
    EXPECT_EQ(d.text, QByteArray(r.edited));
    EXPECT_EQ(d.marks, r.editedMarks);
    // The third press undoes the second, so the sequence is undone, edited, undone. A row with
    // nothing to undo passes as well, since its two texts and its marks are the same.
    d.pressUndo();
    EXPECT_EQ(d.text, QByteArray(r.undone));
    EXPECT_EQ(d.marks, r.undoneMarks);
}

// The row names become part of the test names, so they have to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Edits, UndoSequence, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

TEST(SingleStepUndo, ClearForgetsTheStep)
{
    Document d;
    d.type(0, "abc");
    d.undo.clear();
    EXPECT_FALSE(d.undo.canUndo());
    // With no step left, undo() gives no edit and pressUndo() returns before touching the text.
    d.pressUndo();
    EXPECT_EQ(d.text, QByteArray("abc"));
}
