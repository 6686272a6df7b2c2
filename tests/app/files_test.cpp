#include "document/filecommands.h"
#include "document/filenames.h"
#include "document/textfile.h"
#include "support/mainwindow.h"
#include "support/files.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

namespace {

class Files : public MainWindow
{
protected:
    void type(const char *text)
    {
        focusEditor();
        QTest::keyClicks(form->Memo1, text);
    }
    const RecordingPrompter::Prompt *lastBox() const { return prompter.lastBox(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(Files, NewAsksOnlyAboutChangedText)
{
    form->N7->trigger();
    EXPECT_TRUE(prompter.boxes().empty());

    type("x");
    prompter.confirmations.push_back(false);
    form->N7->trigger();
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->text, QStringLiteral("未存檔！是否繼續？"));
    EXPECT_EQ(lastBox()->caption, QStringLiteral("開啟新檔-確認視窗"));
    EXPECT_EQ(lastBox()->icon, BoxIcon::None);
    EXPECT_EQ(memo().text(), QByteArray("x"));

    prompter.confirmations.push_back(true);
    form->N7->trigger();
    EXPECT_EQ(memo().length(), 0);
    EXPECT_FALSE(memo().isModified());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
}

TEST_F(Files, OpenAsksBeforeTheDialogAndACancelledDialogChangesNothing)
{
    type("x");
    prompter.confirmations.push_back(true);
    prompter.files.push_back(std::nullopt);
    form->N9->trigger();
    EXPECT_EQ(lastBox()->caption, QStringLiteral("開啟舊檔-確認視窗"));
    EXPECT_EQ(memo().text(), QByteArray("x"));
    EXPECT_TRUE(memo().isModified());
    prompter.clear();
    prompter.confirmations.push_back(false);
    form->N7->trigger();
    EXPECT_EQ(prompter.boxes().size(), 1u); // still asks
}

TEST_F(Files, SaveUntitledGoesThroughSaveAsAndNamesTheFile)
{
    type("abc");
    prompter.files.push_back(dir.filePath("a")); // typed without extension
    form->N27->trigger();
    EXPECT_EQ(readFile(dir.filePath("a.txt")), QByteArray("abc"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--a.txt"));
    EXPECT_EQ(form->currentFile(), dir.filePath("a.txt"));
    EXPECT_FALSE(memo().isModified());
    form->N7->trigger();
    EXPECT_TRUE(prompter.boxes().empty());
}

TEST_F(Files, SaveRewritesTheNamedFileAndSaveAsReplacesWithoutAsking)
{
    const QString path = dir.filePath("post.txt");
    writeFile(path, "old content");
    prompter.files.push_back(path);
    form->N9->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--post.txt"));
    memo().setSelStart(memo().length());
    type("!");
    form->N27->trigger();
    EXPECT_EQ(readFile(path), QByteArray("old content!"));
    EXPECT_TRUE(prompter.boxes().empty());

    const QString other = dir.filePath("other.htm");
    writeFile(other, "<html>");
    prompter.files.push_back(other);
    form->N11->trigger();
    EXPECT_EQ(readFile(other), QByteArray("old content!"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--other.htm"));
    EXPECT_TRUE(prompter.boxes().empty());
}

TEST_F(Files, LineEndsOfEveryKindLoadAsLinesAndSaveAsCrLf)
{
    const QString path = dir.filePath("ends.txt");
    writeFile(path, "a\nb\rc");
    prompter.files.push_back(path);
    form->N9->trigger();
    EXPECT_EQ(memo().lineCount(), 3);
    EXPECT_FALSE(memo().isModified());
    form->N27->trigger();
    EXPECT_EQ(readFile(path), QByteArray("a\r\nb\r\nc"));
}

TEST(CaptionName, FolderIsCutAtTheLastSeparator)
{
    struct Row { const char *path; const char *name; };
    const Row rows[] = {
        {"C:\\文章\\post.txt", "post.txt"},
        {"C:\\文章\\功課.txt", "功課.txt"}, // 功 is A5 5C: its 0x5C is no backslash
        {"D:file.txt", "file.txt"},
        {"\\\\server\\share\\許功蓋.txt", "許功蓋.txt"},
        {"/home/user/文章/功課.txt", "功課.txt"},
        {"/tmp/odd\\name.txt", "odd\\name.txt"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(captionName(QString::fromUtf8(r.path)), QString::fromUtf8(r.name)) << r.path;
}

TEST_F(Files, FailuresShowTheirMessagesAndChangeNothing)
{
    struct Row { const char *name; QString path; bool open; QString message; };
    const QString missing = dir.filePath("missing.txt");
    const QString noFolder = dir.filePath("no/folder/x.txt");
    const QString readOnly = dir.filePath("readonly.txt");
    writeFile(readOnly, "keep me");
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const Row rows[] = {
        {"missing file", missing, true, "Cannot open file " + missing + "."},
        {"missing folder", noFolder, false, "Cannot create file " + noFolder + "."},
        {"read-only file", readOnly, false, "Cannot create file " + readOnly + "."},
    };
    type("changed");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        prompter.files.push_back(r.path);
        prompter.confirmations.push_back(true);
        (r.open ? form->N9 : form->N11)->trigger();
        ASSERT_NE(lastBox(), nullptr);
        EXPECT_EQ(lastBox()->text, r.message);
        EXPECT_EQ(lastBox()->caption, QStringLiteral("Plumora 3.0"));
        EXPECT_EQ(lastBox()->icon, BoxIcon::Error);
        EXPECT_EQ(memo().text(), QByteArray("changed"));
        EXPECT_TRUE(memo().isModified());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
        prompter.confirmations.clear();
    }
    EXPECT_EQ(readFile(readOnly), QByteArray("keep me"));
}

TEST_F(Files, AWriteCutShortLeavesTheOldFileWhole)
{
    const QString path = dir.filePath("big.txt");
    const QByteArray old(3000, 'o');
    writeFile(path, old);
    memo().setText(QByteArray(6000, 'n'));
    // A file-size limit makes the write fail half-way, like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    prompter.files.push_back(path);
    form->N11->trigger();
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->text, QStringLiteral("Failed to Save Stream."));
    EXPECT_EQ(readFile(path), old);
    EXPECT_TRUE(memo().isModified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"big.txt"}); // no temporary left
}

// A file that gets shorter while it is read (here between two blocks of the
// read) fails like a file that cannot be read; before, the program read it
// through a memory map and died of SIGBUS.
TEST_F(Files, AFileThatShrinksWhileOpeningChangesNothing)
{
    const QString named = dir.filePath("named.txt");
    writeFile(named, "named");
    prompter.files.push_back(named);
    form->N9->trigger();
    memo().setSelStart(memo().length());
    type("!");

    const QString path = dir.filePath("big.txt");
    writeFile(path, QByteArray(20 << 20, 'x'));
    bool truncated = false;
    textfile::testing::afterBlockRead = [&](qint64) {
        if (!truncated)
            truncated = QFile::resize(path, 0);
    };
    prompter.confirmations.push_back(true);
    prompter.files.push_back(path);
    form->N9->trigger();
    textfile::testing::afterBlockRead = nullptr;
    EXPECT_TRUE(truncated);
    ASSERT_NE(lastBox(), nullptr);
    EXPECT_EQ(lastBox()->text, "Cannot open file " + path + ".");
    EXPECT_EQ(memo().text(), QByteArray("named!"));
    EXPECT_TRUE(memo().isModified());
    EXPECT_EQ(form->currentFile(), named);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--named.txt"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Files, AReplacedFileKeepsItsPermissions)
{
    const QString path = dir.filePath("perm.txt");
    writeFile(path, "x");
    const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QFile::setPermissions(path, perms);
    memo().setText("y");
    prompter.files.push_back(path);
    form->N11->trigger();
    EXPECT_EQ(readFile(path), QByteArray("y"));
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), perms);
}

TEST_F(Files, ClosingAsksOnlyAboutChangedText)
{
    type("unsaved");
    prompter.confirmations.push_back(false);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(lastBox()->caption, QStringLiteral("關閉程式-確認視窗"));
    EXPECT_EQ(lastBox()->text, QStringLiteral("未存檔！是否繼續？"));
    EXPECT_TRUE(form->isVisible());
    prompter.confirmations.push_back(true);
    EXPECT_TRUE(form->close());
}

TEST_F(Files, ClosingCleanTextAsksNothing)
{
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(prompter.boxes().empty());
}

using Editing = MainWindow;

TEST_F(Editing, ClearForgetsChangesButKeepsCaption)
{
    focusEditor();
    QTest::keyClicks(form->Memo1, "text");
    form->N37->trigger();
    EXPECT_EQ(memo().length(), 0);
    form->N7->trigger();
    EXPECT_TRUE(prompter.boxes().empty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
}

TEST_F(Editing, UndoAndRedoAreTheSameSingleRequest)
{
    memo().setText("abc");
    memo().setModified(false);
    focusEditor();
    memo().setSelStart(3);
    QTest::keyClicks(form->Memo1, "d");
    const char *expected[] = {"abc", "abcd", "abc"};
    QAction *presses[] = {form->N16, form->N23, form->N44};
    for (int i = 0; i < 3; ++i) {
        presses[i]->trigger();
        EXPECT_EQ(memo().text(), QByteArray(expected[i])) << i;
    }
}

TEST_F(Editing, WordWrapKeepsTextAndModifiedFlag)
{
    focusEditor();
    QTest::keyClicks(form->Memo1, "some text");
    form->W1->trigger();
    EXPECT_TRUE(memo().wordWrap());
    form->W1->trigger();
    EXPECT_FALSE(memo().wordWrap());
    EXPECT_EQ(memo().text(), QByteArray("some text"));
    EXPECT_TRUE(memo().isModified());
}

TEST_F(Editing, SendToClipboardFromAComboBoxTakesTheWholeText)
{
    memo().setText("line 1\r\nline 2");
    form->ComboBox3->setFocus();
    QTest::mouseClick(form->SpeedButton15, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("line 1\r\nline 2"));
    EXPECT_EQ(memo().selLength(), memo().length());
}

namespace {

// How many pixels of the editor area are drawn in a strong red.
int redPixels(QWidget *view)
{
    const QImage image = view->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    return n;
}

} // namespace

TEST_F(Editing, FontDialogCancelKeepsAndConfirmAppliesFontAndColour)
{
    memo().setText("MMMM WWWW");
    const QFont before = memo().editorFont();
    prompter.fonts.push_back(std::nullopt);
    form->N31->trigger();
    EXPECT_EQ(memo().editorFont(), before);
    EXPECT_EQ(memo().textColour(), form->FontDialog1->Color);
    EXPECT_EQ(redPixels(memo().viewport()), 0);

    const QFont chosen(QStringLiteral("DejaVu Sans"), 20);
    const QColor red(255, 0, 0);
    prompter.fonts.push_back(RecordingPrompter::FontChoice{chosen, red});
    form->N31->trigger();
    EXPECT_EQ(memo().editorFont(), chosen);
    EXPECT_EQ(memo().textColour(), red);
    EXPECT_GT(redPixels(memo().viewport()), 50); // the text is drawn in the colour
    // Both are offered again next time.
    EXPECT_EQ(form->FontDialog1->Font, chosen);
    EXPECT_EQ(form->FontDialog1->Color, red);
    // A later font keeps the colour.
    prompter.fonts.push_back(RecordingPrompter::FontChoice{before, red});
    form->N31->trigger();
    EXPECT_GT(redPixels(memo().viewport()), 50);
}

// Opening a file and the in-place conversion rewrite the whole text: the
// cursor shows the program busy while the text changes, and not afterwards.
TEST_F(Files, LongWorkShowsABusyCursor)
{
    std::vector<int> shapes;
    QObject::connect(form->Memo1, &EditorArea::textChanging, form->Memo1, [&shapes] {
        shapes.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1);
    });
    const QString path = dir.filePath("post.txt");
    writeFile(path, "[b]x[/b]\r\n");
    prompter.files.push_back(path);
    form->N9->trigger();
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), Qt::WaitCursor), static_cast<long>(shapes.size()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    shapes.clear();
    form->XTHTML1->trigger();
    EXPECT_EQ(memo().text(), QByteArray("<HTML><body><Pre><b>x</b>\r\n</Pre></body></HTML>"));
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(std::count(shapes.begin(), shapes.end(), Qt::WaitCursor), static_cast<long>(shapes.size()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
