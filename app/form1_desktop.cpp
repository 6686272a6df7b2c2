// What makes the main window usable from the desktop around it: names for
// screen readers, Ctrl+Tab out of the editor area, files dropped from a file
// manager or handed over on the command line, and colours that stay legible
// under a dark theme.
#include "app/controls.h"
#include "app/errorbox.h"
#include "app/tform1.h"
#include "document/filecommands.h"
#include "resources/icons.h"
#include "text/editorarea.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// What a screen reader says for each symbol button besides the symbol.
struct SymbolDescription
{
    const char *button;
    const char *description;
};
constexpr SymbolDescription kSymbolDescriptions[] = {
    {"SpeedButton25", "插入方頭括號"},   {"SpeedButton26", "插入單引號"},     {"SpeedButton27", "插入雙引號"},
    {"SpeedButton28", "插入單書名號"},   {"SpeedButton29", "插入雙書名號"},   {"SpeedButton30", "插入六角括號"},
    {"SpeedButton31", "插入大括號"},     {"SpeedButton32", "插入圓括號"},     {"SpeedButton33", "插入方括號"},
    {"SpeedButton34", "插入左箭頭"},     {"SpeedButton35", "插入右箭頭"},     {"SpeedButton36", "插入實心圓"},
    {"SpeedButton41", "插入空心圓"},     {"SpeedButton37", "插入實心星形"},   {"SpeedButton38", "插入空心星形"},
    {"SpeedButton39", "插入實心方塊"},   {"SpeedButton40", "插入空心方塊"},   {"SpeedButton42", "插入逗號"},
    {"SpeedButton43", "插入句號"},       {"SpeedButton44", "插入問號"},       {"SpeedButton45", "插入參考符號"},
    {"SpeedButton46", "插入小老鼠符號"},
};

// On Linux Qt names a combo box by its text and leaves what it is for to a
// label's relation; the font bar's boxes have no label. So each box gives
// its purpose as its name and keeps its text as its value.
class NamedComboBox : public QAccessibleWidget
{
public:
    explicit NamedComboBox(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return box()->accessibleName();
        case QAccessible::Value:
            return box()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
    // Its text field, where the value is typed.
    int childCount() const override { return box()->lineEdit() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && box()->lineEdit() ? QAccessible::queryAccessibleInterface(box()->lineEdit()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && box()->lineEdit() && child->object() == box()->lineEdit() ? 0 : -1;
    }
    QStringList actionNames() const override { return QStringList{showMenuAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(object()); }
};

QAccessibleInterface *namedComboBoxes(const QString &className, QObject *object)
{
    if (className == QLatin1String("TComboBox") && object && object->isWidgetType())
        return new NamedComboBox(static_cast<QComboBox *>(object));
    return nullptr;
}
// Installed before any box exists: Qt keeps the first interface it makes
// for a widget.
const bool comboBoxesNamed = (QAccessible::installFactory(namedComboBoxes), true);

// The editor area keeps Tab for tab characters; Ctrl+Tab and Ctrl+Shift+Tab
// leave it for the next and previous control, as in other text editors.
class LeaveWithCtrlTab : public QObject
{
public:
    explicit LeaveWithCtrlTab(QWidget *editor) : QObject(editor), m_editor(editor)
    {
        // The keys reach the widget that holds the focus for the editor.
        editor->installEventFilter(this);
        if (editor->focusProxy())
            editor->focusProxy()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!(key->modifiers() & Qt::ControlModifier) || (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backward = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!forward && !backward)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // comes back as a key press, handled below
            return true;
        }
        if (QWidget *next = neighbour(forward))
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    // The next (or previous) control in the window's tab order that takes
    // the focus by Tab.
    QWidget *neighbour(bool forward) const
    {
        QWidget *w = m_editor;
        for (;;) {
            w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
            if (w == m_editor)
                return nullptr;
            if (w->window() == m_editor->window() && w->isVisible() && w->isEnabled()
                && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !m_editor->isAncestorOf(w))
                return w;
        }
    }

    QWidget *m_editor;
};

} // namespace

void TForm1::setupDesktop()
{
    // Screen readers: every control says what it is for; the combo boxes
    // keep their current text as their value (NamedComboBox).
    ComboBox1->setAccessibleName(QStringLiteral("字型"));
    ComboBox2->setAccessibleName(QStringLiteral("大小"));
    ComboBox3->setAccessibleName(QStringLiteral("顏色"));
    // Their text fields, where the focus goes, say the same.
    for (QComboBox *box : std::initializer_list<QComboBox *>{ComboBox1, ComboBox2, ComboBox3})
        if (box->lineEdit())
            box->lineEdit()->setAccessibleName(box->accessibleName());
    // The bars, by the names their menu items give them.
    Panel2->setAccessibleName(QStringLiteral("一般工具列"));
    Panel1->setAccessibleName(QStringLiteral("ZQM格式工具列"));
    Panel3->setAccessibleName(QStringLiteral("ZQM字型工具列"));
    Panel4->setAccessibleName(QStringLiteral("符號表工具列"));
    Memo1->setAccessibleName(QStringLiteral("編輯區"));
    Label2->setBuddy(Edit1);
    Edit1->setAccessibleName(Label2->text());
    Edit1->setAccessibleDescription(Edit1->toolTip());
    for (const SymbolDescription &row : kSymbolDescriptions)
        if (auto *button = findChild<TSpeedButton *>(QLatin1String(row.button))) {
            button->setAccessibleName(button->text());
            button->setAccessibleDescription(QString::fromUtf8(row.description));
        }

    new LeaveWithCtrlTab(Memo1);

    // A file dropped from a file manager opens as the open command opens a
    // file; queued, so that the drop has ended before any question shows.
    connect(
        Memo1, &EditorArea::filesDropped, this,
        [this](const QStringList &paths) { openGivenFile(paths.first()); }, Qt::QueuedConnection);

    applyThemeColours();
}

void TForm1::openGivenFile(const QString &path)
{
    errorbox::guard([&] { m_files->openPath(path); });
    settleRecovery();
}

void TForm1::applyThemeColours()
{
    // The symbol bar's teal labels and the add button's blue caption keep
    // their colours where they are legible, and lighten under a dark theme.
    const QColor background = palette().color(QPalette::Window);
    const auto colourRule = [&](const QColor &wanted) {
        return QStringLiteral("color: %1;").arg(legibleOn(wanted, background).name());
    };
    Label1->setStyleSheet(colourRule(QColor(0, 128, 128)));
    Label2->setStyleSheet(colourRule(QColor(0, 128, 128)));
    SpeedButton47->setStyleSheet(colourRule(QColor(0, 0, 255)));
}

void TForm1::changeEvent(QEvent *e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::PaletteChange && !m_applyingTheme) {
        m_applyingTheme = true;
        applyThemeColours();
        m_applyingTheme = false;
    }
}
