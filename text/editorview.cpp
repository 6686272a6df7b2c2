#include "text/editorview.h"

#include "text/codepage.h"
#include "text/editorarea.h"

#include <QAccessibleWidget>

namespace {

// The widget's own accessibility object turns every change into character
// offsets counted from the start of the document, a scan of the whole text
// per keystroke. The editor area gets a plain editable-text object instead.
// It takes its name from the editor area around it.
class EditorAccessible : public QAccessibleWidget
{
public:
    explicit EditorAccessible(QWidget *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (!own.isEmpty() || !widget()->parentWidget())
            return own;
        if (t == QAccessible::Name)
            return widget()->parentWidget()->accessibleName();
        if (t == QAccessible::Description)
            return widget()->parentWidget()->accessibleDescription();
        return own;
    }
};

QAccessibleInterface *editorAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("EditorView"))
        return new EditorAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

EditorView::EditorView(EditorArea &area) : QsciScintillaBase(&area), m_area(area)
{
    static const bool accessibleInstalled = (QAccessible::installFactory(editorAccessible), true);
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("text"));
}

void EditorView::configurePlainTextBox()
{
    // A document without style bytes: we never colour text, and it halves
    // the memory a large post needs.
    const intptr_t doc = sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    sci(SCI_SETDOCPOINTER, 0, doc);
    sci(SCI_RELEASEDOCUMENT, 0, doc);
    // With no lexer the widget asks for the text it is about to draw to be
    // styled, and until someone says it is, it asks again on every paint,
    // throwing away the lines it has laid out each time (for a line of
    // megabytes, a comparison of the whole line): the text as it stands is
    // styled.
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, [this](int position) {
        const intptr_t styled = sci(SCI_GETENDSTYLED);
        if (position > styled) {
            sci(SCI_STARTSTYLING, static_cast<uintptr_t>(styled));
            sci(SCI_SETSTYLING, static_cast<uintptr_t>(position - styled), 0);
        }
    });

    sci(SCI_SETCODEPAGE, SC_CP_UTF8);
    sci(SCI_SETEOLMODE, SC_EOL_CRLF);
    sci(SCI_SETPASTECONVERTENDINGS, 1);
    sci(SCI_SETUNDOCOLLECTION, 0); // undo is ours (single step)
    sci(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    for (int m = 0; m < 5; ++m)
        sci(SCI_SETMARGINWIDTHN, m, 0);
    sci(SCI_SETMARGINLEFT, 0, 2);
    sci(SCI_USEPOPUP, SC_POPUP_NEVER);
    sci(SCI_SETMULTIPLESELECTION, 0);
    sci(SCI_SETADDITIONALSELECTIONTYPING, 0);
    sci(SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 0);
    sci(SCI_SETVIRTUALSPACEOPTIONS, 0);
    sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    sci(SCI_SETSCROLLWIDTH, 1);
    sci(SCI_SETENDATLASTLINE, 1);
    sci(SCI_SETWRAPMODE, SC_WRAP_NONE);
    sci(SCI_SETWRAPVISUALFLAGS, SC_WRAPVISUALFLAG_NONE);
    sci(SCI_SETCARETLINEVISIBLE, 0);
    sci(SCI_SETINDENTATIONGUIDES, SC_IV_NONE);
    sci(SCI_SETVIEWWS, SCWS_INVISIBLE);
    sci(SCI_SETVIEWEOL, 0);
    sci(SCI_SETTABWIDTH, 8);
    sci(SCI_SETUSETABS, 1);
    sci(SCI_SETTABINDENTS, 0);
    sci(SCI_SETBACKSPACEUNINDENTS, 0);
    sci(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    sci(SCI_HIDESELECTION, 1); // no focus yet
    sci(SCI_SETSELFORE, 1, static_cast<intptr_t>(0xFFFFFF));
    sci(SCI_SETSELBACK, 1, static_cast<intptr_t>(0x6A240A)); // BGR: a system-like blue

    // Bytes that are not CP950 text show as their hex value in a box.
    for (int b = 0; b < 256; ++b) {
        char key[5];
        const char32_t c = cp950::kPlaceholderBase + b;
        key[0] = static_cast<char>(0xF0 | (c >> 18));
        key[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        key[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        key[3] = static_cast<char>(0x80 | (c & 0x3F));
        key[4] = 0;
        const QByteArray shown = "x" + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        sciText(SCI_SETREPRESENTATION, reinterpret_cast<uintptr_t>(key), shown.constData());
    }

    // Only the keys of a plain text box. Clipboard and undo keys are handled
    // in keyPressEvent so they go through our own operations.
    sci(SCI_CLEARALLCMDKEYS);
    struct Binding { int key; int mods; unsigned cmd; };
    static const Binding bindings[] = {
        {SCK_DOWN, 0, SCI_LINEDOWN},          {SCK_DOWN, SCMOD_SHIFT, SCI_LINEDOWNEXTEND},
        {SCK_UP, 0, SCI_LINEUP},              {SCK_UP, SCMOD_SHIFT, SCI_LINEUPEXTEND},
        {SCK_LEFT, 0, SCI_CHARLEFT},          {SCK_LEFT, SCMOD_SHIFT, SCI_CHARLEFTEXTEND},
        {SCK_RIGHT, 0, SCI_CHARRIGHT},        {SCK_RIGHT, SCMOD_SHIFT, SCI_CHARRIGHTEXTEND},
        {SCK_LEFT, SCMOD_CTRL, SCI_WORDLEFT}, {SCK_LEFT, SCMOD_CTRL | SCMOD_SHIFT, SCI_WORDLEFTEXTEND},
        {SCK_RIGHT, SCMOD_CTRL, SCI_WORDRIGHT}, {SCK_RIGHT, SCMOD_CTRL | SCMOD_SHIFT, SCI_WORDRIGHTEXTEND},
        {SCK_HOME, 0, SCI_HOMEDISPLAY},       {SCK_HOME, SCMOD_SHIFT, SCI_HOMEDISPLAYEXTEND},
        {SCK_END, 0, SCI_LINEENDDISPLAY},     {SCK_END, SCMOD_SHIFT, SCI_LINEENDDISPLAYEXTEND},
        {SCK_HOME, SCMOD_CTRL, SCI_DOCUMENTSTART}, {SCK_HOME, SCMOD_CTRL | SCMOD_SHIFT, SCI_DOCUMENTSTARTEXTEND},
        {SCK_END, SCMOD_CTRL, SCI_DOCUMENTEND}, {SCK_END, SCMOD_CTRL | SCMOD_SHIFT, SCI_DOCUMENTENDEXTEND},
        {SCK_PRIOR, 0, SCI_PAGEUP},           {SCK_PRIOR, SCMOD_SHIFT, SCI_PAGEUPEXTEND},
        {SCK_NEXT, 0, SCI_PAGEDOWN},          {SCK_NEXT, SCMOD_SHIFT, SCI_PAGEDOWNEXTEND},
        {SCK_DOWN, SCMOD_CTRL, SCI_LINESCROLLDOWN}, {SCK_UP, SCMOD_CTRL, SCI_LINESCROLLUP},
        {SCK_INSERT, 0, SCI_EDITTOGGLEOVERTYPE},
        {SCK_ESCAPE, 0, SCI_CANCEL},
        {SCK_BACK, 0, SCI_DELETEBACK},        {SCK_BACK, SCMOD_SHIFT, SCI_DELETEBACK},
        {SCK_BACK, SCMOD_CTRL, SCI_DELWORDLEFT},
        {SCK_DELETE, 0, SCI_CLEAR},           {SCK_DELETE, SCMOD_CTRL, SCI_DELWORDRIGHT},
        {SCK_RETURN, 0, SCI_NEWLINE},         {SCK_RETURN, SCMOD_SHIFT, SCI_NEWLINE},
    };
    for (const Binding &b : bindings)
        sci(SCI_ASSIGNCMDKEY, static_cast<uintptr_t>(b.key + (b.mods << 16)), b.cmd);

}

std::int64_t EditorView::lineStart(int line) const
{
    if (line >= lineCount())
        return length();
    return sci(SCI_POSITIONFROMLINE, static_cast<uintptr_t>(line));
}

bool EditorView::event(QEvent *e)
{
    m_area.m_propagating = nullptr;
    const bool handled = QsciScintillaBase::event(e);
    // A key the widget leaves goes on to the editor area (and its window):
    // that is no key to hand back to the widget.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride
         || e->type() == QEvent::InputMethod)
        && !e->isAccepted())
        m_area.m_propagating = e;
    return handled;
}

void EditorView::keyPressEvent(QKeyEvent *e) { m_area.viewKeyPress(e); }
void EditorView::keyReleaseEvent(QKeyEvent *e) { m_area.viewKeyRelease(e); }
void EditorView::inputMethodEvent(QInputMethodEvent *e) { m_area.viewInputMethod(e); }
void EditorView::mousePressEvent(QMouseEvent *e) { m_area.viewMousePress(e); }
void EditorView::mouseReleaseEvent(QMouseEvent *e) { m_area.viewMouseRelease(e); }
void EditorView::mouseMoveEvent(QMouseEvent *e) { m_area.viewMouseMove(e); }
void EditorView::dropEvent(QDropEvent *e) { m_area.viewDrop(e); }
void EditorView::contextMenuEvent(QContextMenuEvent *e) { m_area.viewContextMenu(e); }

void EditorView::focusInEvent(QFocusEvent *e)
{
    m_area.viewFocusChanged(true);
    QsciScintillaBase::focusInEvent(e);
}

void EditorView::focusOutEvent(QFocusEvent *e)
{
    m_area.viewFocusChanged(false);
    QsciScintillaBase::focusOutEvent(e);
}

QByteArray EditorView::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    return m_area.viewFromMimeData(source, rectangular);
}

bool EditorView::canInsertFromMimeData(const QMimeData *source) const
{
    return m_area.viewCanInsertFromMimeData(source);
}

QMimeData *EditorView::toMimeData(const QByteArray &text, bool rectangular) const
{
    return m_area.viewToMimeData(text, rectangular);
}

