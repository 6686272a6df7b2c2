#include "document/filecommands.h"

#include "document/filenames.h"
#include "document/textfile.h"
#include "text/editorarea.h"
#include "ui/busycursor.h"
#include "ui/dialogs.h"
#include "ui/prompter.h"

#include <QCoreApplication>

FileCommands::FileCommands(EditorArea &editor, Prompter &prompter, FileDialog &openDialog, FileDialog &saveDialog,
                           std::optional<QString> &currentFile, std::function<void(const QString &)> setCaption)
    : m_editor(editor), m_prompter(prompter), m_open(openDialog), m_save(saveDialog), m_currentFile(currentFile),
      m_setCaption(std::move(setCaption))
{
}

QString FileCommands::captionFor(const std::optional<QString> &file)
{
    return QStringLiteral("Plumora 3.0--") + (file ? captionName(*file) : QStringLiteral("未命名"));
}

bool FileCommands::confirmUnsaved(const QString &caption)
{
    if (!m_editor.isModified())
        return true;
    return m_prompter.confirm(QStringLiteral("未存檔！是否繼續？"), caption);
}

void FileCommands::newDocument()
{
    if (!confirmUnsaved(QStringLiteral("開啟新檔-確認視窗")))
        return;
    m_editor.clearText();
    m_setCaption(captionFor(std::nullopt));
    m_currentFile.reset();
}

void FileCommands::open()
{
    if (m_editor.isLoading())
        return; // one file at a time
    if (!confirmUnsaved(QStringLiteral("開啟舊檔-確認視窗")))
        return;
    if (!m_prompter.chooseFile(m_open))
        return;
    load(m_open.FileName);
}

void FileCommands::openPath(const QString &path)
{
    if (m_editor.isLoading())
        return; // one file at a time
    if (!confirmUnsaved(QStringLiteral("開啟舊檔-確認視窗")))
        return;
    load(path);
}

void FileCommands::load(const QString &path)
{
    {
        BusyCursor busy;
        // A large file takes a while: the window keeps drawing itself
        // meanwhile, and what the user types or clicks waits for the end.
        textfile::load(m_editor, path, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        // raises "Cannot open file ..." and changes nothing then
    }
    m_editor.setModified(false);
    m_currentFile = path;
    m_setCaption(captionFor(m_currentFile));
}

void FileCommands::saveAs()
{
    if (!m_prompter.chooseFile(m_save))
        return;
    const QString path = m_save.FileName;
    {
        BusyCursor busy;
        textfile::save(m_editor, path);
    }
    m_editor.setModified(false);
    m_currentFile = path;
    m_setCaption(captionFor(m_currentFile));
}

void FileCommands::save()
{
    if (!m_currentFile) {
        saveAs();
        return;
    }
    {
        BusyCursor busy;
        textfile::save(m_editor, *m_currentFile);
    }
    m_editor.setModified(false);
}

bool FileCommands::confirmClose()
{
    return confirmUnsaved(QStringLiteral("關閉程式-確認視窗"));
}
