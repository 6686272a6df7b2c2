// TForm1's print command.
#include "app/tform1.h"
#include "document/printing.h"
#include "text/editorarea.h"

void TForm1::N26Click(QObject *) { printDocument(*Memo1, *PrinterSetupDialog1, prompter()); }
