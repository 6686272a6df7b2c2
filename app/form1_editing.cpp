// TForm1's editing services: clipboard, undo, clear, select all, exit, the
// editor font, word wrap and the four bar toggles.
#include "app/tform1.h"
#include "text/editorarea.h"
#include "ui/dialogs.h"
#include "ui/prompter.h"

#include <QAction>
#include <QFrame>

void TForm1::SpeedButton15Click(QObject *)
{
    // Send to clipboard: the whole text, with only its real line breaks.
    Memo1->selectAll();
    Memo1->copy();
}

void TForm1::SpeedButton16Click(QObject *) { Memo1->clearText(); }

// Undo and redo both make the editor's single undo request.
void TForm1::SpeedButton17Click(QObject *) { Memo1->undo(); }
void TForm1::SpeedButton48Click(QObject *) { Memo1->undo(); }

void TForm1::SpeedButton22Click(QObject *) { Memo1->cut(); }
void TForm1::SpeedButton23Click(QObject *) { Memo1->copy(); }
void TForm1::SpeedButton24Click(QObject *) { Memo1->paste(); }
void TForm1::N22Click(QObject *) { Memo1->selectAll(); }

void TForm1::N15Click(QObject *) { close(); }

void TForm1::N31Click(QObject *)
{
    if (!prompter().chooseFont(*FontDialog1))
        return;
    Memo1->setEditorFont(FontDialog1->Font);
    Memo1->setTextColour(FontDialog1->Color);
}

// Each toggle inverts its bar's visibility; the menu has ticked the item.
void TForm1::N24Click(QObject *) { Panel2->setHidden(!Panel2->isHidden()); }
void TForm1::N39Click(QObject *) { Panel4->setHidden(!Panel4->isHidden()); }
void TForm1::ZQM1Click(QObject *) { Panel1->setHidden(!Panel1->isHidden()); }
void TForm1::ZQM2Click(QObject *) { Panel3->setHidden(!Panel3->isHidden()); }

void TForm1::W1Click(QObject *) { Memo1->setWordWrap(W1->isChecked()); }
