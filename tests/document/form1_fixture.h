// The real main window on the offscreen platform, for the find, replace and
// print commands. Message boxes are recorded, not shown; dialogs take queued
// answers.
#pragma once

#include "app/tform1.h"
#include "document/dialogs.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QApplication>
#include <gtest/gtest.h>

class Form1Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        messages::answerAutomatically() = true;
        messages::shownBoxes().clear();
        TPrinterSetupDialog::queuedAnswers().clear();
        form = new TForm1;
        form->show();
        form->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        delete form;
        messages::answerAutomatically() = false;
        TPrinterSetupDialog::queuedAnswers().clear();
    }

    EditorArea &memo() { return *form->Memo1; }
    // Sets the editor text from UTF-8 source text, stored as CP950.
    void setText(const char *utf8) { memo().setText(cp950::fromUnicode(QString::fromUtf8(utf8))); }

    TForm1 *form = nullptr;
};
