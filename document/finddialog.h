// The find and replace dialogs: modeless windows in the look of the usual
// ones. Each keeps its texts, options and place for the whole run: closing it
// only hides it, and Execute() shows it again as it was left.
//
// The find and replace fields hold one line of at most 255 bytes of CP950
// text; what is typed or pasted goes in as far as it fits. The dialogs only report
// their buttons (OnFind, OnReplace); the searching is done by the window that
// owns them.
#pragma once

#include <QDialog>
#include <QFlags>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog
{
    Q_OBJECT

public:
    enum Option {
        Down = 0x1,      // direction: down (set at start) or up
        WholeWord = 0x2, // match whole word only
        MatchCase = 0x4,
    };
    Q_DECLARE_FLAGS(Options, Option)

    // The longest text a field holds, in bytes of the document's character
    // set (CP950, or UTF-8 once setUtf8 says so).
    static constexpr int kMaxFieldBytes = 255;

    explicit TFindDialog(QWidget *parent = nullptr);

    QString findText() const;
    // Takes the first line of text, cut to the field's limit.
    void setFindText(const QString &text);
    Options options() const;
    void setOptions(Options options);

    // Shows the dialog, or brings it to the front when it is open; returns at once.
    void Execute();

    QLineEdit *findEdit() const { return m_findEdit; }
    QPushButton *findNextButton() const { return m_findNext; }
    QPushButton *cancelButton() const { return m_cancel; }
    QCheckBox *matchCaseBox() const { return m_matchCase; }
    QRadioButton *upButton() const { return m_up; }

    // The same cut a field applies to what is typed or pasted: the first line,
    // characters CP950 lacks as '?', at most kMaxFieldBytes bytes.
    static QString fieldText(const QString &text, bool utf8 = false);
    // Whether the fields count UTF-8 bytes and keep every character.
    void setUtf8(bool utf8) { m_utf8 = utf8; }

signals:
    // The find-next button.
    void OnFind();

protected:
    enum class Kind { Find, Replace };
    TFindDialog(Kind kind, QWidget *parent);

    QLineEdit *m_findEdit = nullptr;
    QLineEdit *m_replaceEdit = nullptr; // replace dialog only
    QPushButton *m_findNext = nullptr;
    QPushButton *m_replace = nullptr;    // replace dialog only
    QPushButton *m_replaceAll = nullptr; // replace dialog only
    QPushButton *m_cancel = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QRadioButton *m_up = nullptr;
    QRadioButton *m_down = nullptr;
    bool m_utf8 = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TFindDialog::Options)

class TReplaceDialog : public TFindDialog
{
    Q_OBJECT

public:
    explicit TReplaceDialog(QWidget *parent = nullptr);

    QString replaceText() const;
    void setReplaceText(const QString &text);

    QLineEdit *replaceEdit() const { return m_replaceEdit; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *replaceAllButton() const { return m_replaceAll; }

signals:
    // The replace and the replace-all buttons alike.
    void OnReplace();
};
