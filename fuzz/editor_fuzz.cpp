// The editor area on the offscreen platform, driven by a sequence of edits
// taken from the input (loading a file, typing, deleting, selecting, cut,
// copy, paste, undo, text inserted by a command, saving), each checked
// against a plain byte-string model of the text:
//  - a loaded file reads back with only its line ends turned into CR LF;
//  - a saved file holds exactly the text;
//  - cut or copy, then paste, carries every byte, NUL bytes included;
//  - typing and commands insert exactly their bytes in place of the selection;
//  - undo puts back the text from before the user's last change, and a
//    second undo reverts the first.
// An input may make its files UTF-8 (a mark, or a multi-byte character, and
// only valid UTF-8 besides): the document is UTF-8 then, counts its bytes
// as they are, and a save writes its mark and its LF line ends back.
#include "document/textfile.h"
#include "text/editorarea.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

QApplication *app;
EditorArea *editor;
QTemporaryDir *dir;

// Where loading and saving live; the rest of the target only needs these.
void load(const QString &path) { textfile::load(*editor, path); }
void save(const QString &path) { textfile::save(*editor, path); }

std::string str(const QByteArray &b) { return {b.constData(), static_cast<std::size_t>(b.size())}; }
QByteArray bytes(const std::string &s) { return {s.data(), static_cast<qsizetype>(s.size())}; }

std::string hex(const std::string &s)
{
    std::string out;
    char buf[4];
    for (unsigned char c : s.substr(0, 200)) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out + (s.size() > 200 ? "..." : "");
}

void check(bool ok, const char *what, const std::string &want = {}, const std::string &got = {})
{
    if (ok)
        return;
    std::fprintf(stderr, "editor area: %s\n  expected: %s\n  got:      %s\n", what, hex(want).c_str(), hex(got).c_str());
    std::abort();
}

std::string crlf(const std::string &s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out += "\r\n";
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

void key(int k, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &release);
}

// What typing puts in: its key, the text the key carries, its CP950 bytes.
struct Typed
{
    int key;
    const char16_t *text;
    const char *cp950;
};
constexpr Typed kKeys[] = {
    {Qt::Key_A, u"a", "a"},
    {Qt::Key_BracketLeft, u"[", "["},
    {Qt::Key_BracketRight, u"]", "]"},
    {Qt::Key_Space, u" ", " "},
    {Qt::Key_Return, u"\r", "\r\n"},
    {0, u"甲", "\xA5\xD2"},
    {0, u"功", "\xA5\x5C"}, // second byte 0x5C, the backslash
    {0, u"也", "\xA4\x5D"}, // second byte 0x5D, a right bracket
};

// The model: the text, the selection, the clipboard our own cut or copy
// filled, and the text an undo should give back (unknown when the widget may
// have joined a change to the step before it).
struct Model
{
    std::string text;
    std::size_t selStart = 0, selLength = 0;
    std::optional<std::string> clip;
    std::optional<std::string> undone;
    enum class Last { Program, Typing, Deleting, Other } last = Last::Program;
    bool caretMoved = false;
    bool utf8 = false;  // a UTF-8 document
    bool mark = false;  // its file began with a byte-order mark
    bool lf = false;    // its file had LF line ends only
};

// FUZZ_TRACE=1 in the environment prints every step while replaying an input.
const bool kTrace = std::getenv("FUZZ_TRACE") != nullptr;

void expectText(const Model &m, const char *after)
{
    const std::string got = str(editor->text());
    if (kTrace)
        std::fprintf(stderr, "%-16s sel %zu+%zu  %s\n", after, m.selStart, m.selLength, hex(got).c_str());
    check(got == m.text, after, m.text, got);
    check(editor->length() == static_cast<EditorArea::Pos>(m.text.size()), "length() differs from the text");
    check(editor->format().unicode() == m.utf8, "the document's character set changed");
    // What the screen shows is what the bytes read back as.
    std::vector<cp950::SharedPair> shared;
    check(editor->copyText().utf8 == (m.utf8 ? bytes(got) : cp950::toUtf8(got, true, shared)),
          "the text shows other than its bytes read");
}

// Moves a position off the middle of a CR LF pair.
std::size_t offCrLf(const std::string &t, std::size_t p)
{
    return (p > 0 && p < t.size() && t[p - 1] == '\r' && t[p] == '\n') ? p - 1 : p;
}

