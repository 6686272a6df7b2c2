// TForm1's markup handlers: the ZQM format toolbar, the font toolbar's combo
// boxes, the symbol bar and the post-format menu. What each one writes is in
// its row of the command table (app/commandtable.cpp), next to its control.
#include "app/commandtable.h"
#include "app/controls.h"
#include "app/tform1.h"
#include "markup/commands.h"

#include <QLineEdit>

#define WRITES_ITS_ROW(handler) \
    void TForm1::handler(QObject *) { markup::run(*Memo1, commands::writtenBy(&TForm1::handler)); }

WRITES_ITS_ROW(SpeedButton1Click)
WRITES_ITS_ROW(SpeedButton2Click)
WRITES_ITS_ROW(SpeedButton3Click)
WRITES_ITS_ROW(SpeedButton4Click)
WRITES_ITS_ROW(SpeedButton5Click)
WRITES_ITS_ROW(SpeedButton6Click)
WRITES_ITS_ROW(SpeedButton7Click)
WRITES_ITS_ROW(SpeedButton8Click)
WRITES_ITS_ROW(SpeedButton9Click)
WRITES_ITS_ROW(SpeedButton10Click)
WRITES_ITS_ROW(SpeedButton11Click)
WRITES_ITS_ROW(SpeedButton12Click)
WRITES_ITS_ROW(SpeedButton13Click)
WRITES_ITS_ROW(SpeedButton14Click)

WRITES_ITS_ROW(SpeedButton25Click)
WRITES_ITS_ROW(SpeedButton26Click)
WRITES_ITS_ROW(SpeedButton27Click)
WRITES_ITS_ROW(SpeedButton28Click)
WRITES_ITS_ROW(SpeedButton29Click)
WRITES_ITS_ROW(SpeedButton30Click)
WRITES_ITS_ROW(SpeedButton31Click)
WRITES_ITS_ROW(SpeedButton32Click)
WRITES_ITS_ROW(SpeedButton33Click)
WRITES_ITS_ROW(SpeedButton34Click)
WRITES_ITS_ROW(SpeedButton35Click)
WRITES_ITS_ROW(SpeedButton36Click)
WRITES_ITS_ROW(SpeedButton37Click)
WRITES_ITS_ROW(SpeedButton38Click)
WRITES_ITS_ROW(SpeedButton39Click)
WRITES_ITS_ROW(SpeedButton40Click)
WRITES_ITS_ROW(SpeedButton41Click)
WRITES_ITS_ROW(SpeedButton42Click)
WRITES_ITS_ROW(SpeedButton43Click)
WRITES_ITS_ROW(SpeedButton44Click)
WRITES_ITS_ROW(SpeedButton45Click)
WRITES_ITS_ROW(SpeedButton46Click)

WRITES_ITS_ROW(N33Click)
WRITES_ITS_ROW(N34Click)
WRITES_ITS_ROW(N36Click)
WRITES_ITS_ROW(N35Click)
WRITES_ITS_ROW(N41Click)

#undef WRITES_ITS_ROW

// A combo box's change wraps the selection in the tags of its row, built from
// the box's text as it stands.
#define WRAPS_IN_ITS_TAGS(handler)                                                     \
    void TForm1::handler(QObject *)                                                    \
    {                                                                                  \
        const commands::ComboBoxRow &row = commands::comboBoxOf(&TForm1::handler);     \
        markup::wrapWithComboTag(*Memo1, row.tag, (this->*row.member)->currentText()); \
    }

WRAPS_IN_ITS_TAGS(ComboBox1Change)
WRAPS_IN_ITS_TAGS(ComboBox2Change)
WRAPS_IN_ITS_TAGS(ComboBox3Change)

#undef WRAPS_IN_ITS_TAGS

void TForm1::SpeedButton47Click(QObject *) { markup::insertCustomSymbol(*Memo1, Edit1->text()); }

void TForm1::N38Click(QObject *) { markup::appendPostingTime(*Memo1); }
