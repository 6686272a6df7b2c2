// TForm1's print command.
#include "app/tform1.h"

void TForm1::N26Click(QObject *) {}
