// Documents in other character sets than Big5: which form a file is told to
// have, that it comes back from a save byte for byte, edited or not, and
// through a snapshot; the Save As choice; the question before a binary file.
#include "document/filecommands.h"
#include "document/snapshots.h"
#include "document/textfile.h"
#include "support/files.h"
#include "support/recordingprompter.h"
#include "text/codepage.h"
#include "text/documentformat.h"
#include "text/editorarea.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

QByteArray fixture(const char *name) { return readFile(QStringLiteral(PLUMORA_FIXTURES "/") + QLatin1String(name)); }

QByteArray utf16(QStringConverter::Encoding e, const QString &text)
{
    QStringEncoder encode(e, QStringConverter::Flag::WriteBom);
    return encode(text);
}

// Every one of the ten pairs that share their character with another pair.
const QByteArray kSharedPairs("\xA2\xA4\xA2\xA5\xA2\xA6\xA2\xA7\xA2\xCC\xA2\xCE\xF9\xFA\xF9\xFB\xF9\xFC\xF9\xFD\r\n");

struct FileRow
{
    const char *why;
    QByteArray file;
    DocumentFormat format;
    QString shown;      // the text as the editor shows it (line ends as CR LF); empty: not checked
    QByteArray saved;   // what a save of the unchanged text writes; empty: the file itself
    QByteArray added;   // what typing "+中" at the end adds to the file
};

using E = Encoding;

std::vector<FileRow> fileRows()
{
    const QString mixed = QStringLiteral("é 😀 们 •\u00A0♥");
    const QByteArray cpythonBig5 = fixture("cpython-big5.txt");
    const QByteArray cpythonUtf8 = fixture("cpython-big5-utf8.txt");
    const QString cpythonText = QString::fromUtf8(cpythonUtf8).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return {
        {"CPython's Big5 text, LF line ends written as CR LF as ever", cpythonBig5, {}, cpythonText,
         QByteArray(cpythonBig5).replace("\n", "\r\n"), "+\xA4\xA4"},
        {"CPython's UTF-8 twin keeps its LF line ends", cpythonUtf8, {E::Utf8, false, true}, cpythonText, {},
         "+\xE4\xB8\xAD"},
        {"UTF-8 with a mark and CR LF", "\xEF\xBB\xBF" + mixed.toUtf8() + "\r\nb\r\n", {E::Utf8, true, false},
         mixed + "\r\nb\r\n", {}, "+\xE4\xB8\xAD"},
        {"UTF-8 without a mark, LF", mixed.toUtf8() + "\nb\n", {E::Utf8, false, true}, mixed + "\r\nb\r\n", {},
         "+\xE4\xB8\xAD"},
        {"UTF-8 without a mark, CR LF, no final line end", mixed.toUtf8() + "\r\nb", {E::Utf8, false, false},
         mixed + "\r\nb", {}, "+\xE4\xB8\xAD"},
        {"a mark alone is UTF-8", "\xEF\xBB\xBF", {E::Utf8, true, false}, QString(), {}, "+\xE4\xB8\xAD"},
        {"UTF-16 LE with its mark", utf16(QStringConverter::Utf16LE, mixed + "\r\nb"), {E::Utf16LE, true, false},
         mixed + "\r\nb", {}, QByteArray("+\0\x2D\x4E", 4)},
        {"UTF-16 BE with its mark, LF", utf16(QStringConverter::Utf16BE, mixed + "\nb\n"), {E::Utf16BE, true, true},
         mixed + "\r\nb\r\n", {}, QByteArray("\0+\x4E\x2D", 4)},
        {"the ten shared pairs stay Big5, each pair as it was", kSharedPairs, {}, QString(), {}, "+\xA4\xA4"},
        {"ASCII only is Big5", "plain\r\ntext", {}, QStringLiteral("plain\r\ntext"), {}, "+\xA4\xA4"},
        {"Big5 whose bytes are no UTF-8", "\xA5\xD2\r\n\xA4\x41", {}, QStringLiteral("甲\r\n乙"), {}, "+\xA4\xA4"},
        {"a binary file stays Big5 byte for byte", QByteArray("\x7F" "ELF\x02\x01\x00\x00\xFF\xC3\x28\x80\r\n", 15),
         {}, QString(), {}, "+\xA4\xA4"},
    };
}

