// The text editor's printout through the print engine: the page header with the document name
// and the owner line at the foot of the page, one line down, then the whole text flowed over
// the printable width, each line as it is (no trimming, no stop at a line that begins with "--").
#pragma once

#include "tools/print_engine.h"

#include <QString>

namespace dumpvakt {

// The page painter for `text`.
PagePainter EditorPagePainter(const QString& text);

// Prints `text` under the name of `fileName` without its folder: to a PDF file when `toPdf`,
// otherwise to the printer.
void PrintEditorText(const QString& fileName, const QString& text, bool toPdf);

}  // namespace dumpvakt
