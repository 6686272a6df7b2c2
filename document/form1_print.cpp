// TForm1's print command.
#include "app/tform1.h"
#include "document/dialogs.h"
#include "document/printing.h"
#include "text/editorarea.h"

void TForm1::N26Click(QObject *)
{
    if (!PrinterSetupDialog1->Execute(this))
        return;
    const std::int64_t pages = printEditorLines(PrinterSetupDialog1->printer(), *Memo1);
    messages::inform(this, QStringLiteral("列印完成！共計列印： ") + QString::number(pages) + QStringLiteral(" 頁"),
                     QStringLiteral("Plumora 3.0"), QMessageBox::NoIcon);
}
