#include "document/finddialog.h"

#include "text/codepage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <QVBoxLayout>

#include <vector>

namespace {

qsizetype firstLineBreak(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char('\r') || s[i] == QLatin1Char('\n'))
            return i;
    return -1;
}

// The first character boundary at or before `limit` bytes of a CP950 text,
// or of a UTF-8 text.
qsizetype boundaryAtOrBefore(const QByteArray &bytes, qsizetype limit, bool utf8)
{
    if (limit >= bytes.size())
        return bytes.size();
    if (utf8) {
        qsizetype cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        return cut;
    }
    const std::vector<bool> starts = cp950::characterStarts(std::string_view(bytes.constData(), bytes.size()));
    qsizetype cut = limit;
    while (cut > 0 && !starts[static_cast<std::size_t>(cut)])
        --cut;
    return cut;
}

// A field's text in the document's character set, and back.
QString shownForm(const QString &s, bool utf8) { return utf8 ? s : cp950::representable(s); }
QByteArray bytesOf(const QString &s, bool utf8) { return utf8 ? s.toUtf8() : cp950::fromUnicode(s); }
QString textOf(const QByteArray &b, qsizetype n, bool utf8)
{
    return utf8 ? QString::fromUtf8(b.constData(), n) : cp950::toUnicode(std::string_view(b.constData(), static_cast<std::size_t>(n)));
}

// A find or replace field: one line of text, at most 255 bytes in the
// document's character set. What is typed or pasted goes in as far as it
// fits, cut on a character boundary, as in a length-limited edit field.
class FieldValidator : public QValidator
{
public:
    FieldValidator(const bool &utf8, QObject *parent) : QValidator(parent), m_utf8(utf8) {}

    State validate(QString &input, int &pos) const override
    {
        // Pasted lines after the first are dropped; the paste ends at the cursor.
        if (const qsizetype br = firstLineBreak(input); br >= 0) {
            input.remove(br, std::max<qsizetype>(pos - br, 0));
            pos = static_cast<int>(std::min<qsizetype>(pos, br));
            if (const qsizetype rest = firstLineBreak(input); rest >= 0)
                input.truncate(rest);
        }
        // What the field shows is what will be searched for.
        const bool utf8 = m_utf8;
        QString head = shownForm(input.left(pos), utf8);
        const QString tail = shownForm(input.mid(pos), utf8);
        // The text just typed or pasted ends at the cursor: whatever goes
        // beyond the limit is cut from its end.
        const QByteArray headBytes = bytesOf(head, utf8);
        const qsizetype room = TFindDialog::kMaxFieldBytes - bytesOf(tail, utf8).size();
        if (headBytes.size() > room) {
            const qsizetype cut = boundaryAtOrBefore(headBytes, std::max<qsizetype>(room, 0), utf8);
            head = textOf(headBytes, cut, utf8);
        }
        input = head + tail;
        pos = static_cast<int>(head.size());
        return bytesOf(input, utf8).size() > TFindDialog::kMaxFieldBytes ? Invalid : Acceptable;
    }

private:
    const bool &m_utf8;
};

QLineEdit *makeField(QWidget *parent, const char *name, const bool &utf8)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new FieldValidator(utf8, edit));
    edit->setMinimumWidth(190);
    return edit;
}

