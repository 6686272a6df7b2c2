// Unsaved text through the main window: restoring a snapshot at start, the
// file commands and closing removing it, and the termination signals keeping
// it while the program ends through its ordinary exit.
#include "app/snapshotnotice.h"
#include "app/termination.h"
#include "document/recovery.h"
#include "support/mainwindow.h"

#include <QDir>
#include <QStatusBar>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <iostream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Fixture for a main window that keeps snapshots in a folder of its own. Text gets into that
// folder in two ways: typed into the editor and written by the window's own keeper, or put there
// by leaveSnapshot() as if an earlier run had left it. The tests then look at the files
// themselves, flushing the writer first where a write or removal may still be pending.
class Recovery : public MainWindow
{
protected:
    void SetUp() override
    {
        // The base class has to go first: the next line already uses the window.
        MainWindow::SetUp();
        // Short delays, so that a snapshot turns up well within the 5000 ms that typeUntilKept()
        // waits.
        form->keepSnapshots(folder(), 30, 30);
    }
    // Two levels below the temporary directory and not created here. NoSnapshotNoQuestion depends
    // on that, as it checks that the folder does not exist.
    QString folder() const { return root.filePath(QStringLiteral("state/plumora")); }
    QStringList snapshots() const { return QDir(folder()).entryList({QStringLiteral("*.snapshot")}, QDir::Files); }
    // Unlike snapshots(), this also lists hidden files and files with other names, so an empty
    // result means that nothing at all was left behind. A folder that does not exist gives an
    // empty list too.
    QStringList everything() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    void type(const char *text)
    {
        focusEditor();
        QTest::keyClicks(form->Memo1, text);
    }
    // Returns once a snapshot file is in the folder. The assertion is inside a helper, so a
    // timeout marks the test as failed but leaves only this function; the caller goes on.
    void typeUntilKept(const char *text)
    {
        type(text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !snapshots().isEmpty(); }, 5000));
    }
    // Reads back the one snapshot in the folder. The writer is flushed before the folder is
    // listed, or a write still under way could be missed. No snapshot, more than one, or a file
    // that cannot be opened gives nullopt, so callers assert on the result before using it.
    std::optional<Snapshot> kept()
    {
        form->recovery()->writer().flush();
        const QStringList names = snapshots();
        if (names.size() != 1)
            return std::nullopt;
        QFile f(QDir(folder()).filePath(names.first()));
        return f.open(QIODevice::ReadOnly) ? parseSnapshot(f.readAll()) : std::nullopt;
    }
    // Goes through a store of its own and not through the window's keeper, so the window has no
    // part in the write.
    void leaveSnapshot(const Snapshot &s) { SnapshotStore(folder()).write(s); }

    // Removes the directory when the fixture is destroyed, which is after TearDown() has run.
    QTemporaryDir root;
};

// A fixed time in UTC, so the snapshots are the same whatever the clock and time zone of the
// machine.
const QDateTime kTaken(QDate(2026, 12, 16), QTime(9, 41, 7), Qt::UTC);