class Encodings : public ::testing::TestWithParam<FileRow>
{
protected:
    EditorArea e;
    QTemporaryDir dir;
};

TEST_P(Encodings, OpenEditSaveAndReopenKeepEveryByte)
{
    const FileRow &row = GetParam();
    const QByteArray saved = row.saved.isEmpty() ? row.file : row.saved;
    const QString path = dir.filePath("doc.txt");
    writeFile(path, row.file);
    textfile::load(e, path);
    EXPECT_EQ(e.format(), row.format);
    if (!row.shown.isEmpty()) {
        EXPECT_EQ(e.decode(e.text()), row.shown);
    }
    EXPECT_EQ(textfile::savedBytes(e), saved);

    // A snapshot keeps the bytes, and restoring it the form.
    const TextCopy copy = e.copyText();
    EXPECT_EQ(copy.fileBytes(), saved);
    EditorArea restored;
    textfile::setText(restored, copy.fileBytes());
    EXPECT_EQ(restored.format(), row.format);
    EXPECT_EQ(restored.fileBytes(), saved);

    // Typed at the end: the document's bytes, and a save in its form.
    e.select(e.length(), 0);
    e.replaceSelection(e.encode(QStringLiteral("+中")));
    textfile::save(e, path);
    EXPECT_EQ(readFile(path), saved + row.added);
    textfile::load(e, path);
    EXPECT_EQ(e.format(), row.format);
    EXPECT_EQ(textfile::savedBytes(e), saved + row.added);
}

INSTANTIATE_TEST_SUITE_P(Files, Encodings, ::testing::ValuesIn(fileRows()),
                         [](const ::testing::TestParamInfo<FileRow> &info) { return std::to_string(info.index); });

// A UTF-8 document whose text has become plain ASCII reads as Big5 from its
// bytes alone: its snapshot keeps the form, so that a restored text is saved
// as the file was (LF line ends, the mark) and goes on taking UTF-8.
TEST(Encodings, ASnapshotKeepsTheFormItsBytesNoLongerTell)
{
    for (const DocumentFormat form : {DocumentFormat{Encoding::Utf8, false, true}, DocumentFormat{Encoding::Utf8, true, false}}) {
        EditorArea e;
        e.setFormat(form);
        e.setText("plain\r\ntext\r\n");
        const QByteArray saved = e.fileBytes();
        const std::optional<Snapshot> s =
            parseSnapshot(encodeSnapshot({saved, std::nullopt, QDateTime::currentDateTimeUtc(), e.format()}));
        ASSERT_TRUE(s);
        EditorArea restored;
        textfile::setText(restored, s->bytes, s->format);
        EXPECT_EQ(restored.format(), form);
        EXPECT_EQ(restored.fileBytes(), saved);
        restored.select(restored.length(), 0);
        restored.replaceSelection(restored.encode(QStringLiteral("中")));
        EXPECT_EQ(restored.fileBytes(), saved + "\xE4\xB8\xAD");
    }
}

TEST(Encodings, TheCPythonPairShowsTheSameText)
{
    EditorArea big5, utf8;
    QTemporaryDir dir;
    writeFile(dir.filePath("a"), fixture("cpython-big5.txt"));
    writeFile(dir.filePath("b"), fixture("cpython-big5-utf8.txt"));
    textfile::load(big5, dir.filePath("a"));
    textfile::load(utf8, dir.filePath("b"));
    EXPECT_EQ(big5.decode(big5.text()), utf8.decode(utf8.text()));
    EXPECT_FALSE(big5.decode(big5.text()).contains(QChar(QChar::ReplacementCharacter)));
    // Positions count the document's bytes: the whole text's length.
    EXPECT_EQ(big5.length(), big5.text().size());
    EXPECT_EQ(utf8.length(), utf8.text().size());
    EXPECT_GT(utf8.length(), big5.length());
}

