// The Prompter that shows the real boxes and dialogs. Each opens over the
// active window (the find dialog when its button was pressed), else over the
// window it was made for.
#pragma once

#include "ui/prompter.h"

#include <QPointer>
#include <QWidget>

class WindowPrompter : public Prompter
{
public:
    explicit WindowPrompter(QWidget *window = nullptr) : m_window(window) {}

    bool confirm(const QString &text, const QString &caption) override;
    void inform(const QString &text, const QString &caption, BoxIcon icon) override;
    bool chooseFile(FileDialog &dialog) override;
    bool chooseFont(TFontDialog &dialog) override;
    bool setUpPrinter(TPrinterSetupDialog &dialog) override;

private:
    QWidget *parent() const;

    QPointer<QWidget> m_window;
};