TEST_F(Recovery, RestoredTextComesBackByteForByteWithItsFileAndCaption)
{
    const struct
    {
        const char *what;
        std::optional<QString> file;
        QString caption;
        // What the question must mention: the full path for a named text, although the window
        // caption shows only the file name.
        QString named;
    } rows[] = {
        {"named", QStringLiteral("/home/u/文章/功課.txt"), QStringLiteral("Plumora 3.0--功課.txt"),
         QStringLiteral("/home/u/文章/功課.txt")},
        {"untitled", std::nullopt, QStringLiteral("Plumora 3.0--未命名"), QStringLiteral("未命名")},
    };
    // Big5 with a 0x5C trail byte, lines, a NUL, no line break at the end.
    const QByteArray bytes = cp950::fromUnicode(QStringLiteral("功課\r\n[b]甲[/b]\r\n")) + QByteArray("a\0b", 3);
    for (const auto &row : rows) {
        form->N7->trigger();
        leaveSnapshot({bytes, row.file, kTaken, std::nullopt});
        // Drops what the previous row recorded and queued, so the count of boxes below covers the
        // restore question alone.
        prompter.clear();
        prompter.confirmations.push_back(true);
        form->offerRecoveredText();

        // Has to be an assertion that stops the test, because back() on an empty list is
        // undefined.
        ASSERT_EQ(prompter.boxes().size(), 1u) << row.what;
        const RecordingPrompter::Prompt box = prompter.boxes().back();
        EXPECT_EQ(box.caption, QStringLiteral("復原未存檔的文字")) << row.what;
        EXPECT_TRUE(box.text.contains(row.named)) << qPrintable(box.text);
        EXPECT_EQ(memo().text(), bytes) << row.what;
        EXPECT_TRUE(memo().isModified()) << row.what;
        EXPECT_EQ(form->currentFile(), row.file) << row.what;
        EXPECT_EQ(form->windowTitle(), row.caption) << row.what;

        // Saved now: neither it nor its snapshot is offered again.
        prompter.files.push_back(root.filePath(QStringLiteral("saved.txt")));
        form->N11->trigger();
        form->recovery()->writer().flush();
        EXPECT_TRUE(everything().isEmpty()) << row.what << ": " << qPrintable(everything().join(u' '));
    }
}

// Answering no must both delete the file and leave the window as a plain start would: empty,
// unmodified and untitled, although the snapshot carried a file name.
TEST_F(Recovery, DeclinedSnapshotIsDeletedAndTheStartStaysUntitled)
{
    leaveSnapshot({"old text", QStringLiteral("/p.txt"), kTaken, std::nullopt});
    prompter.confirmations.push_back(false);
    form->offerRecoveredText();
    EXPECT_TRUE(everything().isEmpty()) << qPrintable(everything().join(u' '));
    EXPECT_EQ(memo().text(), QByteArray());
    EXPECT_FALSE(memo().isModified());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名"));
}

TEST_F(Recovery, NoSnapshotNoQuestion)
{
    form->offerRecoveredText();
    EXPECT_TRUE(prompter.boxes().empty());
    EXPECT_FALSE(QFileInfo::exists(folder())); // nothing is made before there is text to keep
}

