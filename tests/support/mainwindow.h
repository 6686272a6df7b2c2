// A fixture with the real main window on the offscreen platform. Its prompts
// go to a recording prompter: they never block, and tests queue the answers.
#pragma once

#include "app/controls.h"
#include "app/tform1.h"
#include "support/recordingprompter.h"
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
        form = new TForm1(&prompter);
        form->show();
        form->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override { delete form; }

    EditorArea &memo() { return *form->Memo1; }
    // Sets the editor text from UTF-8 source text, stored as CP950.
    void setText(const char *utf8) { memo().setText(cp950::fromUnicode(QString::fromUtf8(utf8))); }
    void focusEditor()
    {
        form->Memo1->setFocus();
        QApplication::processEvents();
    }

    RecordingPrompter prompter;
    TForm1 *form = nullptr;
};
