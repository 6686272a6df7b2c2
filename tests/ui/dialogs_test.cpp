/*
 * Checks how typed file names become chosen ones, how the file dialog filters and lists folders,
 * and what the file and font dialogs hand back. Some tests call the classes directly or show a
 * dialog without blocking, then poll until its listing is filled in. Those that call Execute,
 * which returns when the dialog closes, first queue a zero-delay timer; it fires inside the modal
 * event loop, finds the dialog through activeModalWidget and plays the user. The fixture gives its
 * tests a temporary folder of sample files and a settings object whose fields carry choices into a
 * dialog and answers back out.
 */
#include "ui/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/stat.h>

namespace {

// Labels and patterns alternate between the bars, giving three entries. FilterIndex counts them
// from 1, so 1 is *.txt, 2 is *.htm and 3 is *.*, while the combo box counts the same entries from
// 0.
const QString kOpenFilter = QStringLiteral("文字檔(*.TXT)|*.txt|HTML檔|*.htm|其他(*.*)|*.*");

// Leaves an empty file at the path. A failed assertion returns from this helper alone, so the
// calling test is marked failed but runs on.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Ends the whole test program when a scope takes longer than it may: a
// listing that hangs would otherwise hang the run.
class Watchdog
{
public:
    // The thread keeps the pointer, not a copy of the text, so the string must outlive the object;
    // a literal does.
    explicit Watchdog(const char *what, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_thread([this, what, limit] {
              std::unique_lock lock(m_mutex);
              // With a predicate, a spurious wake-up does not end the wait. The result is false
              // only when the limit passes with the flag still unset.
              if (!m_done.wait_for(lock, limit, [this] { return m_finished; })) {
                  std::fprintf(stderr, "Watchdog: %s did not finish; the program hangs\n", what);
                  // _Exit runs no destructors or exit handlers, which could themselves block on
                  // the stuck work.
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            // The flag changes under the mutex, so the thread cannot test it, miss the
            // notification and then sleep until the limit. The inner scope frees the mutex before
            // the join, because the waking thread must take it again to finish.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    // Declared last because members are initialised in this order: the thread uses the mutex,
    // condition and flag as soon as it starts.
    std::thread m_thread;
};

// The names a file dialog lists in its current folder.
QStringList listed(QFileDialog &dialog)
{
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return {};
    // The model loads folders in the background, so this sees just the rows that have arrived so
    // far; callers poll until the list is what they expect.
    const QModelIndex folder = model->index(dialog.directory().absolutePath());
    QStringList names;
    for (int i = 0; i < model->rowCount(folder); ++i)
        names << model->index(i, 0, folder).data().toString();
    // Sorting compares character codes, so capitals come first: README stands before a.txt, and
    // expected lists must be written in that order.
    names.sort();
    return names;
}

} // namespace

// --- what a typed name becomes ---------------------------------------------------

TEST(FileDialogNames, TheDefaultExtensionIsAddedOnlyWhereItShouldBe)
{
    QTemporaryDir dir;
    touch(dir.filePath("README"));
    QDir(dir.path()).mkdir("notes.d");
    struct Row
    {
        const char *why;
        FileDialog::Mode mode;
        QString typed;
        QString chosen;
    };
    const Row rows[] = {
        {"open: a name without a dot gets .txt", FileDialog::Mode::Open, dir.filePath("post"), dir.filePath("post.txt")},
        {"open: an existing file of the typed name is taken as typed", FileDialog::Mode::Open, dir.filePath("README"),
         dir.filePath("README")},
        {"open: a name with an extension stays", FileDialog::Mode::Open, dir.filePath("a.htm"), dir.filePath("a.htm")},
        {"open: a dot in the folder does not count", FileDialog::Mode::Open, dir.filePath("notes.d/todo"),
         dir.filePath("notes.d/todo.txt")},
        {"save: a name without a dot gets .txt even when it exists", FileDialog::Mode::Save, dir.filePath("README"),
         dir.filePath("README.txt")},
        {"save: a name with an extension stays", FileDialog::Mode::Save, dir.filePath("b.TXT"), dir.filePath("b.TXT")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        // A new dialog per row keeps one row's FileName from reaching the next.
        FileDialog dialog(r.mode);
        dialog.DefaultExt = QStringLiteral("txt");
        ASSERT_TRUE(dialog.take(r.typed));
        EXPECT_EQ(dialog.FileName, r.chosen);
    }
    // An empty name is refused and leaves the earlier FileName untouched.
    FileDialog dialog(FileDialog::Mode::Open);
    dialog.FileName = QStringLiteral("kept");
    EXPECT_FALSE(dialog.take(QString()));
    EXPECT_EQ(dialog.FileName, QStringLiteral("kept"));
}

// --- the real dialog ----------------------------------------------------------------

class RealFileDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"README", "a.txt", "b.htm", "c.TXT.bak"})
            touch(dir.filePath(QString::fromLatin1(name)));
        settings.Filter = kOpenFilter;
        settings.DefaultExt = QStringLiteral("txt");
    }