TEST_F(Recovery, FileCommandsThatLeaveTheTextCleanRemoveItsSnapshot)
{
    QFile existing(root.filePath(QStringLiteral("existing.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("on disk");
    existing.close();
    const struct
    {
        const char *what;
        QAction *TForm1::*action;
        // The answer to the unsaved-text question; nullopt where the command is expected to ask
        // none.
        std::optional<bool> confirm;
        // The answer to the file dialog; nullopt for a dialog that is cancelled or does not
        // appear.
        std::optional<QString> chosen;
        bool kept;
    } rows[] = {
        {"save (through save as)", &TForm1::N27, std::nullopt, root.filePath(QStringLiteral("a.txt")), false},
        {"save as", &TForm1::N11, std::nullopt, root.filePath(QStringLiteral("b.txt")), false},
        {"new", &TForm1::N7, true, std::nullopt, false},
        {"open", &TForm1::N9, true, existing.fileName(), false},
        {"new, cancelled", &TForm1::N7, false, std::nullopt, true},
        {"save as, cancelled", &TForm1::N11, std::nullopt, std::nullopt, true},
    };
    for (const auto &row : rows) {
        form->N7->trigger();
        prompter.confirmations.clear();
        typeUntilKept(row.what);
        if (row.confirm)
            prompter.confirmations.push_back(*row.confirm);
        // A file answer is queued when the row names a file or when no question is expected. "save
        // as, cancelled" has neither value, so it queues a nullopt, which cancels the dialog.
        // "new" has a confirmation and no file, so nothing is queued for it.
        if (row.chosen || !row.confirm)
            prompter.files.push_back(row.chosen);
        (form->*row.action)->trigger();
        form->recovery()->writer().flush();
        EXPECT_EQ(!snapshots().isEmpty(), row.kept) << row.what;
        // Clean up for the next row without a question.
        memo().setModified(false);
        form->N7->trigger();
        form->recovery()->writer().flush();
    }
}

TEST_F(Recovery, ClosingAfterTheQuestionLeavesNothingCancellingKeepsIt)
{
    typeUntilKept("unsaved");
    prompter.confirmations.push_back(false);
    form->close();
    form->recovery()->writer().flush();
    EXPECT_EQ(snapshots().size(), 1); // still open, still kept

    prompter.confirmations.push_back(true);
    form->close();
    // After an accepted close, finish() leaves the folder empty. After a termination signal the
    // same call leaves the snapshot in place, as the signal tests below check.
    form->recovery()->finish();
    EXPECT_TRUE(everything().isEmpty()) << qPrintable(everything().join(u' '));
}

TEST_F(Recovery, RestoredTextComesFirstAndTheGivenFileOpensAfterTheUnsavedTextQuestion)
{
    // A small file, and one that goes into the editor in parts (more than
    // the 2 MB load slice), the event loop turning in between.
    const QByteArray line = "a line of the given file\r\n";
    // The division rounds down, so the extra lines take the text past the slice: 2097152 / 26 is
    // 80659, and 80661 lines of 26 bytes make 2097186 bytes.
    const QByteArray large = line.repeated((2 << 20) / line.size() + 2);
    const Snapshot left{"restored text", std::nullopt, kTaken, std::nullopt};
    const QString path = root.filePath(QStringLiteral("other.txt"));
    for (const QByteArray &contents : {QByteArray("other file"), large}) {
        for (const bool open : {false, true}) {
            const std::string what = std::to_string(contents.size()) + (open ? " bytes, opened" : " bytes, kept");
            // A round that kept the restored text ends with it still modified. Clearing the flag
            // lets the new-document command run without a question.
            memo().setModified(false);
            form->N7->trigger();
            form->recovery()->writer().flush();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(contents);
            file.close();
            leaveSnapshot(left);
            prompter.clear();
            prompter.confirmations = {true, open}; // restore; then go on to the file or not

            // Both questions come up inside this one call and take the queued answers in order,
            // the restore question first.
            form->startUp(path);
            form->recovery()->writer().flush();

            ASSERT_EQ(prompter.boxes().size(), 2u) << what;
            EXPECT_EQ(prompter.boxes()[0].caption, QStringLiteral("復原未存檔的文字")) << what;
            EXPECT_EQ(prompter.boxes()[1].caption, QStringLiteral("開啟舊檔-確認視窗")) << what;
            if (open) {
                EXPECT_EQ(memo().text(), contents) << what;
                EXPECT_FALSE(memo().isModified()) << what;
                EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--other.txt")) << what;
                EXPECT_TRUE(snapshots().isEmpty()) << what; // the restored text was let go
            } else {
                EXPECT_EQ(memo().text(), left.bytes) << what;
                EXPECT_TRUE(memo().isModified()) << what;
                EXPECT_EQ(form->windowTitle(), QStringLiteral("Plumora 3.0--未命名")) << what;
                const std::optional<Snapshot> s = kept();
                ASSERT_TRUE(s) << what;
                EXPECT_EQ(s->bytes, left.bytes) << what;
            }
        }
    }
}

// --- when snapshots cannot be written ------------------------------------------

TEST_F(Recovery, TheWriterHearsOnceWhenSnapshotsStopAndOnceWhenTheyWorkAgain)
{
    SnapshotNotice &notice = *form->snapshotNotice();
    // Cuts the time the "works again" message stays up, so that the wait for it to hide is short.
    notice.setRecoveredShownFor(50);
    const QByteArray dir = QFile::encodeName(folder());
    const auto makeFolder = [&] { return QDir().mkpath(folder()); };
    // A lazy unmount: it detaches the folder at once, even if something still has a file open in
    // it.
    const auto unmount = [&] { ::umount2(dir.constData(), MNT_DETACH); };
    rlimit fileSize{};
    ::getrlimit(RLIMIT_FSIZE, &fileSize);
    // Each way the state folder cannot take a snapshot that can be made
    // here; a row that cannot be made (no right to mount) is left out.
    const struct
    {
        const char *what;
        // Returns false when the condition cannot be set up here; the row is then skipped and mend
        // is not called, so a spoil that fails halfway has to undo its own part.
        std::function<bool()> spoil;
        std::function<void()> mend;
    } rows[] = {
        {"a file in the folder's place",
         [&] {
             // Only the parent is made, since the file has to take the folder's own name.
             QDir().mkpath(QFileInfo(folder()).path());
             QFile f(folder());
             return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
         },
         [&] { QFile::remove(folder()); }},
        {"a folder of another user",
         [&] { return makeFolder() && ::chown(dir.constData(), 65534, 65534) == 0; },
         [&] { [[maybe_unused]] const int rc = ::chown(dir.constData(), ::geteuid(), ::getegid()); }},
        {"a read-only file system",
         [&] {
             // Binding the folder onto itself makes it a mount point, which the next call can then
             // turn read-only without touching the rest of the file system.
             if (!makeFolder() || ::mount(dir.constData(), dir.constData(), nullptr, MS_BIND, nullptr) != 0)
                 return false;
             if (::mount(nullptr, dir.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
                 return true;
             // The bind mount is already in place at this point and would otherwise stay over the
             // folder.
             unmount();
             return false;
         },
         unmount},
        {"a full disk",
         [&] { return makeFolder() && ::mount("tmpfs", dir.constData(), "tmpfs", 0, "size=16k,mode=0700") == 0; },
         unmount},
        {"the file-size limit",
         [&] {
             // Only the soft limit is lowered. With the hard limit unchanged, the process may
             // raise it again without special rights. The text below is 65536 bytes, far more than
             // these 4096.
             const rlimit small{4096, fileSize.rlim_max};
             return ::setrlimit(RLIMIT_FSIZE, &small) == 0;
         },
         [&] { ::setrlimit(RLIMIT_FSIZE, &fileSize); }},
    };
    // More than the full disk or the limit has room for.
    const QByteArray text = QByteArray(64 << 10, 'x');
    for (const auto &row : rows) {
        memo().setModified(false);
        form->N7->trigger();
        form->recovery()->writer().flush();
        QApplication::processEvents();
        // The rows leave either a folder or a plain file under this name, so both kinds of removal
        // are tried.
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
        if (!row.spoil()) {
            std::cout << "[ LEFT OUT ] " << row.what << ": cannot be made here\n";
            continue;
        }
        int stopped = 0, working = 0;
        // Counts the changes in each direction, so that a repeated report would show up as a 2.
        const QMetaObject::Connection counting = QObject::connect(
            form->recovery(), &RecoveryKeeper::snapshotsWorkChanged, [&](bool ok) { ++(ok ? working : stopped); });

        memo().setText(text + row.what);
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice.isVisible(); }, 5000)) << row.what;
        EXPECT_EQ(notice.text(), SnapshotNotice::failingText()) << row.what;
        EXPECT_TRUE(form->StatusPanel0->isVisible()) << row.what; // the caret field stays
        // Another snapshot that fails says nothing new.
        const std::uint64_t before = form->recovery()->writer().completed();
        type("y");
        // Waits for the writer's count to pass the value read before the key was typed. The count
        // also moves on for a snapshot that fails, which makes it usable while the folder is still
        // spoiled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->recovery()->writer().completed() > before; }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(stopped, 1) << row.what;
        EXPECT_TRUE(notice.isVisible()) << row.what;

        row.mend();
        type("z");
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice.text() == SnapshotNotice::recoveredText(); }, 5000))
            << row.what;
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice.isHidden(); }, 5000)) << row.what;
        EXPECT_EQ(working, 1) << row.what;
        EXPECT_EQ(stopped, 1) << row.what;
        const std::optional<Snapshot> s = kept();
        ASSERT_TRUE(s) << row.what;
        EXPECT_TRUE(s->bytes.startsWith("yz")) << row.what; // typed at the caret, at the start
        // The lambda holds this round's counters by reference, so it must not stay connected into
        // the next round.
        QObject::disconnect(counting);
    }
}

