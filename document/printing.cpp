#include "document/printing.h"

#include "document/pagination.h"
#include "text/codepage.h"
#include "text/editorarea.h"
#include "text/errors.h"
#include "ui/dialogs.h"
#include "ui/prompter.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace {

constexpr int kLeft = 10;

} // namespace

QFont printerFont(const QFont &editorFont)
{
    QFont font(editorFont);
    if (editorFont.pointSizeF() <= 0)
        font.setPointSizeF(QFontInfo(editorFont).pointSizeF());
    return font;
}

std::int64_t printEditorLines(QPrinter &printer, const EditorArea &editor)
{
    printer.setDocName(QString());
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        throw PlumoraError(QStringLiteral("Cannot print on %1").arg(target));
    }
    // Point sizes resolve at the printer's resolution once the painter is on it.
    painter.setFont(printerFont(editor.editorFont()));
    painter.setPen(editor.textColour());
    const QFontMetrics metrics = painter.fontMetrics();
    PageLayout layout(metrics.size(Qt::TextSingleLine, QStringLiteral("Ay")).height(), painter.device()->height());

    const int lines = editor.lineCount();
    for (int i = 0; i < lines; ++i) {
        const QByteArray bytes = editor.line(i);
        QString text = editor.decode(bytes);
        // Qt would widen a tab to the next tab stop; the line is printed as
        // one plain run, a tab taking the room of one blank.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        // A point names the baseline; the line's top stands at nextY().
        painter.drawText(QPoint(kLeft, layout.nextY() + metrics.ascent()), text);
        if (layout.advance())
            printer.newPage();
    }
    painter.end();
    return layout.pageCount();
}

void printDocument(const EditorArea &editor, TPrinterSetupDialog &setup, Prompter &prompter)
{
    if (!prompter.setUpPrinter(setup))
        return;
    const std::int64_t pages = printEditorLines(setup.printer(), editor);
    prompter.inform(QStringLiteral("列印完成！共計列印： ") + QString::number(pages) + QStringLiteral(" 頁"),
                    QStringLiteral("Plumora 3.0"), BoxIcon::None);
}
