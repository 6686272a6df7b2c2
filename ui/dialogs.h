// The common dialogs of the main window: files, font and colour, printer
// set-up. Each object keeps its settings and last answer between runs and
// shows the real dialog when executed; a Prompter decides whether it is.
#pragma once

#include <QFileIconProvider>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>

class QComboBox;
class QFileDialog;
class QFontDialog;
class QPrinter;
class QWidget;

class FileDialog
{
public:
    enum class Mode { Open, Save };
    explicit FileDialog(Mode mode) : m_mode(mode) {}
    virtual ~FileDialog() = default;

    Mode mode() const { return m_mode; }

    // Pairs of label and pattern: "文字檔(*.TXT)|*.txt|其他(*.*)|*.*".
    QString Filter;
    QString DefaultExt;
    int FilterIndex = 1; // the entry chosen, counted from 1
    QString FileName;    // the path last chosen; offered again next time
    // A choice of character sets shown below the filters when not empty
    // (labels); EncodingIndex is the one chosen, counted from 1.
    QStringList Encodings;
    int EncodingIndex = 1;

    // Shows the dialog; false when cancelled. FileName holds the chosen path.
    bool Execute(QWidget *parent);

    // Takes a path as the dialog's answer, the way a confirmed dialog does:
    // FileName becomes the path the command works on. False for no name.
    bool take(const QString &typed);

    // Sets a Qt file dialog up as this one: mode, labels and patterns, the
    // chosen entry and name, and a listing that never reads a file.
    void configure(QFileDialog &dialog) const;

    // The filter labels as the user reads them, one per entry.
    QStringList filterLabels() const;
    // Qt's name filters, one per entry: the label, then the patterns Qt
    // matches ("*.*" becomes "*", so names without a dot are listed too).
    QStringList nameFilters() const;
    // A name typed without an extension gets DefaultExt; on opening, not
    // when a file of the typed name exists.
    QString withDefaultExtension(const QString &path) const;

private:
    Mode m_mode;
};

class TOpenDialog : public FileDialog
{
public:
    TOpenDialog() : FileDialog(Mode::Open) {}
};

class TSaveDialog : public FileDialog
{
public:
    TSaveDialog() : FileDialog(Mode::Save) {}
};

// Icons and type names from the file's name alone. Qt's own provider guesses
// a type from a file's first bytes, and reading /proc/kmsg or a FIFO never
// returns: the listing, and with it the program, would hang.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

// The font dialog: Qt's font choice (family, style, size, the underline and
// strike-out effects) with a text colour below it.
class FontColourDialog : public QDialog
{
    Q_OBJECT

public:
    FontColourDialog(const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    QFont selectedFont() const;
    QColor selectedColour() const;

    QFontDialog *fontChooser() const { return m_font; }
    QComboBox *colourBox() const { return m_colour; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFontDialog *m_font;
    QComboBox *m_colour;
};

// Opens with its own font and colour, which become the ones confirmed.
class TFontDialog
{
public:
    QFont Font;
    QColor Color;
    bool Execute(QWidget *parent);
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

private:
    std::unique_ptr<QPrinter> m_printer;
};
