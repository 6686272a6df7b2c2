/*
 * Defines the window pointers; createSecondaryForms builds a window only while its pointer is
 * null.
 */
#include "app/forms.h"

#include "help/unit2.h"
#include "preview/tform3.h"

TForm1 *Form1 = nullptr;
TForm2 *Form2 = nullptr;
TForm3 *Form3 = nullptr;

void createSecondaryForms()
{
    if (!Form2)
        Form2 = new TForm2;
    if (!Form3)
        Form3 = new TForm3;
}
