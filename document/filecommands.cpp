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
    m_editor.setFormat(DocumentFormat{}); // a new document is Big5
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

QString FileCommands::binaryQuestion()
{
    return QStringLiteral("這個檔案看來不是文字檔（含有 NUL 或無法當作文字的位元組）。\n"
                          "仍要開啟嗎？開啟後每個位元組保持原樣。");
}

QString FileCommands::lossQuestion(int characters)
{
    return QStringLiteral("文字中有 %1 個字元 Big5 無法儲存，將換成相近的字元或「?」。\n"
                          "仍要以 Big5 儲存嗎？（以 UTF-8 儲存可保留它們。）")
        .arg(characters);
}

QString FileCommands::replacedCharactersText(int count)
{
    return QStringLiteral("有 %1 個字元 Big5 沒有，已換成相近的字元或「?」；另存為 UTF-8 可保留它們。").arg(count);
}

void FileCommands::load(const QString &path)
{
    if (textfile::looksBinary(path) && !m_prompter.confirm(binaryQuestion(), QStringLiteral("開啟舊檔-確認視窗")))
        return;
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
    // The character set is the document's unless the writer picks the other.
    const DocumentFormat current = m_editor.format();
    m_save.Encodings = {QStringLiteral("Big5"), QStringLiteral("UTF-8")};
    if (current.unicode() && current.encoding != Encoding::Utf8)
        m_save.Encodings << docformat::displayName(current);
    m_save.EncodingIndex = !current.unicode() ? 1 : current.encoding == Encoding::Utf8 ? 2 : 3;
    if (!m_prompter.chooseFile(m_save))
        return;
    const QString path = m_save.FileName;
    DocumentFormat target = current;
    if (m_save.EncodingIndex == 1)
        target = DocumentFormat{};
    else if (m_save.EncodingIndex == 2 && current.encoding != Encoding::Utf8)
        target = DocumentFormat{Encoding::Utf8, false, current.unicode() && current.lfLineEnds};
    // Another form: the text in its character set, converted once for the
    // question and the write alike.
    QByteArray converted;
    if (!(target == current)) {
        int changed = 0;
        converted = m_editor.textIn(target, &changed);
        if (changed > 0 && !target.unicode()
            && !m_prompter.confirm(lossQuestion(changed), QStringLiteral("另存檔案-確認視窗")))
            return;
    }
    {
        BusyCursor busy;
        if (target == current)
            textfile::save(m_editor, path);
        else
            textfile::write(path, docformat::fileBytes(std::move(converted), target));
    }
    if (!(target == current))
        m_editor.setFormat(target);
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
