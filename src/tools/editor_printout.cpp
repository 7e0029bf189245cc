/*
 * Prints editor text through the shared print engine, with a painter that draws the header under
 * the document name, moves down a line and flows the text.
 */
#include "tools/editor_printout.h"

#include <QFileInfo>

namespace dumpvakt {

PagePainter EditorPagePainter(const QString& text) {
    // The text is captured by value, so the painter keeps its own copy.
    return [text](PrintEngine& engine) {
        engine.PrintPageHeader(engine.DocumentName(), true);
        engine.NextLine(1);
        engine.FlowText(0, 0, 1, text);
    };
}

void PrintEditorText(const QString& fileName, const QString& text, bool toPdf) {
    PrintEngine& engine = ThePrintEngine();
    engine.SetDocumentName(QFileInfo(fileName).fileName());
    engine.SetPagePainter(EditorPagePainter(text));
    if (toPdf)
        PrintToPdf();
    else
        PrintToPrinter();
}

}  // namespace dumpvakt
