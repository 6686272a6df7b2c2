// TForm1's caret position display: refreshed on key and mouse releases in
// the editor area and when the window is first shown.
#include "app/tform1.h"
#include "document/caretdisplay.h"

#include <QLabel>

void TForm1::Memo1KeyUp(QObject *, int, Qt::KeyboardModifiers) { StatusPanel0->setText(caretPositionText(*Memo1)); }

void TForm1::Memo1MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int)
{
    StatusPanel0->setText(caretPositionText(*Memo1));
}

void TForm1::FormShow(QObject *)
{
    showWelcomeBalloon();
    StatusPanel0->setText(caretPositionText(*Memo1));
}
