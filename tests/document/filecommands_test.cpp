// The file commands without the main window: which command asks what, with
// which caption, and what each answer does to the text, the file, the
// current path and the caption.
#include "document/filecommands.h"
#include "support/recordingprompter.h"
#include "text/editorarea.h"
#include "text/errors.h"
#include "ui/dialogs.h"
#include "support/files.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = RecordingPrompter::Kind;

// The test maps each value to one method of FileCommands; Close stands for confirmClose, which
// only answers whether the program may end.
enum class Command { New, Open, Save, SaveAs, Close };

// One prompt a command is expected to raise. The rows list them in the order they must appear.
struct Asked
{
    Kind kind;
    // File dialogs carry nullptr here, because the test compares captions for confirmations only.
    const char *caption; // confirmations only
};

// One scenario: the state before the command, the scripted answers, the prompts expected and the
// state afterwards. Rows are filled by position, so a new field belongs at the end with a default,
// or every row must change. The last two fields have defaults, so most rows can stop at writtenTo.
struct Row
{
    // Also becomes the test's name through rowName, so two rows must differ in more than
    // punctuation.
    const char *why;
    Command command;
    bool changed;           // the text is modified before the command
    bool named;             // the document has a file ("doc.txt") before the command
    std::vector<bool> okPresses;                 // answers to the confirmations
    std::vector<std::optional<const char *>> typed; // answers to the file dialogs (a name in the folder, or Cancel)
    std::vector<Asked> asked;
    // After the command:
    const char *text;        // the editor text
    bool modified;
    const char *currentFile; // nullptr: unset
    // With nullptr the test looks at no file on disk.
    const char *writtenTo;   // a file that now holds the text, or nullptr
    bool closes = false;     // Close only: whether the program may end
    // Compared as a prefix, since the path that follows lies in a temporary folder with a
    // different name on each run.
    const char *error = nullptr; // the error raised, if any (the path follows)
};

// The three confirmations ask the same question, so the caption is what tells which command is
// asking.
constexpr const char *kNewCaption = "開啟新檔-確認視窗";
constexpr const char *kOpenCaption = "開啟舊檔-確認視窗";
constexpr const char *kCloseCaption = "關閉程式-確認視窗";

// Each row starts with the text "old", and in.txt on disk holds "loaded". For example, "open: OK,
// then a file loads it" starts changed and unnamed: true answers the confirmation, "in.txt"
// answers the file dialog, and the text ends as "loaded", unmodified, with in.txt as the current
// file. A row that cancels or fails must end with the text, flag and name it began with.
const Row kRows[] = {
    {"new on clean text asks nothing", Command::New, false, true, {}, {}, {}, "", false, nullptr, nullptr},
    {"new on changed text: cancel keeps everything", Command::New, true, true, {false}, {},
     {{Kind::Confirm, kNewCaption}}, "old", true, "doc.txt", nullptr},
    {"new on changed text: OK empties and unnames", Command::New, true, true, {true}, {},
     {{Kind::Confirm, kNewCaption}}, "", false, nullptr, nullptr},
    {"open on clean text goes straight to the dialog", Command::Open, false, false, {}, {"in.txt"},
     {{Kind::OpenFile, nullptr}}, "loaded", false, "in.txt", nullptr},
    {"open on changed text: cancel shows no dialog", Command::Open, true, false, {false}, {},
     {{Kind::Confirm, kOpenCaption}}, "old", true, nullptr, nullptr},
    {"open: OK, then a cancelled dialog changes nothing", Command::Open, true, true, {true}, {std::nullopt},
     {{Kind::Confirm, kOpenCaption}, {Kind::OpenFile, nullptr}}, "old", true, "doc.txt", nullptr},
    {"open: OK, then a file loads it", Command::Open, true, false, {true}, {"in.txt"},
     {{Kind::Confirm, kOpenCaption}, {Kind::OpenFile, nullptr}}, "loaded", false, "in.txt", nullptr},
    {"open: a name typed without extension finds the .txt file", Command::Open, false, false, {}, {"in"},
     {{Kind::OpenFile, nullptr}}, "loaded", false, "in.txt", nullptr},
    {"open: a missing file is an error and changes nothing", Command::Open, true, true, {true}, {"missing.txt"},
     {{Kind::Confirm, kOpenCaption}, {Kind::OpenFile, nullptr}}, "old", true, "doc.txt", nullptr, false,
     "Cannot open file "},
    {"save on an untitled document asks for a name", Command::Save, true, false, {}, {"new"},
     {{Kind::SaveFile, nullptr}}, "old", false, "new.txt", "new.txt"},
    {"save on an untitled document: cancel writes nothing", Command::Save, true, false, {}, {std::nullopt},
     {{Kind::SaveFile, nullptr}}, "old", true, nullptr, nullptr},
    {"save on a named document asks nothing", Command::Save, true, true, {}, {}, {}, "old", false, "doc.txt",
     "doc.txt"},
    {"save as never asks about changed text", Command::SaveAs, true, true, {}, {"other.htm"},
     {{Kind::SaveFile, nullptr}}, "old", false, "other.htm", "other.htm"},
    {"save as: cancel keeps the name and the change", Command::SaveAs, true, true, {}, {std::nullopt},
     {{Kind::SaveFile, nullptr}}, "old", true, "doc.txt", nullptr},
    {"closing clean text asks nothing", Command::Close, false, true, {}, {}, {}, "old", false, "doc.txt", nullptr,
     true},
    {"closing changed text: cancel stays", Command::Close, true, true, {false}, {}, {{Kind::Confirm, kCloseCaption}},
     "old", true, "doc.txt", nullptr, false},
    {"closing changed text: OK ends", Command::Close, true, true, {true}, {}, {{Kind::Confirm, kCloseCaption}}, "old",
     true, "doc.txt", nullptr, true},
};