// No home folder at all (HOME unset, none in the password database): no
// folder to keep snapshots in, and the writer is told so.
TEST_F(Recovery, WithoutAnyFolderTheWriterIsTold)
{
    // A null folder name stands for the missing home and replaces the folder given in SetUp().
    form->keepSnapshots(QString(), 30, 30);
    type("nowhere");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->snapshotNotice()->isVisible(); }, 5000));
    EXPECT_EQ(form->snapshotNotice()->text(), SnapshotNotice::failingText());
    EXPECT_FALSE(form->recovery()->keepForSession());
}

TEST_F(Recovery, WhileSnapshotsWorkTheWindowLooksAsWithoutThem)
{
    // The window to compare with: it is never told to keep snapshots. It gets the same size, so
    // differing geometry could only come from the notice taking up room.
    TForm1 plain(&prompter);
    plain.resize(form->size());
    plain.show();
    typeUntilKept("kept");
    QApplication::processEvents();
    EXPECT_TRUE(form->snapshotNotice()->isHidden());
    EXPECT_EQ(form->StatusPanel0->geometry(), plain.StatusPanel0->geometry());
    EXPECT_EQ(form->StatusBar1->geometry(), plain.StatusBar1->geometry());
    EXPECT_EQ(form->Memo1->geometry(), plain.Memo1->geometry());
}