    // Shows a dialog set up as `settings`, in `folder`.
    std::unique_ptr<QFileDialog> show(const QString &folder)
    {
        // The caller owns the dialog. show returns at once, before the folder has been listed.
        auto dialog = std::make_unique<QFileDialog>();
        settings.configure(*dialog);
        dialog->setDirectory(folder);
        dialog->show();
        return dialog;
    }

    QTemporaryDir dir;
    TOpenDialog settings;
};

TEST_F(RealFileDialog, FilterEntriesReadAsTheirLabelsOnce)
{
    auto dialog = show(dir.path());
    // This is the object name Qt gives the widget inside its own dialog; a native dialog would
    // have no such child.
    auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    EXPECT_EQ(entries, (QStringList{QStringLiteral("文字檔(*.TXT)"), QStringLiteral("HTML檔"), QStringLiteral("其他(*.*)")}));
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST_F(RealFileDialog, EachEntryListsItsFilesAndOtherListsEveryFile)
{
    struct Row
    {
        int entry;
        QStringList files;
    };
    // c.TXT.bak contains .TXT but does not end in it, so entry 1 leaves it out. README has no dot,
    // so entry 3 must treat *.* as every file and not as a literal pattern.
    const Row rows[] = {
        {1, {"a.txt"}},
        {2, {"b.htm"}},
        {3, {"README", "a.txt", "b.htm", "c.TXT.bak"}}, // names without a dot too
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.entry);
        settings.FilterIndex = r.entry;
        auto dialog = show(dir.path());
        // qWaitFor runs the event loop between checks, which lets the background listing deliver
        // its rows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(*dialog) == r.files; }, 10000)) << listed(*dialog).join(' ').toStdString();
    }
}

TEST_F(RealFileDialog, TheChosenEntryIsRememberedForNextTime)
{
    settings.FilterIndex = 1;
    QTimer::singleShot(0, [this] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Position 2 in the box is the third entry, so FilterIndex must come back as 3.
        dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))->setCurrentIndex(2);
        dialog->selectFile(dir.filePath("README"));
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    ASSERT_TRUE(settings.Execute(nullptr));
    EXPECT_EQ(settings.FilterIndex, 3);
    EXPECT_EQ(settings.FileName, dir.filePath("README"));
}

// The character sets offered stand in a box of their own, the one given
// chosen at first; the one picked is the answer.
TEST_F(RealFileDialog, TheChosenCharacterSetIsTheAnswer)
{
    settings.Encodings = {QStringLiteral("Big5"), QStringLiteral("UTF-8")};
    // EncodingIndex also counts from 1: 2 preselects UTF-8, and picking box position 0 below
    // returns 1, Big5.
    settings.EncodingIndex = 2;
    QTimer::singleShot(0, [this] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto *box = dialog->findChild<QComboBox *>(QStringLiteral("encodings"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->currentText(), QStringLiteral("UTF-8"));
        box->setCurrentIndex(0);
        dialog->selectFile(dir.filePath("a.txt"));
        static_cast<QDialog *>(dialog)->accept();
    });
    ASSERT_TRUE(settings.Execute(nullptr));
    EXPECT_EQ(settings.EncodingIndex, 1);
}