// Joins real file commands and a real editor to a prompter that answers from queues and records
// what was asked, so no box has to be clicked. Each row gets a fresh folder and fresh objects.
class FileCommandPrompts : public ::testing::TestWithParam<Row>
{
protected:
    // Makes the one file that the open rows load. The rows that type "in" and "new" expect in.txt
    // and new.txt, which is the default extension set here.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile in(dir.filePath("in.txt"));
        ASSERT_TRUE(in.open(QIODevice::WriteOnly));
        in.write("loaded");
        // Puts the buffered bytes on disk before a command opens the file.
        in.close();
        openDialog.Filter = QStringLiteral("文字檔(*.TXT)|*.txt|HTML檔|*.htm|其他(*.*)|*.*");
        openDialog.DefaultExt = QStringLiteral("txt");
        saveDialog.Filter = QStringLiteral("文字檔(*.TXT)|*.txt|其他(*.*)|*.*");
        saveDialog.DefaultExt = QStringLiteral("txt");
    }

    // Takes the expected caption from the same function the program uses, so the test checks that
    // the caption follows the current file, not how it is worded. A null name gives the caption of
    // an untitled document.
    QString captionOf(const char *file) const
    {
        return FileCommands::captionFor(file ? std::optional<QString>(dir.filePath(file)) : std::nullopt);
    }

    QTemporaryDir dir;
    EditorArea editor;
    RecordingPrompter prompter;
    TOpenDialog openDialog;
    TSaveDialog saveDialog;
    std::optional<QString> currentFile;
    QString caption;
    // Declared last because it is built from the members above, which are initialised in the order
    // of their declaration. It works on currentFile and caption directly, so the test reads the
    // results from those two.
    FileCommands commands{editor, prompter, openDialog, saveDialog, currentFile,
                          [this](const QString &c) { caption = c; }};
};

