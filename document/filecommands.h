// New, Open, Save and Save As: the document's file, its caption and the
// unsaved-text question. Works on the editor area and asks through the
// Prompter it is handed, so it runs and is tested without the main window.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class EditorArea;
class FileDialog;
class Prompter;

class FileCommands
{
public:
    FileCommands(EditorArea &editor, Prompter &prompter, FileDialog &openDialog, FileDialog &saveDialog,
                 std::optional<QString> &currentFile, std::function<void(const QString &)> setCaption);

    void newDocument();
    void open();
    // Opens `path` as Open does once its dialog has given a name: the
    // unsaved-text question first, then the load (a failure raises the open
    // command's error). For a file the desktop hands over.
    void openPath(const QString &path);
    void save();
    void saveAs();
    // The question before the program closes with unsaved text; true to go on.
    bool confirmClose();

    static QString captionFor(const std::optional<QString> &file);
    // The question before a file that looks binary is opened, and the one
    // before a text is saved as Big5 that changes `characters` characters.
    static QString binaryQuestion();
    static QString lossQuestion(int characters);
    // The status bar's word after `count` characters that Big5 lacks were
    // typed, pasted or dropped into a Big5 document.
    static QString replacedCharactersText(int count);

private:
    bool confirmUnsaved(const QString &caption);
    void load(const QString &path);

    EditorArea &m_editor;
    Prompter &m_prompter;
    FileDialog &m_open;
    FileDialog &m_save;
    std::optional<QString> &m_currentFile;
    std::function<void(const QString &)> m_setCaption;
};
