// TForm1's markup handlers: the ZQM format toolbar, the font toolbar's combo
// boxes, the symbol bar and the post-format menu.
#include "app/controls.h"
#include "app/tform1.h"
#include "markup/commands.h"

#include <QLineEdit>

#define FORMAT_BUTTON(n) \
    void TForm1::SpeedButton##n##Click(QObject *) { markup::run(*Memo1, markup::formatButton(n)); }
FORMAT_BUTTON(1)
FORMAT_BUTTON(2)
FORMAT_BUTTON(3)
FORMAT_BUTTON(4)
FORMAT_BUTTON(5)
FORMAT_BUTTON(6)
FORMAT_BUTTON(7)
FORMAT_BUTTON(8)
FORMAT_BUTTON(9)
FORMAT_BUTTON(10)
FORMAT_BUTTON(11)
FORMAT_BUTTON(12)
FORMAT_BUTTON(13)
FORMAT_BUTTON(14)
#undef FORMAT_BUTTON

void TForm1::ComboBox1Change(QObject *)
{
    markup::wrapWithComboTag(*Memo1, markup::ComboTag::Font, ComboBox1->currentText());
}

void TForm1::ComboBox2Change(QObject *)
{
    markup::wrapWithComboTag(*Memo1, markup::ComboTag::Size, ComboBox2->currentText());
}

void TForm1::ComboBox3Change(QObject *)
{
    markup::wrapWithComboTag(*Memo1, markup::ComboTag::Colour, ComboBox3->currentText());
}

#define SYMBOL_BUTTON(n) \
    void TForm1::SpeedButton##n##Click(QObject *) { markup::run(*Memo1, markup::symbolButton(n)); }
SYMBOL_BUTTON(25)
SYMBOL_BUTTON(26)
SYMBOL_BUTTON(27)
SYMBOL_BUTTON(28)
SYMBOL_BUTTON(29)
SYMBOL_BUTTON(30)
SYMBOL_BUTTON(31)
SYMBOL_BUTTON(32)
SYMBOL_BUTTON(33)
SYMBOL_BUTTON(34)
SYMBOL_BUTTON(35)
SYMBOL_BUTTON(36)
SYMBOL_BUTTON(37)
SYMBOL_BUTTON(38)
SYMBOL_BUTTON(39)
SYMBOL_BUTTON(40)
SYMBOL_BUTTON(41)
SYMBOL_BUTTON(42)
SYMBOL_BUTTON(43)
SYMBOL_BUTTON(44)
SYMBOL_BUTTON(45)
SYMBOL_BUTTON(46)
#undef SYMBOL_BUTTON

void TForm1::SpeedButton47Click(QObject *) { markup::insertCustomSymbol(*Memo1, Edit1->text()); }

void TForm1::N33Click(QObject *) { markup::appendSkeleton(*Memo1, 33); }
void TForm1::N34Click(QObject *) { markup::appendSkeleton(*Memo1, 34); }
void TForm1::N36Click(QObject *) { markup::appendSkeleton(*Memo1, 36); }
void TForm1::N35Click(QObject *) { markup::appendSkeleton(*Memo1, 35); }
void TForm1::N41Click(QObject *) { markup::appendSkeleton(*Memo1, 41); }
void TForm1::N38Click(QObject *) { markup::appendPostingTime(*Memo1); }