// Sets up the row's state, queues its answers, runs one command, then compares the prompts, the
// editor, the current file, the caption, the written file and the error.
TEST_P(FileCommandPrompts, AskAndAnswer)
{
    const Row &r = GetParam();
    editor.setText("old");
    // Set after the text, so that the flag has the row's value whatever setText did to it.
    editor.setModified(r.changed);
    if (r.named)
        currentFile = dir.filePath("doc.txt");
    // No command has run yet, so the caption is put in step with the name by hand. Rows that
    // change nothing must leave it so.
    caption = captionOf(r.named ? "doc.txt" : nullptr);
    for (bool ok : r.okPresses)
        prompter.confirmations.push_back(ok);
    for (const auto &name : r.typed)
        prompter.files.push_back(name ? std::optional<QString>(dir.filePath(*name)) : std::nullopt);

    QString error;
    bool closes = false;
    // An error is kept instead of ending the test, so that the checks below can still show that a
    // failed open left the text, the name and the caption alone.
    try {
        switch (r.command) {
        case Command::New: commands.newDocument(); break;
        case Command::Open: commands.open(); break;
        case Command::Save: commands.save(); break;
        case Command::SaveAs: commands.saveAs(); break;
        case Command::Close: closes = commands.confirmClose(); break;
        }
    } catch (const PlumoraError &e) {
        error = e.message();
    }

    // Has to stop the test on a mismatch, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(prompter.prompts.size(), r.asked.size());
    for (std::size_t i = 0; i < r.asked.size(); ++i) {
        SCOPED_TRACE(i);
        const RecordingPrompter::Prompt &p = prompter.prompts[i];
        EXPECT_EQ(p.kind, r.asked[i].kind);
        if (p.kind == Kind::Confirm) {
            EXPECT_EQ(p.text, QStringLiteral("未存檔！是否繼續？"));
            EXPECT_EQ(p.caption, QString::fromUtf8(r.asked[i].caption));
            EXPECT_EQ(p.icon, BoxIcon::None);
        }
    }
    EXPECT_TRUE(prompter.confirmations.empty() && prompter.files.empty()) << "an answer was not asked for";

    EXPECT_EQ(editor.text(), QByteArray(r.text));
    EXPECT_EQ(editor.isModified(), r.modified);
    EXPECT_EQ(currentFile, r.currentFile ? std::optional<QString>(dir.filePath(r.currentFile)) : std::nullopt);
    // A command that changes the current file must also announce the new caption, and a cancelled
    // one must not.
    EXPECT_EQ(caption, captionOf(r.currentFile));
    if (r.writtenTo) {
        // The file is compared with the text expected in the editor, so a save has to leave both
        // the same.
        EXPECT_EQ(readFile(dir.filePath(r.writtenTo)), QByteArray(r.text));
    }
    if (r.command == Command::Close) {
        EXPECT_EQ(closes, r.closes);
    }
    if (r.error) {
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(r.error))) << error.toStdString();
    } else {
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

// A large file goes in a part at a time while the event loop runs: timers
// tick, and whatever else asks to open a file or to type meanwhile waits or
// is turned away, so the text that ends up in the editor is the file's.
TEST(OpeningALargeFile, TheLoopRunsMeanwhileAndNothingGetsInBetween)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray big;
    // One line is 4 bytes of double-byte characters, 6 of " line ", 200 of x and 2 of line end,
    // 212 in all, so the loop stops after 197845 lines at 41943140 bytes. The CR LF ends let the
    // editor's text be compared directly with the file's bytes.
    const QByteArray unit = QByteArray("\xA4\xA4\xA4\xE5 line ") + QByteArray(200, 'x') + "\r\n";
    while (big.size() < (40 << 20))
        big += unit;
    const QString bigPath = dir.filePath("big.txt"), otherPath = dir.filePath("other.txt");
    writeFile(bigPath, big);
    writeFile(otherPath, "other");

    EditorArea editor;
    editor.setText("old text");
    editor.setModified(true);
    RecordingPrompter prompter;
    prompter.confirmations = {true}; // give up the old text
    TOpenDialog openDialog;
    TSaveDialog saveDialog;
    std::optional<QString> currentFile;
    QString caption;
    FileCommands commands{editor, prompter, openDialog, saveDialog, currentFile,
                          [&](const QString &c) { caption = c; }};

    int ticks = 0;
    bool modifiedWhileLoading = false;
    QTimer ticker;
    // With an interval of zero the timer fires whenever the event loop has worked off its pending
    // events, so ticks during the load show that the loop was running.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Outside the load, the openPath below would be an ordinary open and would really replace
        // the text.
        if (!editor.isLoading())
            return;
        ++ticks;
        modifiedWhileLoading = modifiedWhileLoading || editor.isModified();
        commands.openPath(otherPath);
        // Sent straight to the editor, so it arrives in the middle of the load without needing the
        // keyboard focus. If it were accepted, an extra "a" would show in the final comparison.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&editor, &key);
    });
    ticker.start();
    // Returns only when the load is over, although the event loop runs inside it; the checks below
    // rely on this.
    commands.openPath(bigPath);
    ticker.stop();

    // More than one tick means that the load gave way to the loop repeatedly, not just once.
    EXPECT_GT(ticks, 1);
    EXPECT_FALSE(modifiedWhileLoading) << "the given-up text still counted as changed";
    EXPECT_FALSE(editor.isLoading());
    EXPECT_EQ(editor.text(), big);
    EXPECT_FALSE(editor.isModified());
    EXPECT_EQ(currentFile, std::optional<QString>(bigPath));
    EXPECT_EQ(prompter.prompts.size(), 1u); // only the question about the old text
}

// Turns the intent into a name Google Test accepts, which allows only letters, digits and
// underscores: "open: OK, then a file loads it" becomes "open__OK__then_a_file_loads_it". The cast
// is needed because isalnum is undefined for negative char values.
std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    std::string name;
    for (const char *p = info.param.why; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, FileCommandPrompts, ::testing::ValuesIn(kRows), rowName);

} // namespace
