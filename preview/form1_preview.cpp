// TForm1's HTML page commands: the in-place conversion and the web preview.
#include "app/forms.h"
#include "app/tform1.h"
#include "preview/htmlpage.h"
#include "preview/tform3.h"
#include "preview/webbrowser.h"
#include "text/editorarea.h"
#include "ui/busycursor.h"

void TForm1::XTHTML1Click(QObject *)
{
    // The conversion rewrites the document, so it reads the text's real
    // lines: rows that word wrap shows must not become line breaks.
    const BusyCursor busy;
    const QByteArray page = inPlacePage(Memo1->linesText(EditorArea::Lines::Real), Memo1->format().unicode());
    Memo1->replaceAllText(page); // one undo brings the post back
}

void TForm1::HTML3Click(QObject *)
{
    // The preview changes nothing, and reads the lines as laid out.
    const QByteArray document = previewDocument(Memo1->linesText(), Memo1->format().unicode());
    showPreview(document);
}
void showPreview(const QByteArray &document)
{
    // Show the window and bring it to the front, load the page, set the caption.
    createSecondaryForms();
    if (!Form3->isVisible())
        Form3->WB->prepare(); // before the window is on the screen
    Form3->showAndRaise();
    Form3->WB->loadFromBytes(document);
    Form3->setWindowTitle(QStringLiteral("網頁預覽"));
}