void readSelection(Model &m)
{
    m.selStart = static_cast<std::size_t>(editor->selStart());
    m.selLength = static_cast<std::size_t>(editor->selLength());
    check(m.selStart + m.selLength <= m.text.size(), "selection past the end");
    check(str(editor->selectedText()) == m.text.substr(m.selStart, m.selLength), "selectedText differs",
          m.text.substr(m.selStart, m.selLength), str(editor->selectedText()));
}

// A user's change: the step an undo reverts begins here unless the widget
// may continue a run of the same kind.
void userChange(Model &m, Model::Last kind, const std::string &before)
{
    const bool run = (kind == Model::Last::Typing || kind == Model::Last::Deleting) && m.last == kind;
    if (!run)
        m.undone = before;
    else if (m.caretMoved)
        m.undone.reset();
    m.last = kind;
    m.caretMoved = false;
}

// The caret never stands inside a character: where an edit made the byte
// before it begin a pair with the byte after it, it stands before the pair.
void snapCaret(Model &m)
{
    if (m.utf8 || m.selLength != 0 || m.selStart == 0 || m.selStart >= m.text.size())
        return;
    std::vector<cp950::SharedPair> shared;
    const QByteArray u = cp950::toUtf8(m.text, true, shared);
    std::size_t cp = 0;
    for (qsizetype i = 0; i < u.size();) {
        const auto b = static_cast<unsigned char>(u[i]);
        const qsizetype n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        const auto len = static_cast<std::size_t>(cp950::lengthOfUtf8(u.constData() + i, static_cast<std::size_t>(n)));
        if (cp + len > m.selStart) {
            m.selStart = cp;
            return;
        }
        cp += len;
        i += n;
    }
}

