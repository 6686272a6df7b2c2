// What a command may ask or tell the user: a confirmation, a message, a file,
// a font, the printer. Commands are handed a Prompter instead of opening
// windows themselves, so that they run and are tested without any window;
// WindowPrompter (ui/windowprompter.h) shows the real dialogs.
#pragma once

#include <QString>

class FileDialog;
class TFontDialog;
class TPrinterSetupDialog;

enum class BoxIcon { None, Information, Error };

class Prompter
{
public:
    virtual ~Prompter() = default;

    // A modal OK/Cancel box without an icon, OK first and default; true for OK.
    virtual bool confirm(const QString &text, const QString &caption) = 0;
    // A modal box with one OK button.
    virtual void inform(const QString &text, const QString &caption, BoxIcon icon) = 0;
    // Runs a file dialog; on OK its FileName holds the path to use.
    virtual bool chooseFile(FileDialog &dialog) = 0;
    // Runs the font dialog; on OK its Font and Color hold the choice.
    virtual bool chooseFont(TFontDialog &dialog) = 0;
    // Runs the printer set-up dialog; on OK its printer is ready for the job.
    virtual bool setUpPrinter(TPrinterSetupDialog &dialog) = 0;
};
