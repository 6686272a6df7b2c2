// The program's three windows, created at start-up in this order and valid
// until exit. Handlers reach the other windows only through these.
//
// The main window is shown first; the help and preview windows, hidden until
// asked for, are made right after it while the window system maps it (or
// at once, should a command want them sooner).
#pragma once

#include <QByteArray>

class TForm1;
class TForm2;
class TForm3;

extern TForm1 *Form1;
extern TForm2 *Form2;
extern TForm3 *Form3;

// Creates Form2 and Form3 if they do not exist yet.
void createSecondaryForms();

// Shows the preview window with a page (the exact bytes of a Big5 document).
void showPreview(const QByteArray &document);
