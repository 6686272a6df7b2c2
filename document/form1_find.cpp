// TForm1's find and replace handlers and the two modeless dialogs that run them.
#include "app/tform1.h"
#include "document/finddialog.h"
#include "document/findreplace.h"
#include "text/codepage.h"
#include "text/editorarea.h"

void TForm1::setupFindDialogs()
{
    FindDialog1 = new TFindDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));
    ReplaceDialog1 = new TReplaceDialog(this);
    ReplaceDialog1->setObjectName(QStringLiteral("ReplaceDialog1"));
    bindHandler(FindDialog1, &TFindDialog::OnFind, &TForm1::FindDialog1Find);
    bindHandler(ReplaceDialog1, &TReplaceDialog::OnReplace, &TForm1::ReplaceDialog1Replace);
    // The replace dialog's own find-next button runs the find command with
    // the replace dialog's find text.
    bindEvent(ReplaceDialog1, &TFindDialog::OnFind, [this] {
        findreplace::findNext(*Memo1, Memo1->encode(ReplaceDialog1->findText()), prompter());
    });
}

void TForm1::N29Click(QObject *) { FindDialog1->Execute(); }

void TForm1::N30Click(QObject *) { ReplaceDialog1->Execute(); }

void TForm1::FindDialog1Find(QObject *)
{
    findreplace::findNext(*Memo1, Memo1->encode(FindDialog1->findText()), prompter());
}

void TForm1::ReplaceDialog1Replace(QObject *)
{
    findreplace::replaceFirst(*Memo1, Memo1->encode(ReplaceDialog1->findText()),
                              Memo1->encode(ReplaceDialog1->replaceText()), prompter());
}
