// TForm1's find and replace handlers.
#include "app/tform1.h"

void TForm1::setupFindDialogs() {}
void TForm1::N29Click(QObject *) {}
void TForm1::N30Click(QObject *) {}
void TForm1::FindDialog1Find(QObject *) {}
void TForm1::ReplaceDialog1Replace(QObject *) {}