void replaceSelection(Model &m, const std::string &with)
{
    m.text = m.text.substr(0, m.selStart) + with + m.text.substr(m.selStart + m.selLength);
    m.selStart += with.size();
    m.selLength = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "editor_fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(argc, argv);
    dir = new QTemporaryDir;
    editor = new EditorArea;
    editor->resize(400, 300);
    editor->show();
    QApplication::processEvents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString file = dir->filePath(QStringLiteral("post.txt"));
    const QString saved = dir->filePath(QStringLiteral("saved.txt"));
    QApplication::clipboard()->clear();
    Model m;
    const bool utf8Files = in.ConsumeBool();
    // Valid UTF-8: what the bytes read as, a multi-byte character first.
    auto valid = [](const std::string &b) { return str(QString::fromUtf8(bytes(b)).toUtf8()); };

    auto loadBytes = [&](std::string b) {
        if (utf8Files) {
            m.mark = !b.empty() && (static_cast<unsigned char>(b[0]) & 1);
            b = (m.mark ? "\xEF\xBB\xBF" : "\xC3\xA9") + valid(b);
            m.lf = b.find('\n') != std::string::npos && b.find('\r') == std::string::npos;
            m.utf8 = true;
        } else {
            // Kept Big5: never a mark, never valid UTF-8 with a byte past ASCII.
            const bool marked = b.rfind("\xEF\xBB\xBF", 0) == 0 || b.rfind("\xFF\xFE", 0) == 0 || b.rfind("\xFE\xFF", 0) == 0;
            const bool highBytes = std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
            if (marked || (highBytes && valid(b) == b))
                b = "\x80" + b;
        }
        QFile f(file);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes(b)) == static_cast<qint64>(b.size()),
              "cannot write the file to load");
        f.close();
        load(file);
        m.text = crlf(m.mark ? b.substr(3) : b);
        m.selStart = m.selLength = 0;
        m.undone = m.text; // nothing to undo
        m.last = Model::Last::Program;
        expectText(m, "loading a file");
    };
    loadBytes(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 300)));

    for (int step = 0; step < 40 && in.remaining_bytes() > 0; ++step) {
        const std::string before = m.text;
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            loadBytes(in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 300)));
            break;
        case 1: {
            if (kTrace)
                std::fprintf(stderr, "save\n");
            save(saved);
            QFile f(saved);
            check(f.open(QIODevice::ReadOnly), "cannot read the saved file");
            const std::string got = str(f.readAll());
            std::string want = m.text;
            if (m.lf)
                want = str(bytes(want).replace("\r\n", "\n"));
            if (m.mark)
                want = "\xEF\xBB\xBF" + want;
            check(got == want, "the saved file differs from the text", want, got);
            break;
        }
        case 2: {
            const std::size_t a = offCrLf(m.text, in.ConsumeIntegralInRange<std::size_t>(0, m.text.size()));
            const std::size_t b = offCrLf(m.text, in.ConsumeIntegralInRange<std::size_t>(a, m.text.size()));
            editor->select(static_cast<EditorArea::Pos>(a), static_cast<EditorArea::Pos>(b - a));
            readSelection(m);
            if (kTrace)
                std::fprintf(stderr, "select %zu+%zu\n", m.selStart, m.selLength);
            m.caretMoved = true;
            break;
        }
        case 3:
            if (in.ConsumeBool()) {
                editor->cut();
                if (m.selLength > 0) {
                    m.clip = m.text.substr(m.selStart, m.selLength);
                    replaceSelection(m, {});
                    userChange(m, Model::Last::Other, before);
                }
                expectText(m, "cut");
            } else {
                editor->copy();
                if (m.selLength > 0)
                    m.clip = m.text.substr(m.selStart, m.selLength);
                expectText(m, "copy");
            }
            break;
        case 4:
            if (!m.clip)
                break; // only our own clipboard contents are modelled
            editor->paste();
            replaceSelection(m, *m.clip);
            userChange(m, Model::Last::Other, before);
            expectText(m, "paste after cut or copy");
            break;
        case 5: {
            const Typed &t = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeys) - 1)];
            key(t.key, QString::fromUtf16(t.text));
            replaceSelection(m, m.utf8 ? (t.key == Qt::Key_Return ? "\r\n" : str(QString::fromUtf16(t.text).toUtf8()))
                                       : t.cp950);
            userChange(m, Model::Last::Typing, before);
            expectText(m, "typing");
            check(editor->isModified(), "not modified after typing");
            break;
        }
        case 6: {
            // Backspace removes the selection, or the character before the
            // caret (one or two bytes, a line break whole); checked by shape.
            const std::size_t caret = m.selStart;
            const bool hadSelection = m.selLength > 0;
            key(Qt::Key_Backspace);
            const std::string got = str(editor->text());
            if (hadSelection) {
                replaceSelection(m, {});
            } else if (caret > 0) {
                const std::size_t k = m.text.size() - got.size();
                check((k == 1 || k == 2 || (m.utf8 && k <= 4)) && got == m.text.substr(0, caret - k) + m.text.substr(caret),
                      "backspace removed something else than the character before the caret", m.text, got);
                m.text = got;
                m.selStart = caret - k;
            }
            if (m.text != before)
                userChange(m, Model::Last::Deleting, before);
            expectText(m, "backspace");
            break;
        }
        case 7:
            editor->undo();
            if (m.undone)
                m.text = *m.undone;
            else
                m.text = str(editor->text());
            m.undone = before; // a second undo reverts the first
            m.last = Model::Last::Other;
            expectText(m, "undo");
            readSelection(m);
            break;
        case 8: {
            // Text a command writes: its line ends become CR LF. In place of
            // a selection it is the undo step; inserted at the caret it has
            // no undo record, and the step before may or may not survive it.
            std::string add = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 20));
            if (m.utf8)
                add = valid(add); // what a command writes into a UTF-8 document
            const bool replacing = m.selLength > 0;
            editor->replaceSelection(bytes(add));
            replaceSelection(m, crlf(add));
            if (replacing) {
                userChange(m, Model::Last::Other, before);
            } else if (m.text != before) { // inserting nothing is no change at all
                m.undone.reset();
                m.last = Model::Last::Program;
            }
            expectText(m, "replaceSelection");
            break;
        }
        default:
            // Byte positions of every line start agree with the text.
            for (int line = 0; line < editor->lineCount(EditorArea::Lines::Real); ++line) {
                const EditorArea::Pos start = editor->lineStart(line, EditorArea::Lines::Real);
                check(start == 0 || (start >= 2 && m.text.compare(static_cast<std::size_t>(start) - 2, 2, "\r\n") == 0),
                      "a line starts elsewhere than after a line break");
                check(editor->lineFromPosition(start, EditorArea::Lines::Real) == line, "lineFromPosition");
            }
            break;
        }
        snapCaret(m);
    }
    return 0;
}
