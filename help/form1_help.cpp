// TForm1's help command.
#include "app/forms.h"
#include "app/tform1.h"
#include "help/unit2.h"

void TForm1::SpeedButton20Click(QObject *)
{
    // Has to run before Form2 is dereferenced on the next line.
    createSecondaryForms();
    Form2->showHelp();
}
