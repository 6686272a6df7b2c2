/*
 * Hands each request to messages or to the dialog's own Execute(), with parent() picking the owner
 * window afresh at each call.
 */
#include "ui/windowprompter.h"

#include "ui/dialogs.h"
#include "ui/messages.h"

#include <QApplication>

QWidget *WindowPrompter::parent() const
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    // Reached when no window of the application is active; null if no window was given or it has
    // been destroyed.
    return m_window;
}

bool WindowPrompter::confirm(const QString &text, const QString &caption)
{
    return messages::confirm(parent(), text, caption);
}

void WindowPrompter::inform(const QString &text, const QString &caption, BoxIcon icon)
{
    messages::inform(parent(), text, caption, icon);
}

bool WindowPrompter::chooseFile(FileDialog &dialog) { return dialog.Execute(parent()); }

bool WindowPrompter::chooseFont(TFontDialog &dialog) { return dialog.Execute(parent()); }

bool WindowPrompter::setUpPrinter(TPrinterSetupDialog &dialog) { return dialog.Execute(parent()); }
