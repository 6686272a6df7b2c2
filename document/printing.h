// The print job: every line of the editor area (displayed rows while word
// wrap is on) becomes one printed line in the editor area's font, drawn as one
// run of text (no wrapping or clipping; a tab is not expanded but takes the
// room of one blank) with its top-left corner at x = 10 and y = k * line
// height on its page, all in the printer's device units. The pages break by
// the rule of document/pagination.h.
#pragma once

#include <QFont>
#include <cstdint>

class EditorArea;
class Prompter;
class QPrinter;
class TPrinterSetupDialog;

// The editor area's font as the printer gets it: the same face, style and
// point size; a size in pixels counts at the screen's resolution, as the
// editor area shows it (16 px at 96 dpi prints at 12 pt).
QFont printerFont(const QFont &editorFont);

// Prints the editor area's lines on the printer as one job without a
// document name and returns its number of pages, an empty last page included.
// Throws PlumoraError when the printer cannot begin the job.
std::int64_t printEditorLines(QPrinter &printer, const EditorArea &editor);

// The print command: the printer set-up dialog (cancel ends it silently), the
// job, then the report of its page count.
void printDocument(const EditorArea &editor, TPrinterSetupDialog &setup, Prompter &prompter);