QPushButton *makeButton(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

QString TFindDialog::fieldText(const QString &text, bool utf8)
{
    QString line = text;
    if (const qsizetype br = firstLineBreak(line); br >= 0)
        line.truncate(br);
    line = shownForm(line, utf8);
    const QByteArray bytes = bytesOf(line, utf8);
    if (bytes.size() <= kMaxFieldBytes)
        return line;
    // Cut on a character boundary; the text is representable, so decoding the
    // bytes kept gives back its first characters.
    return textOf(bytes, boundaryAtOrBefore(bytes, kMaxFieldBytes, utf8), utf8);
}

TFindDialog::TFindDialog(QWidget *parent) : TFindDialog(Kind::Find, parent) {}

TFindDialog::TFindDialog(Kind kind, QWidget *parent) : QDialog(parent)
{
    const bool replacing = kind == Kind::Replace;
    setObjectName(QLatin1String(replacing ? "ReplaceDialog" : "FindDialog"));
    setWindowTitle(replacing ? QStringLiteral("取代") : QStringLiteral("尋找"));
    setModal(false);

    // Created in tab order: fields, options, buttons.
    auto *fields = new QGridLayout;
    m_findEdit = makeField(this, "FindEdit", m_utf8);
    auto *findLabel = new QLabel(QStringLiteral("尋找目標(&N):"), this);
    findLabel->setBuddy(m_findEdit);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_findEdit, 0, 1);
    if (replacing) {
        m_replaceEdit = makeField(this, "ReplaceEdit", m_utf8);
        auto *replaceLabel = new QLabel(QStringLiteral("取代為(&P):"), this);
        replaceLabel->setBuddy(m_replaceEdit);
        fields->addWidget(replaceLabel, 1, 0);
        fields->addWidget(m_replaceEdit, 1, 1);
    }

    m_wholeWord = new QCheckBox(QStringLiteral("全字拼寫須符合(&W)"), this);
    m_wholeWord->setObjectName(QStringLiteral("WholeWordBox"));
    m_matchCase = new QCheckBox(QStringLiteral("大小寫須相符(&C)"), this);
    m_matchCase->setObjectName(QStringLiteral("MatchCaseBox"));
    auto *direction = new QGroupBox(QStringLiteral("方向"), this);
    m_up = new QRadioButton(QStringLiteral("向上(&U)"), direction);
    m_up->setObjectName(QStringLiteral("UpButton"));
    m_down = new QRadioButton(QStringLiteral("向下(&D)"), direction);
    m_down->setObjectName(QStringLiteral("DownButton"));
    m_down->setChecked(true);
    auto *directionRow = new QHBoxLayout(direction);
    directionRow->addWidget(m_up);
    directionRow->addWidget(m_down);

    auto *boxes = new QVBoxLayout;
    boxes->addStretch(1);
    boxes->addWidget(m_wholeWord);
    boxes->addWidget(m_matchCase);
    auto *options = new QHBoxLayout;
    options->addLayout(boxes);
    options->addStretch(1);
    options->addWidget(direction);

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addStretch(1);
    left->addLayout(options);

    auto *buttons = new QVBoxLayout;
    m_findNext = makeButton(this, QStringLiteral("找下一個(&F)"), "FindNextButton");
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    if (replacing) {
        m_replace = makeButton(this, QStringLiteral("取代(&R)"), "ReplaceButton");
        m_replaceAll = makeButton(this, QStringLiteral("全部取代(&A)"), "ReplaceAllButton");
        buttons->addWidget(m_replace);
        buttons->addWidget(m_replaceAll);
    }
    m_cancel = makeButton(this, QStringLiteral("取消"), "CancelButton");
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);

    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_findNext, &QPushButton::clicked, this, &TFindDialog::OnFind);
    // Cancel and Escape only hide the dialog: it keeps everything for next time.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::findText() const { return m_findEdit->text(); }

void TFindDialog::setFindText(const QString &text) { m_findEdit->setText(fieldText(text, m_utf8)); }

TFindDialog::Options TFindDialog::options() const
{
    Options o;
    o.setFlag(Down, m_down->isChecked());
    o.setFlag(WholeWord, m_wholeWord->isChecked());
    o.setFlag(MatchCase, m_matchCase->isChecked());
    return o;
}

void TFindDialog::setOptions(Options options)
{
    (options & Down ? m_down : m_up)->setChecked(true);
    m_wholeWord->setChecked(options & WholeWord);
    m_matchCase->setChecked(options & MatchCase);
}

void TFindDialog::Execute()
{
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

TReplaceDialog::TReplaceDialog(QWidget *parent) : TFindDialog(Kind::Replace, parent)
{
    connect(m_replace, &QPushButton::clicked, this, &TReplaceDialog::OnReplace);
    connect(m_replaceAll, &QPushButton::clicked, this, &TReplaceDialog::OnReplace);
}

QString TReplaceDialog::replaceText() const { return m_replaceEdit->text(); }

void TReplaceDialog::setReplaceText(const QString &text) { m_replaceEdit->setText(fieldText(text, m_utf8)); }