// A large file is read to its end, in parts: one bad byte anywhere, or at
// the edge of a part, makes it Big5. Opened, it is Big5 too, byte for byte,
// though the load checks all but its start only as it goes.
TEST(Encodings, ALargeFileIsUtf8OnlyIfValidToItsEnd)
{
    const QByteArray big = QStringLiteral("中\U0001F600é x\r\n").toUtf8().repeated(1 << 20); // 13 MB
    auto detect = [](const QByteArray &b) {
        return docformat::detect(std::string_view(b.constData(), static_cast<std::size_t>(b.size()))).encoding;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    EditorArea e;
    auto opened = [&](const QByteArray &b) {
        writeFile(path, b);
        textfile::load(e, path);
        const QByteArray saved = textfile::savedBytes(e);
        EXPECT_TRUE(saved == b) << "first difference at " << (std::mismatch(saved.begin(), saved.end(), b.begin(), b.end()).first - saved.begin()) << " of " << b.size() << ", saved " << saved.size();
        return e.format().encoding;
    };
    EXPECT_EQ(detect(big), Encoding::Utf8);
    EXPECT_EQ(opened(big), Encoding::Utf8);
    std::vector<QByteArray> bad;
    for (const qsizetype at : {qsizetype(70000), big.size() / 3, big.size() / 2 + 1, big.size() - 3}) {
        bad.push_back(big);
        bad.back()[at] = '\xFF';
    }
    // Continuation bytes where a part would begin.
    bad.push_back(big);
    for (qsizetype i = big.size() / 2 - 8; i < big.size() / 2 + 8; ++i)
        bad.back()[i] = '\x80';
    for (const QByteArray &b : bad) {
        const qsizetype at = std::mismatch(b.begin(), b.end(), big.begin()).first - b.begin();
        EXPECT_EQ(detect(b), Encoding::Big5) << at;
        EXPECT_EQ(opened(b), Encoding::Big5) << at;
    }
}

TEST(Encodings, BinaryLooks)
{
    struct Case { const char *why; QByteArray start; bool binary; };
    const Case cases[] = {
        {"a NUL byte", QByteArray("text\0more", 9), true},
        {"control bytes throughout", QByteArray(200, '\x01') + QByteArray(200, 'a'), true},
        {"undecodable bytes throughout", QByteArray(100, '\x80') + QByteArray(100, 'a'), true},
        {"Big5 text", "\xA5\xD2\xA4\x41 abc\r\n", false},
        {"UTF-8 text with tabs and a form feed", "\xE4\xB8\xAD\t\f x\n", false},
        {"UTF-16 with its NULs", utf16(QStringConverter::Utf16LE, QStringLiteral("ab")), false},
        {"a UTF-8 character cut at the end of the block", QByteArray(100, 'a') + "\xE4\xB8", false},
        {"empty", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(docformat::looksBinary(std::string_view(c.start.constData(), static_cast<std::size_t>(c.start.size()))),
                  c.binary)
            << c.why;
}

// --- the file commands -----------------------------------------------------------

class EncodingCommands : public ::testing::Test
{
protected:
    EncodingCommands()
        : files(e, prompter, open, save, current, [this](const QString &c) { caption = c; })
    {
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    EditorArea e;
    RecordingPrompter prompter;
    TOpenDialog open;
    TSaveDialog save;
    std::optional<QString> current;
    QString caption;
    FileCommands files;
    QTemporaryDir dir;
};

TEST_F(EncodingCommands, SaveAsBig5AsksFirstWhenCharactersWouldChange)
{
    writeFile(path("u.txt"), "\xE4\xBB\xAC\xF0\x9F\x98\x80 \xC3\xA9\n"); // 们😀 é
    files.openPath(path("u.txt"));
    ASSERT_TRUE(e.format().unicode());

    // Cancel: nothing written, the document stays UTF-8.
    prompter.files = {path("b.txt")};
    prompter.encodings = {1};
    files.saveAs();
    ASSERT_EQ(prompter.boxes().size(), 1u);
    EXPECT_EQ(prompter.boxes()[0].text, FileCommands::lossQuestion(3));
    EXPECT_EQ(readFile(path("b.txt")), QByteArray("<missing>"));
    EXPECT_TRUE(e.format().unicode());
    EXPECT_EQ(save.EncodingIndex, 1);

    // OK: the Big5 forms, é as e, and the document is Big5 from now on.
    prompter.clear();
    prompter.files = {path("b.txt")};
    prompter.encodings = {1};
    prompter.confirmations = {true};
    files.saveAs();
    EXPECT_EQ(readFile(path("b.txt")), QByteArray("?? e\r\n"));
    EXPECT_FALSE(e.format().unicode());
    EXPECT_EQ(current, path("b.txt"));
    EXPECT_FALSE(e.isModified());

    // Back to UTF-8: offered with Big5 chosen, and nothing to ask.
    prompter.clear();
    prompter.files = {path("c.txt")};
    prompter.encodings = {2};
    files.saveAs();
    EXPECT_TRUE(prompter.boxes().empty());
    EXPECT_EQ(readFile(path("c.txt")), QByteArray("?? e\r\n"));
    EXPECT_EQ(e.format(), (DocumentFormat{Encoding::Utf8, false, false}));
    e.select(0, 0);
    e.replaceSelection(e.encode(QStringLiteral("😀")));
    files.save();
    EXPECT_EQ(readFile(path("c.txt")), QByteArray("\xF0\x9F\x98\x80?? e\r\n"));
}

TEST_F(EncodingCommands, SaveAsKeepsTheFormUnlessAnotherIsChosen)
{
    writeFile(path("u.txt"), "\xEF\xBB\xBF\xE4\xBB\xAC\n");
    files.openPath(path("u.txt"));
    prompter.files = {path("v.txt")};
    files.saveAs();
    EXPECT_EQ(save.Encodings, (QStringList{QStringLiteral("Big5"), QStringLiteral("UTF-8")}));
    EXPECT_EQ(save.EncodingIndex, 2);
    EXPECT_EQ(readFile(path("v.txt")), QByteArray("\xEF\xBB\xBF\xE4\xBB\xAC\n"));

    // New makes a Big5 document again.
    files.newDocument();
    EXPECT_EQ(e.format(), DocumentFormat{});
    e.replaceSelection("\xA4\xA4");
    prompter.files = {path("w.txt")};
    files.saveAs();
    EXPECT_EQ(save.EncodingIndex, 1);
    EXPECT_EQ(readFile(path("w.txt")), QByteArray("\xA4\xA4"));
}

TEST_F(EncodingCommands, ABinaryFileOpensOnlyAfterTheQuestion)
{
    const QByteArray bytes("\x7F" "ELF\0\0\x01\xFF\r\n", 10);
    writeFile(path("a.out"), bytes);
    files.openPath(path("a.out"));
    ASSERT_EQ(prompter.boxes().size(), 1u);
    EXPECT_EQ(prompter.boxes()[0].text, FileCommands::binaryQuestion());
    EXPECT_EQ(prompter.boxes()[0].caption, QStringLiteral("開啟舊檔-確認視窗"));
    EXPECT_EQ(e.length(), 0);
    EXPECT_FALSE(current);

    prompter.clear();
    prompter.confirmations = {true};
    files.openPath(path("a.out"));
    EXPECT_EQ(current, path("a.out"));
    files.save();
    EXPECT_EQ(readFile(path("a.out")), bytes);

    // A text file asks nothing.
    prompter.clear();
    writeFile(path("t.txt"), "\xA5\xD2\r\n");
    files.openPath(path("t.txt"));
    EXPECT_TRUE(prompter.boxes().empty());
    EXPECT_EQ(current, path("t.txt"));
}

} // namespace
