// The main window's dialogs and message boxes. Each shows the real dialog;
// tests queue answers in advance (the answers are taken instead of showing
// the dialog) and read back what was shown.
#pragma once

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

// File dialogs. Filter as stored: "description|pattern|description|pattern".
class TFileDialog
{
public:
    enum class Mode { Open, Save };
    explicit TFileDialog(Mode mode) : m_mode(mode) {}

    QString Filter;
    QString DefaultExt;
    int FilterIndex = 1; // 1-based, as stored
    QString FileName;    // the name last chosen; offered again next time

    // Shows the dialog; false when cancelled. FileName holds the chosen path.
    bool Execute(QWidget *parent);

    // Qt's name filters for Filter ("文字檔(*.TXT) (*.txt)", ...).
    QStringList nameFilters() const;
    // A name typed without an extension gets DefaultExt.
    QString withDefaultExtension(const QString &path) const;

    // Test seam: the next Execute() takes this answer (nullopt = cancel).
    static std::deque<std::optional<QString>> &queuedAnswers();

private:
    Mode m_mode;
};

class TOpenDialog : public TFileDialog
{
public:
    TOpenDialog() : TFileDialog(Mode::Open) {}
};

class TSaveDialog : public TFileDialog
{
public:
    TSaveDialog() : TFileDialog(Mode::Save) {}
};

// The font dialog: opens with its own font, which becomes the one confirmed.
class TFontDialog
{
public:
    QFont Font;
    bool Execute(QWidget *parent);

    static std::deque<std::optional<QFont>> &queuedAnswers();
};

// The printer set-up dialog over the program's printer.
class TPrinterSetupDialog
{
public:
    TPrinterSetupDialog();
    ~TPrinterSetupDialog();
    // The printer, made when first asked for: it loads the system's print
    // support, which the program need not pay for until it prints.
    QPrinter &printer();
    bool Execute(QWidget *parent);

    // Test seam: a queued answer is a function that sets the printer up
    // (for example to print into a PDF file), or nullopt for cancel.
    static std::deque<std::optional<std::function<void(QPrinter &)>>> &queuedAnswers();

private:
    std::unique_ptr<QPrinter> m_printer;
};

// Message boxes of the program, with a record of what was shown for tests.
namespace messages {

struct Shown
{
    QString text;
    QString caption;
    QMessageBox::Icon icon;
};

// OK/Cancel confirmation without an icon, OK first and default.
// Returns true for OK.
bool confirm(QWidget *parent, const QString &text, const QString &caption);
// A box with one OK button.
void inform(QWidget *parent, const QString &text, const QString &caption, QMessageBox::Icon icon);

// Test seam.
std::deque<bool> &queuedConfirmations();
std::vector<Shown> &shownBoxes();
bool &answerAutomatically(); // when true, boxes are recorded, not shown

} // namespace messages
