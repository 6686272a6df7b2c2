// A fixture with the real main window on the offscreen platform. Dialogs and
// message boxes never block: they take queued answers or are only recorded.
#pragma once

#include "app/controls.h"
#include "app/tform1.h"
#include "document/dialogs.h"
#include "text/codepage.h"
#include "text/editorarea.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        messages::answerAutomatically() = true;
        messages::shownBoxes().clear();
        messages::queuedConfirmations().clear();
        TFileDialog::queuedAnswers().clear();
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
    void focusEditor()
    {
        form->Memo1->setFocus();
        QApplication::processEvents();
    }

    TForm1 *form = nullptr;
};
