// The main window. Its components are public members named as in the
// window's design, and each of its event handlers keeps the name of the
// control it was first made for. A handler is a few lines that call into the
// subsystem that owns the command; the handlers are defined next to their
// subsystem (markup/form1_markup.cpp, document/form1_files.cpp, ...).
#pragma once

#include "app/errorbox.h"

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>

class EditorArea;
class QAction;
class QLabel;
class QTimer;
class QLineEdit;
class QMenu;
class QMenuBar;
class QStatusBar;
class QFrame;
class TSpeedButton;
class TBevel;
class TComboBox;
class TOpenDialog;
class TSaveDialog;
class TFontDialog;
class TPrinterSetupDialog;
class TFindDialog;
class TReplaceDialog;
class TQXTrayIcon;
class TImageList;
class KeyRouter;
class FileCommands;
class RecoveryKeeper;
class SnapshotNotice;
struct Snapshot;
class Prompter;

class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Every question and message of the window's commands goes through the
    // prompter; without one, the window shows the real dialogs.
    explicit TForm1(Prompter *prompter = nullptr, QWidget *parent = nullptr);
    ~TForm1() override;

    Prompter &prompter() const { return *m_prompter; }

    // --- bars -------------------------------------------------------------
    QFrame *Panel1 = nullptr; // ZQM format toolbar
    QFrame *Panel2 = nullptr; // general toolbar
    QFrame *Panel3 = nullptr; // ZQM font toolbar
    QFrame *Panel4 = nullptr; // symbol bar
    QFrame *Panel5 = nullptr; // custom-symbol group

    TSpeedButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
                 *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr,
                 *SpeedButton7 = nullptr, *SpeedButton8 = nullptr, *SpeedButton9 = nullptr,
                 *SpeedButton10 = nullptr, *SpeedButton11 = nullptr, *SpeedButton12 = nullptr,
                 *SpeedButton13 = nullptr, *SpeedButton14 = nullptr, *SpeedButton15 = nullptr,
                 *SpeedButton16 = nullptr, *SpeedButton17 = nullptr, *SpeedButton18 = nullptr,
                 *SpeedButton19 = nullptr, *SpeedButton20 = nullptr, *SpeedButton21 = nullptr,
                 *SpeedButton22 = nullptr, *SpeedButton23 = nullptr, *SpeedButton24 = nullptr,
                 *SpeedButton25 = nullptr, *SpeedButton26 = nullptr, *SpeedButton27 = nullptr,
                 *SpeedButton28 = nullptr, *SpeedButton29 = nullptr, *SpeedButton30 = nullptr,
                 *SpeedButton31 = nullptr, *SpeedButton32 = nullptr, *SpeedButton33 = nullptr,
                 *SpeedButton34 = nullptr, *SpeedButton35 = nullptr, *SpeedButton36 = nullptr,
                 *SpeedButton37 = nullptr, *SpeedButton38 = nullptr, *SpeedButton39 = nullptr,
                 *SpeedButton40 = nullptr, *SpeedButton41 = nullptr, *SpeedButton42 = nullptr,
                 *SpeedButton43 = nullptr, *SpeedButton44 = nullptr, *SpeedButton45 = nullptr,
                 *SpeedButton46 = nullptr, *SpeedButton47 = nullptr, *SpeedButton48 = nullptr,
                 *SpeedButton49 = nullptr, *SpeedButton50 = nullptr;

    TBevel *Bevel1 = nullptr, *Bevel2 = nullptr, *Bevel3 = nullptr, *Bevel4 = nullptr,
           *Bevel5 = nullptr, *Bevel6 = nullptr, *Bevel7 = nullptr, *Bevel8 = nullptr,
           *Bevel9 = nullptr, *Bevel10 = nullptr, *Bevel11 = nullptr, *Bevel12 = nullptr;

    TComboBox *ComboBox1 = nullptr; // font name
    TComboBox *ComboBox2 = nullptr; // size
    TComboBox *ComboBox3 = nullptr; // colour
    QLineEdit *Edit1 = nullptr;     // custom symbol
    QLabel *Label1 = nullptr, *Label2 = nullptr;

    EditorArea *Memo1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr; // the status bar's only panel

    // --- menus ------------------------------------------------------------
    QMenuBar *MainMenu1 = nullptr;
    QMenu *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N28 = nullptr, *N53 = nullptr, *N4 = nullptr,
          *N43 = nullptr, *N6 = nullptr;
    QAction *N7 = nullptr, *N9 = nullptr, *N27 = nullptr, *N11 = nullptr, *N12 = nullptr, *HTML3 = nullptr,
            *N5 = nullptr, *N25 = nullptr, *N26 = nullptr, *N14 = nullptr, *N15 = nullptr, *N16 = nullptr,
            *N23 = nullptr, *N17 = nullptr, *N18 = nullptr, *N19 = nullptr, *N20 = nullptr, *N21 = nullptr,
            *N37 = nullptr, *N10 = nullptr, *N22 = nullptr, *N24 = nullptr, *N39 = nullptr, *ZQM1 = nullptr,
            *ZQM2 = nullptr, *N40 = nullptr, *N42 = nullptr, *N29 = nullptr, *N30 = nullptr, *N31 = nullptr,
            *N13 = nullptr, *W1 = nullptr, *N33 = nullptr, *N34 = nullptr, *N36 = nullptr, *N35 = nullptr,
            *N41 = nullptr, *N32 = nullptr, *N38 = nullptr, *XTHTML1 = nullptr, *N8 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N44 = nullptr, *N45 = nullptr, *N46 = nullptr, *N47 = nullptr, *N48 = nullptr, *N49 = nullptr,
            *N51 = nullptr, *N50 = nullptr, *N52 = nullptr;

    // --- non-visual components ---------------------------------------------
    TOpenDialog *OpenDialog1 = nullptr;
    TSaveDialog *SaveDialog1 = nullptr;
    TFontDialog *FontDialog1 = nullptr;
    TPrinterSetupDialog *PrinterSetupDialog1 = nullptr;
    TFindDialog *FindDialog1 = nullptr;
    TReplaceDialog *ReplaceDialog1 = nullptr;
    TQXTrayIcon *QXTrayIcon1 = nullptr;
    TImageList *ImageList1 = nullptr;

    // --- event handlers ----------------------------------------------------
    // Editing services
    void SpeedButton15Click(QObject *Sender);
    void SpeedButton16Click(QObject *Sender);
    void SpeedButton17Click(QObject *Sender);
    void SpeedButton48Click(QObject *Sender);
    void SpeedButton22Click(QObject *Sender);
    void SpeedButton23Click(QObject *Sender);
    void SpeedButton24Click(QObject *Sender);
    void N22Click(QObject *Sender);
    void N15Click(QObject *Sender);
    void N31Click(QObject *Sender);
    void N24Click(QObject *Sender);
    void N39Click(QObject *Sender);
    void ZQM1Click(QObject *Sender);
    void ZQM2Click(QObject *Sender);
    void W1Click(QObject *Sender);
    // Markup tags
    void SpeedButton1Click(QObject *Sender);
    void SpeedButton2Click(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void SpeedButton6Click(QObject *Sender);
    void SpeedButton7Click(QObject *Sender);
    void SpeedButton8Click(QObject *Sender);
    void SpeedButton9Click(QObject *Sender);
    void SpeedButton10Click(QObject *Sender);
    void SpeedButton11Click(QObject *Sender);
    void SpeedButton12Click(QObject *Sender);
    void SpeedButton13Click(QObject *Sender);
    void SpeedButton14Click(QObject *Sender);
    void ComboBox1Change(QObject *Sender);
    void ComboBox2Change(QObject *Sender);
    void ComboBox3Change(QObject *Sender);
    // Symbol palette
    void SpeedButton25Click(QObject *Sender);
    void SpeedButton26Click(QObject *Sender);
    void SpeedButton27Click(QObject *Sender);
    void SpeedButton28Click(QObject *Sender);
    void SpeedButton29Click(QObject *Sender);
    void SpeedButton30Click(QObject *Sender);
    void SpeedButton31Click(QObject *Sender);
    void SpeedButton32Click(QObject *Sender);
    void SpeedButton33Click(QObject *Sender);
    void SpeedButton34Click(QObject *Sender);
    void SpeedButton35Click(QObject *Sender);
    void SpeedButton36Click(QObject *Sender);
    void SpeedButton37Click(QObject *Sender);
    void SpeedButton38Click(QObject *Sender);
    void SpeedButton39Click(QObject *Sender);
    void SpeedButton40Click(QObject *Sender);
    void SpeedButton41Click(QObject *Sender);
    void SpeedButton42Click(QObject *Sender);
    void SpeedButton43Click(QObject *Sender);
    void SpeedButton44Click(QObject *Sender);
    void SpeedButton45Click(QObject *Sender);
    void SpeedButton46Click(QObject *Sender);
    void SpeedButton47Click(QObject *Sender);
    // Post templates and post time
    void N33Click(QObject *Sender);
    void N34Click(QObject *Sender);
    void N36Click(QObject *Sender);
    void N35Click(QObject *Sender);
    void N41Click(QObject *Sender);
    void N38Click(QObject *Sender);
    // HTML page commands
    void HTML3Click(QObject *Sender);
    void XTHTML1Click(QObject *Sender);
    // Document files
    void N7Click(QObject *Sender);
    void SpeedButton18Click(QObject *Sender);
    void N27Click(QObject *Sender);
    void SpeedButton19Click(QObject *Sender);
    // Caret position display
    void Memo1KeyUp(QObject *Sender, int Key, Qt::KeyboardModifiers Shift);
    void Memo1MouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void FormShow(QObject *Sender);
    // Find and replace
    void N29Click(QObject *Sender);
    void N30Click(QObject *Sender);
    void FindDialog1Find(QObject *Sender);
    void ReplaceDialog1Replace(QObject *Sender);
    // Printing
    void N26Click(QObject *Sender);
    // Tray integration
    void QXTrayIcon1ShortCut(QObject *Sender);
    void N42Click(QObject *Sender);
    // Help
    void SpeedButton20Click(QObject *Sender);

    // The current document's path; unset for an untitled document.
    const std::optional<QString> &currentFile() const { return CurrentFile; }

    // Opens a file that the desktop hands over (command line, a drop from a
    // file manager) as the open command opens the file its dialog names.
    void openGivenFile(const QString &path);

    // Unsaved text kept in snapshots in `folder` and offered back at a later
    // start; off until the program turns it on. A snapshot follows the last
    // change after pauseMs, and a change waits at most longestMs for one
    // (the defaults are RecoveryKeeper::Timing's).
    void keepSnapshots(const QString &folder, int pauseMs = 1000, int longestMs = 3500);
    RecoveryKeeper *recovery() const { return m_recovery.get(); }
    // In the status bar, shown only while snapshots cannot be written and
    // shortly once they are again; null until keepSnapshots.
    SnapshotNotice *snapshotNotice() const { return m_snapshotNotice; }
    // Offers the text that earlier instances left unsaved.
    void offerRecoveredText();
    // The start's own steps, one after the other and never one inside
    // another: the text left unsaved is offered first, then a file the
    // desktop handed over (none when empty) opens as the open command opens
    // it, after the unsaved-text question if a restored text is in the way.
    void startUp(const QString &givenFile);
    // A snapshot's text, path and caption come back; the text counts as changed.
    void restoreSnapshot(const Snapshot &s);
    // The session ends and the unsaved text could not be kept: the
    // unsaved-text question; true when the user lets the text go.
    bool letTextGoAtSessionEnd();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void setupToolbars();
    void setupFontToolbar();
    void setupSymbolBar();
    void setupEditor();
    void setupMenus();
    void setupPopupMenu();
    void setupDialogs();
    void setupTray();
    void setupTabOrder();
    void setupFindDialogs();
    void setupDesktop();
    void applyThemeColours();
    // The unsaved-text question before the window closes; true to close.
    bool confirmClose();
    // Every way of ending the program passes the unsaved-text question.
    void setupClosePaths();
    // The status bar's fields for a document that is not Big5 (its
    // character set) and for characters that Big5 lacked and that changed.
    void setupFormatFields();
    void showDocumentFormat();
    void reportReplacedCharacters(int count);
    void showWelcomeBalloon();

    // The one way a control's event reaches a handler: `run` calls the
    // handler with what the signal carries, and an error that escapes it is
    // shown in the error box.
    template <typename Control, typename Signal, typename Run>
    void bindEvent(Control *control, Signal signal, Run run)
    {
        connect(control, signal, this, [run](const auto &...args) { errorbox::guard([&] { run(args...); }); });
    }
    // A click, change or menu handler, run with the control as its Sender.
    template <typename Control, typename Signal>
    void bindHandler(Control *control, Signal signal, void (TForm1::*handler)(QObject *))
    {
        bindEvent(control, signal, [this, control, handler](const auto &...) { (this->*handler)(control); });
    }

    std::optional<QString> CurrentFile;
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter *m_prompter = nullptr;
    KeyRouter *m_keyRouter = nullptr;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<RecoveryKeeper> m_recovery;
    SnapshotNotice *m_snapshotNotice = nullptr;
    QLabel *m_formatField = nullptr;
    QLabel *m_replacedNotice = nullptr;
    QTimer *m_replacedHide = nullptr;
    // After a file command: a clean text needs no snapshot.
    void settleRecovery();
    bool m_shown = false;
    bool m_closeConfirmed = false;
    bool m_applyingTheme = false;
};
