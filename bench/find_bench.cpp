// Find next with the caret at the top of the 20 MB Big5 corpus, loaded into
// the real editor area: a text found only near the end, and one that does not
// occur at all (the command then shows its message, here only recorded). Each
// kind once with a text that begins with an ASCII byte and once with one that
// begins with a Chinese character, whose first byte is common in the text;
// and once more after an edit at the top of the text.
#include "document/findreplace.h"
#include "support/corpus.h"
#include "text/codepage.h"
#include "text/editorarea.h"
#include "ui/prompter.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr const char *kCorpus = "forum_20MB.big5.txt";

struct Corpus
{
    std::unique_ptr<EditorArea> editor;
    QByteArray nearEndAscii, nearEndChinese;
    EditorArea::Pos nearEndAsciiAt = -1, nearEndChineseAt = -1;
};

// A text of 16 to 20 bytes from the last lines whose first occurrence lies in
// the last 1 % of the text, beginning with an ASCII byte or a Chinese one.
QByteArray pickNearEnd(const QByteArray &data, bool chinese)
{
    const std::string_view all(data.constData(), static_cast<std::size_t>(data.size()));
    const qsizetype from = data.size() - 8000;
    const std::vector<bool> starts = cp950::characterStarts(all.substr(static_cast<std::size_t>(from)));
    for (qsizetype i = from; i + 20 < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (!starts[static_cast<std::size_t>(i - from)] || (chinese ? b < 0x81 : b >= 0x80 || b < 0x21))
            continue;
        qsizetype len = 16;
        while (!starts[static_cast<std::size_t>(i + len - from)])
            ++len;
        const QByteArray needle = data.mid(i, len);
        if (needle.contains('\r') || needle.contains('\n'))
            continue;
        if (data.indexOf(needle) >= data.size() - data.size() / 100)
            return needle;
    }
    return {};
}

Corpus &corpus()
{
    static Corpus c = [] {
        Corpus c;
        const QByteArray data = readCorpus(kCorpus);
        if (data.isEmpty())
            return c;
        c.nearEndAscii = pickNearEnd(data, false);
        c.nearEndChinese = pickNearEnd(data, true);
        c.nearEndAsciiAt = data.indexOf(c.nearEndAscii);
        c.nearEndChineseAt = data.indexOf(c.nearEndChinese);
        c.editor = std::make_unique<EditorArea>();
        c.editor->resize(640, 400);
        c.editor->show();
        c.editor->loadFromFile(corpusPath(kCorpus));
        return c;
    }();
    return c;
}

// Answers every prompt without showing anything.
class SilentPrompter : public Prompter
{
public:
    bool confirm(const QString &, const QString &) override { return false; }
    void inform(const QString &, const QString &, BoxIcon) override {}
    bool chooseFile(FileDialog &) override { return false; }
    bool chooseFont(TFontDialog &) override { return false; }
    bool setUpPrinter(TPrinterSetupDialog &) override { return false; }
};

// afterEdit: before each search the user types a character at the top and
// deletes it again, as happens between two searches while writing.
void runFindNext(benchmark::State &state, const QByteArray &needle, EditorArea::Pos expected, bool afterEdit = false)
{
    Corpus &c = corpus();
    if (!c.editor || needle.isEmpty()) {
        state.SkipWithError("corpus missing: run /work/shared/bench/make_corpus.sh");
        return;
    }
    SilentPrompter prompter;
    bool found = false;
    for (auto _ : state) {
        if (afterEdit) {
            state.PauseTiming();
            c.editor->setSelStart(0);
            c.editor->replaceSelection("x");
            c.editor->select(0, 1);
            c.editor->replaceSelection("");
            state.ResumeTiming();
        }
        c.editor->setSelStart(0);
        found = findreplace::findNext(*c.editor, needle, prompter);
        benchmark::DoNotOptimize(found);
    }
    const EditorArea::Pos at = found ? c.editor->selStart() : -1;
    if (at != expected)
        state.SkipWithError("found at the wrong place");
    state.counters["at"] = static_cast<double>(at);
    state.SetBytesProcessed(state.iterations() * c.editor->length());
}

void BM_FindNext_NearEnd_Ascii(benchmark::State &state)
{
    runFindNext(state, corpus().nearEndAscii, corpus().nearEndAsciiAt);
}
BENCHMARK(BM_FindNext_NearEnd_Ascii)->Unit(benchmark::kMillisecond);

void BM_FindNext_NearEnd_Chinese(benchmark::State &state)
{
    runFindNext(state, corpus().nearEndChinese, corpus().nearEndChineseAt);
}
BENCHMARK(BM_FindNext_NearEnd_Chinese)->Unit(benchmark::kMillisecond);

void BM_FindNext_Absent_Ascii(benchmark::State &state)
{
    runFindNext(state, QByteArray("[url=\"absent-needle\"]"), -1);
}
BENCHMARK(BM_FindNext_Absent_Ascii)->Unit(benchmark::kMillisecond);

void BM_FindNext_Absent_Chinese(benchmark::State &state)
{
    runFindNext(state, cp950::fromUnicode(QStringLiteral("沒有這個字串的文章")), -1);
}
BENCHMARK(BM_FindNext_Absent_Chinese)->Unit(benchmark::kMillisecond);

void BM_FindNext_Absent_Chinese_AfterAnEditAtTheTop(benchmark::State &state)
{
    runFindNext(state, cp950::fromUnicode(QStringLiteral("沒有這個字串的文章")), -1, true);
}
BENCHMARK(BM_FindNext_Absent_Chinese_AfterAnEditAtTheTop)->Unit(benchmark::kMillisecond);

} // namespace