// --- termination signals ----------------------------------------------------------

class Termination : public Recovery
{
protected:
    void TearDown() override
    {
        // Goes before the base teardown because its callback uses the window. Deleting it is
        // harmless when runLoop() was never called, as the pointer is then null.
        delete catcher; // back to the default actions
        Recovery::TearDown();
    }
    // Runs the application's event loop the way main() does, with `whileRunning`
    // called from inside it; returns the loop's exit code.
    int runLoop(std::function<void()> whileRunning)
    {
        // Overwrites the pointer without deleting the old object, so a test that runs the loop
        // more than once deletes the catcher in between.
        catcher = endNormallyOnTermination(*qApp, [this] { form->recovery()->keepNow(); });
        // A zero timer fires only once the loop is turning, so the signal is raised while exec()
        // is running.
        QTimer::singleShot(0, qApp, std::move(whileRunning));
        // A loop that does not end fails the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        // 99 cannot be mistaken for the 0 that the tests expect from a normal end.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        return QCoreApplication::exec();
    }
    TerminationSignals *catcher = nullptr;
};

TEST_F(Termination, EachSignalKeepsTheTextAndEndsTheLoopNormally)
{
    for (const int signo : {SIGTERM, SIGHUP, SIGINT}) {
        memo().clearText();
        // Removes the catcher of the previous signal before runLoop() installs another; in the
        // first round this is a null pointer.
        delete catcher;
        form->keepSnapshots(folder(), 60000, 60000); // no timer writes it: the signal must
        // The signal number makes each text different, so a snapshot left from an earlier round
        // could not pass for this one.
        const QByteArray text = "typed right before signal " + QByteArray::number(signo);
        type(text.constData());
        const int rc = runLoop([signo] { ::raise(signo); });
        EXPECT_EQ(rc, 0) << signo;
        const std::optional<Snapshot> s = kept();
        ASSERT_TRUE(s) << signo;
        EXPECT_EQ(s->bytes, text) << signo;
        form->recovery()->finish(); // main() goes on to its ordinary end
        EXPECT_EQ(snapshots().size(), 1) << signo;
        // Empties the folder for the next signal, as kept() accepts exactly one snapshot.
        QDir(folder()).removeRecursively();
    }
}

TEST_F(Termination, ASignalDuringTheCloseQuestionKeepsTheText)
{
    // A window that shows the real question box.
    delete form;
    // Built without the recording prompter and stored in the fixture's own pointer, so the helpers
    // and the callback in runLoop() work on this window.
    form = new TForm1;
    form->show();
    form->keepSnapshots(folder(), 60000, 60000);
    type("half a post");
    const int rc = runLoop([this] {
        // Has to be started before close(), which does not return while the question is up. The
        // timer fires inside the box's own event loop.
        QTimer::singleShot(200, [] { ::raise(SIGTERM); });
        form->close();
    });
    EXPECT_EQ(rc, 0);
    // The box must have gone together with the loop, not be left on screen.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(w) && w->isVisible()) << "a question is still up";
    EXPECT_TRUE(form->isVisible()); // the question was not answered with OK
    const std::optional<Snapshot> s = kept();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->bytes, QByteArray("half a post"));
}

} // namespace
