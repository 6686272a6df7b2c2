// The program's three windows, created at start-up in this order and valid
// until exit. Handlers reach the other windows only through these.
#pragma once

#include <QByteArray>

class TForm1;
class TForm2;
class TForm3;

extern TForm1 *Form1;
extern TForm2 *Form2;
extern TForm3 *Form3;

// Shows the preview window with a page (the exact bytes of a Big5 document).
void showPreview(const QByteArray &document);
