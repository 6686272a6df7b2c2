// TForm1's notification-area icon.
#include "app/tform1.h"

void TForm1::setupTray() {}
void TForm1::showWelcomeBalloon() {}
void TForm1::QXTrayIcon1ShortCut(QObject *) {}
void TForm1::N42Click(QObject *) {}
void TForm1::changeEvent(QEvent *e) { QMainWindow::changeEvent(e); }
