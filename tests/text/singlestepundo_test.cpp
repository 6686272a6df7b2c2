#include "text/singlestepundo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A plain byte string edited the way the editor area edits its buffer, with
// every change reported to the undo step as the editor area reports it.
struct Document
{
    QByteArray text;
    SingleStepUndo undo;

    void type(qint64 pos, const char *s)
    {
        text.insert(pos, s);
        undo.userInserted(pos, s, SingleStepUndo::Kind::Typing, undo.newAction());
    }
    void erase(qint64 pos, qint64 len, SingleStepUndo::Kind kind)
    {
        const QByteArray gone = text.mid(pos, len);
        text.remove(pos, len);
        undo.userRemoved(pos, gone, kind, undo.newAction());
    }
    // One user action: the selection goes, the clipboard's text comes.
    void paste(qint64 pos, qint64 len, const char *s)
    {
        const unsigned action = undo.newAction();
        const QByteArray gone = text.mid(pos, len);
        text.remove(pos, len);
        undo.userRemoved(pos, gone, SingleStepUndo::Kind::Other, action);
        text.insert(pos, s);
        undo.userInserted(pos, s, SingleStepUndo::Kind::Other, action);
    }
    void programInsert(qint64 pos, const char *s)
    {
        text.insert(pos, s);
        undo.programInserted(pos, static_cast<qint64>(std::strlen(s)));
    }
    void programRemove(qint64 pos, qint64 len)
    {
        text.remove(pos, len);
        undo.programRemoved(pos, len);
    }
    void pressUndo()
    {
        if (const auto edit = undo.undo())
            text.replace(edit->pos, edit->length, edit->text);
    }
};

struct Op
{
    enum What { Type, Backspace, Delete, Paste, ProgramInsert, ProgramRemove, MoveCaret } what;
    qint64 pos = 0;
    qint64 len = 0;
    const char *text = "";
};

struct Row
{
    const char *name;
    const char *start;
    std::vector<Op> ops;
    const char *edited;    // the text after the edits
    const char *undone;    // after one undo
};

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
};

class UndoSequence : public ::testing::TestWithParam<Row>
{
};

} // namespace

TEST_P(UndoSequence, UndoRevertsTheNewestChangeAndIsItselfUndone)
{
    const Row &r = GetParam();
    Document d;
    d.text = r.start;
    for (const Op &op : r.ops) {
        switch (op.what) {
        case Op::Type: d.type(op.pos, op.text); break;
        case Op::Backspace: d.erase(op.pos, op.len, SingleStepUndo::Kind::Deleting); break;
        case Op::Delete: d.erase(op.pos, op.len, SingleStepUndo::Kind::Deleting); break;
        case Op::Paste: d.paste(op.pos, op.len, op.text); break;
        case Op::ProgramInsert: d.programInsert(op.pos, op.text); break;
        case Op::ProgramRemove: d.programRemove(op.pos, op.len); break;
        case Op::MoveCaret: d.undo.breakRun(); break;
        }
    }
    ASSERT_EQ(d.text, QByteArray(r.edited));
    const bool canUndo = d.undo.canUndo();
    EXPECT_EQ(canUndo, QByteArray(r.edited) != QByteArray(r.undone));
    d.pressUndo();
    EXPECT_EQ(d.text, QByteArray(r.undone));
    d.pressUndo(); // the undo was the newest change
    EXPECT_EQ(d.text, QByteArray(r.edited));
    d.pressUndo();
    EXPECT_EQ(d.text, QByteArray(r.undone));
}

INSTANTIATE_TEST_SUITE_P(Edits, UndoSequence, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

TEST(SingleStepUndo, ClearForgetsTheStep)
{
    Document d;
    d.type(0, "abc");
    d.undo.clear();
    EXPECT_FALSE(d.undo.canUndo());
    d.pressUndo();
    EXPECT_EQ(d.text, QByteArray("abc"));
}
