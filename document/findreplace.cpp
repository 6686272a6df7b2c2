#include "document/findreplace.h"

#include "text/codepage.h"
#include "text/editorarea.h"
#include "ui/prompter.h"

namespace findreplace {

QString notFoundMessage(const QByteArray &findText)
{
    return QStringLiteral("找不到「") + cp950::toUnicode(std::string_view(findText.constData(), findText.size()))
           + QStringLiteral("」字串！");
}

QString notFoundMessage(const EditorArea &editor, const QByteArray &findText)
{
    return QStringLiteral("找不到「") + editor.decode(findText) + QStringLiteral("」字串！");
}

bool findNext(EditorArea &editor, const QByteArray &findText, Prompter &prompter)
{
    // The search starts at the end of the selection, so the selected
    // occurrence is never found again and repeated presses walk on.
    const EditorArea::Pos end = editor.selStart() + editor.selLength();
    const EditorArea::Pos at = editor.find(findText, end);
    if (at < 0) {
        prompter.inform(notFoundMessage(editor, findText), QStringLiteral("Information"), BoxIcon::Information);
        return false;
    }
    // The main window comes to the front; the find dialog stays open behind it.
    editor.activateWindow();
    editor.setFocus(Qt::OtherFocusReason);
    editor.select(at, findText.size());
    return true;
}

bool replaceFirst(EditorArea &editor, const QByteArray &findText, const QByteArray &replaceText,
                  Prompter &prompter)
{
    const EditorArea::Pos at = editor.find(findText, 0);
    if (at < 0) {
        prompter.inform(notFoundMessage(editor, findText), QStringLiteral("Error"), BoxIcon::Error);
        return false;
    }
    editor.select(at, findText.size());
    editor.replaceSelection(replaceText);
    return true;
}

} // namespace findreplace
