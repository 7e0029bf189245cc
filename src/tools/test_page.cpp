// The built-in test page: every primitive of the engine on one page, then five grid pages.
#include "tools/print_engine.h"

namespace dumpvakt {

// Fonts, pen width and origins are set before the calls that draw with them. The three blocks on
// the first page each set their own origin, so a block's coordinates depend on the
// SetOriginX/SetOriginY pair just above it.
void PaintTestPage(PrintEngine& e) {
    e.PrintLetterhead(QStringLiteral("Test utskrift"));
    e.SetPenWidth(1);
    e.SetOriginX(10);
    e.SetOriginY(40);
    e.DrawLine(20, 0, 140, 0);
    e.DrawLine(20, 100, 140, 0);
    e.DrawArc(0, 0, 40, 100, 20, 0, 20, 100);
    e.DrawEllipse(140, 0, 180, 100);
    e.DrawEllipse(143, 5, 177, 95);
    e.SetFont(QStringLiteral("Arial"), 10);
    e.DrawArrow(113, 10, 2, 3);

    e.SetOriginX(10);
    e.SetOriginY(170);
    e.DrawLine(100, 0, 0, 30);
    e.SetFont(QStringLiteral("Arial Black"), 12);
    e.TextAt(10, 0, QStringLiteral("TESTING"));
    e.DrawBox(21, 11, 29, 19, 7);
    e.DrawBox(21, 26, 29, 34, 7);
    // Four lines, each right-aligned at x 100, with NextLine(1) between them so each one lands
    // below the last. The page shows whether their right edges line up.
    for (const char* line : {"Test 123", "Ny linje under", "Skal være på", "Samme vertikale linje"}) {
        e.TextRightAligned(100, QString::fromUtf8(line));
        e.NextLine(1);
    }
    e.SetFont(QStringLiteral("Arial"), 10);
    e.TextAt(38, 24, QStringLiteral("Testing 1234"));
    e.Footnote(QStringLiteral("teikningskilde: TEST"));

    e.SetFont(QStringLiteral("Courier New"), 10);
    e.SetOriginX(0);
    e.SetOriginY(0);
    // A digit ruler in a fixed-pitch font; its repeating 1..0 pattern makes it easy to count how
    // many characters fit on one line.
    e.TextAt(1, 21,
             QStringLiteral("12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789012"));
    e.SetFont(QStringLiteral("Arial"), 22);
    e.TextAt(1, 31, QStringLiteral("Dette er en test 123 ÆØÅ xxxx Dette er en test 123 ÆØÅ"));
    e.SetFont(QStringLiteral("Times New Roman"), 16);
    e.TextAt(1, 41, QStringLiteral("Dette er en test 123 ÆØÅ xxxx Dette er en test 123 xxx ÆØÅ Dette er en test 123 ÆØÅ"));
    e.SetFont(QStringLiteral("Arial"), 12);
    // Thirty-six steps. The label says i*10 degrees while the first argument is i*100, so i = 9
    // passes 900 for the text "90 grader" and i = 36 passes 3600 for 360.
    for (int i = 1; i <= 36; ++i)
        e.RotatedText(i * 100, 100, 250, QStringLiteral("Rotert tekst, ") + QString::number(i * 10) + QStringLiteral(" grader"));

    // One grid page each: a fine grid at step1 in colour1, then, when step2 > 0, a coarser grid at
    // step2 in colour2 drawn over it.
    struct GridPage {
        double step1;
        QColor colour1;
        double step2;
        QColor colour2;
    };
    const GridPage grids[] = {
        {1, QColor(192, 192, 192), 10, QColor(128, 128, 128)},
        {1, QColor(0, 255, 255), 10, QColor(0, 0, 128)},
        {1, QColor(128, 128, 128), 10, Qt::black},
        {5, Qt::black, 0, QColor()},
    };
    // Every page gets its header before its grid. After the loop one more page is open, which gets
    // the line-only grid below, making five grid pages in all: four from the table plus the last.
    e.NewPage();
    e.PrintPageHeader(QString(), true);
    for (const GridPage& grid : grids) {
        e.DrawGrid(grid.step1, grid.step1, grid.colour1);
        // The last entry has step2 0, so that page holds only the black 5-step grid.
        if (grid.step2 > 0) e.DrawGrid(grid.step2, grid.step2, grid.colour2);
        e.NewPage();
        e.PrintPageHeader(QString(), true);
    }
    // Horizontal lines only.
    e.DrawGrid(0, 7, Qt::black);
}

}  // namespace dumpvakt