// Listing /proc, /dev or a folder that holds a FIFO must not read any file:
// reading /proc/kmsg, or opening a FIFO nobody writes to, never returns.
TEST_F(RealFileDialog, ListingSpecialFilesNeverHangs)
{
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The entry for every file is needed here, since pipe, self and fd have no extension and the
    // other filters would hide them.
    settings.FilterIndex = 3;
    struct Row
    {
        QString folder;
        QString expected; // a name the listing must reach
    };
    const Row rows[] = {{dir.path(), "README"}, {"/proc", "self"}, {"/dev", "fd"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.folder.toStdString());
        // Made before the inner scope, so it is still counting while the dialog is destroyed and
        // covers a hang there too.
        Watchdog watchdog("listing a folder with special files");
        {
            QFileDialog dialog;
            settings.configure(dialog);
            auto *model = dialog.findChild<QFileSystemModel *>();
            ASSERT_NE(model, nullptr);
            // The signal is connected before the folder is set, so the load cannot finish
            // unnoticed.
            bool loaded = false;
            QObject::connect(model, &QFileSystemModel::directoryLoaded, model,
                             [&](const QString &path) { loaded = loaded || path == r.folder; });
            dialog.setDirectory(r.folder);
            dialog.show();
            // The whole folder is examined, every entry with its icon and type,
            // and the window goes on answering meanwhile.
            EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 20000));
            EXPECT_TRUE(QTest::qWaitFor([&] { return listed(dialog).contains(r.expected); }, 5000));
            // Typing a name in the folder, as the user does, completes against it.
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, r.folder + QStringLiteral("/x.txt"));
            QTest::qWait(300);
        } // closing the dialog waits for its listing to end
    }
}

TEST(NameOnlyIcons, TypesComeFromTheNameAlone)
{
    QTemporaryDir dir;
    // A file named .txt that holds a PNG header is still called text.
    const QString path = dir.filePath("picture.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These eight bytes are the complete PNG signature, enough for detection by content to answer
    // image instead of text.
    f.write("\x89PNG\r\n\x1a\n", 8);
    f.close();
    NameOnlyIconProvider icons;
    // Comparing with the database's own description, not a fixed string, keeps the test
    // independent of the language in use.
    EXPECT_EQ(icons.type(QFileInfo(path)), QMimeDatabase().mimeTypeForName("text/plain").comment());
    EXPECT_FALSE(icons.icon(QFileInfo(path)).isNull());
    EXPECT_EQ(icons.type(QFileInfo(dir.path())), QMimeDatabase().mimeTypeForName("inode/directory").comment());
}

// --- the font dialog -------------------------------------------------------------------

TEST(FontDialog, OffersAColourBesideTheFont)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    FontColourDialog dialog(font, QColor(0, 0, 0));
    ASSERT_GE(dialog.colourBox()->count(), 16);
    EXPECT_EQ(dialog.colourBox()->currentText(), QStringLiteral("黑色"));
    EXPECT_EQ(dialog.selectedFont().family(), font.family());

    // A colour that is none of the named ones is offered too, and kept.
    const QColor odd(12, 34, 56);
    // With no name to select by, the colour must come back exactly as it was given.
    FontColourDialog other(font, odd);
    EXPECT_EQ(other.selectedColour(), odd);
}

TEST(FontDialog, ExecuteTakesTheChosenFontAndColour)
{
    TFontDialog dialog;
    dialog.Font = QFont(QStringLiteral("DejaVu Sans"), 12);
    dialog.Color = QColor(0, 0, 0);
    QTimer::singleShot(0, [] {
        auto *shown = qobject_cast<FontColourDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        shown->colourBox()->setCurrentIndex(shown->colourBox()->findText(QStringLiteral("藍色")));
        QFont bigger = shown->fontChooser()->currentFont();
        bigger.setPointSize(20);
        bigger.setUnderline(true);
        shown->fontChooser()->setCurrentFont(bigger);
        shown->accept();
    });
    ASSERT_TRUE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.Color, QColor(0, 0, 255));
    EXPECT_EQ(dialog.Font.pointSize(), 20);
    EXPECT_TRUE(dialog.Font.underline());

    // Closing the window counts as cancelling: Execute returns false and the blue from the first
    // run stays.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(dialog.Execute(nullptr));
    EXPECT_EQ(dialog.Color, QColor(0, 0, 255));
}
