// The find and replace commands on the editor area. Texts are CP950 bytes and
// are matched byte for byte and case-sensitively, with no wrap-around; an
// occurrence that would begin on the second byte of a double-byte character
// is skipped, so a replacement never splits a character. An empty find text
// never matches. Both commands report a failed search in a message box whose
// text quotes the find text.
#pragma once

#include <QByteArray>
#include <QString>

class EditorArea;
class Prompter;

namespace findreplace {

// "找不到「" + find text + "」字串！"
QString notFoundMessage(const QByteArray &findText);
// The same for a text in the editor's character set.
QString notFoundMessage(const EditorArea &editor, const QByteArray &findText);

// Find next: selects the first occurrence after the end of the selection and
// gives the editor area the focus (its window becomes the active one). When
// there is none, shows the message (caption "Information") and leaves the
// selection alone. Returns whether it found one.
bool findNext(EditorArea &editor, const QByteArray &findText, Prompter &prompter);

// Replace: replaces the first occurrence in the whole text, wherever the
// caret is, as one change without an undo record; the caret ends after the
// inserted text and the keyboard focus stays where it is. When there is none,
// shows the message (caption "Error") and changes nothing. Returns whether it
// replaced one.
bool replaceFirst(EditorArea &editor, const QByteArray &findText, const QByteArray &replaceText,
                  Prompter &prompter);

} // namespace findreplace
