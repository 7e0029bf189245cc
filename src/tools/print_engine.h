// The print engine: one program-wide print state with a page model in millimetres, drawing
// primitives that place text, lines and shapes relative to a moving cursor, the company page
// header and letterhead, automatic page breaks for flowing text, translation of printed texts
// through the language file, and two outputs, the printer (QPrinter over CUPS) and a PDF file
// (QPdfWriter) that is then opened with the desktop's PDF viewer.
//
// A caller sets the document name and the page painter and asks for an output; the engine
// prepares the page, runs the painter (once per copy on the printer), finishes the output and
// clears the document name. Between outputs the engine draws on its own drawing area (an image
// of an A4 page at 96 dots per inch), so the primitives may be called at any time. Whatever
// happens during an output, including an error that ends it, the engine is afterwards back in
// its between-outputs state: no output running, canvas on the drawing area.
//
// PDF pages are written to the file as each one is finished; the file gets its name only when
// the document is complete, so a failed output never leaves a half-written PDF. The PDF output
// does not need an installed printer.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class QPagedPaintDevice;
class QPrinter;

namespace dumpvakt {

class PrintEngine;

// Draws the whole document through the engine's primitives.
using PagePainter = std::function<void(PrintEngine&)>;

// An error that ends an output (the PDF file cannot be created or completed); carries the
// system's message.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const QString kPdfCreator = QStringLiteral("Fjordkontor 11.46/64");
inline const QString kPrintSideText = QStringLiteral("Vindhaug - Fjordkontor 11.46");
// The margin in millimetres of a side whose margin setting was never set (reads 0).
inline constexpr int kUnsetMarginMm = 10;

class PrintEngine {
public:
    PrintEngine();
    ~PrintEngine();
    PrintEngine(const PrintEngine&) = delete;
    PrintEngine& operator=(const PrintEngine&) = delete;

    // --- What a caller sets before an output ---------------------------------------------------
    const QString& DocumentName() const { return documentName_; }
    void SetDocumentName(const QString& name) { documentName_ = name; }
    // The painter stays until another is set; the test page is in force at start.
    void SetPagePainter(PagePainter painter);

    // --- Outputs -------------------------------------------------------------------------------
    // Prints on the printer named by "DefaultPrinterName" (else the system's default), after the
    // printer dialog unless "Skriver_VisDialog" is 1; each copy is its own print job.
    void PrintToPrinter();
    // Writes "PDF-mappe" + document name + ".PDF" (an existing file is replaced) and opens it
    // with ShellOpen. Returns the file's path. Throws PrintError when the file cannot be written.
    QString PrintToPdf();

    // --- State ---------------------------------------------------------------------------------
    bool OutputRunning() const { return outputRunning_; }
    bool PdfOutput() const { return pdfOutput_; }
    bool Landscape() const { return landscape_; }
    void SetLandscape(bool landscape) { landscape_ = landscape; }
    int PaperWidth() const { return paperWidth_; }
    int PaperHeight() const { return paperHeight_; }
    double Scale() const { return scale_; }
    int LeftEdge() const { return leftEdge_; }
    int TopEdge() const { return topEdge_; }
    int RightEdge() const { return rightEdge_; }
    int BottomEdge() const { return bottomEdge_; }
    int CenterColumn() const { return centerColumn_; }
    int CenterRow() const { return centerRow_; }
    int RightEdgeMm() const { return rightEdgeMm_; }
    int BottomEdgeMm() const { return bottomEdgeMm_; }
    int CursorX() const { return cursorX_; }
    int CursorY() const { return cursorY_; }
    void SetCursor(int x, int y) { cursorX_ = x; cursorY_ = y; }
    int LineHeight() const { return lineHeight_; }
    int WidestText() const { return widestText_; }
    void ClearWidestText() { widestText_ = 0; }
    int PageNumber() const { return pageNumber_; }
    int PageCount() const { return pageCount_; }
    void SetPageCount(int count) { pageCount_ = count; }
    bool AdvanceAfterLabels() const { return advanceAfterLabels_; }
    void SetAdvanceAfterLabels(bool on) { advanceAfterLabels_ = on; }
    bool TranslationOn() const { return translationOn_; }
    const QString& LanguageCode() const { return languageCode_; }
    void SetTranslation(bool on, const QString& languageCode);
    void SetLanguageCode(const QString& languageCode) { languageCode_ = languageCode; }
    int TranslationErrorCount() const { return translationErrors_; }

    // Device pixels of a length in millimetres: truncate(scale * mm).
    int Device(double mm) const;
    // Page geometry on a drawing area of the given size in device pixels, with `scale` device
    // pixels per millimetre: margins from the settings, edges, centre values, cursor at the
    // margins, page 1 of no total, translation from the settings. A margin that was never set
    // (0) is kUnsetMarginMm, and no margin is narrower than the device's own unprintable border
    // `unprintableMm` (none on a PDF page, whose printable area is the whole page), so nothing is
    // printed off the paper.
    void ResetGeometry(int drawingWidth, int drawingHeight, double scale, const QMarginsF& unprintableMm = QMarginsF());
    int LeftMargin() const { return leftMargin_; }
    int TopMargin() const { return topMargin_; }
    int RightMargin() const { return rightMargin_; }
    int BottomMargin() const { return bottomMargin_; }

    // --- Page and cursor -----------------------------------------------------------------------
    void SetOriginX(int a);
    void SetOriginY(int a);
    void NextLine(double n);
    bool PageFull(double n) const;
    void NewPage();

    // --- Text ----------------------------------------------------------------------------------
    void TextAt(double dx, double dy, const QString& text);
    void TextInColumn(double col, const QString& text);
    void TextRightAligned(double col, const QString& text);
    void LabelLine(const QString& text);
    void RotatedText(int angle, double dx, double dy, const QString& text);
    void Footnote(const QString& text);
    // Flows `text` from column `col` over `width` mm (the rest of the printable width when
    // width <= 0), breaking lines and pages. Mode 0 writes each line trimmed and stops at the first
    // line that begins with "--"; mode 1 writes every line as it is.
    void FlowText(double col, double width, int mode, const QString& text);

    // --- Fonts and pens ------------------------------------------------------------------------
    void SetFont(const QString& name, double size);
    void SetFontSize(double size);
    void SetBold(bool on);
    void SetTextColour(const QColor& colour);
    void SetPenWidth(int n);
    void SetPenColour(const QColor& colour);
    const QFont& Font() const { return font_; }

    // --- Shapes --------------------------------------------------------------------------------
    void DrawLine(double x, double y, double dx, double dy);
    void DrawEllipse(double x1, double y1, double x2, double y2);
    void DrawArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
    void DrawFrame();
    // `style` is the brush style number of the suite's printouts: 0 solid, 1 clear, 2
    // horizontal, 3 vertical, 4 and 5 the two diagonals, 6 cross, 7 diagonal cross.
    void DrawBox(double x1, double y1, double x2, double y2, int style);
    void DrawGrid(double stepX, double stepY, const QColor& colour);
    void DrawArrow(double x, double y, double size, int type);
    // A filled rectangle with rounded corners (`corner` mm wide), in device pixels.
    void DrawRoundedBox(const QRect& box, double corner, const QColor& fill);
    // A picture stretched into the box given in millimetres from the paper's edges.
    void DrawPicture(const QImage& picture, double x, double y, double width, double height);
    // A picture at its natural size with its top-left corner there.
    void DrawPictureNatural(const QImage& picture, double x, double y);

    // --- Headers -------------------------------------------------------------------------------
    void PrintPageHeader(const QString& documentName, bool ownerAtFoot);
    void PrintLetterhead(const QString& title);
    // The owner line of the page header for the current page.
    QString OwnerLine() const;

    // --- Translation ---------------------------------------------------------------------------
    QString Translate(const QString& text);

    // Width and height of a text in device pixels in the current font.
    int TextWidth(const QString& text);
    int TextHeight(const QString& text);

private:
    void EnsureCreated();
    void BeginOn(QPaintDevice* device);
    void BackToDrawingArea();
    void ApplyDrawingState();
    void UpdateLineHeight();
    void DrawTextTopLeft(int x, int y, const QString& text);
    void EndOutput();
    void PrinterGeometry(QPrinter& printer);
    void PrintCopies(QPrinter& printer);
    QPointF At(double x, double y) const;
    QPainter& P() { return *painter_; }
    void DrawGridWithin(double stepX, double stepY, const QColor& colour, int right, int bottom);
    QString BodyFont() const;

    QString documentName_ = QStringLiteral("utskrift");
    PagePainter pagePainter_;
    bool created_ = false;
    bool outputRunning_ = false;
    bool pdfOutput_ = false;
    bool landscape_ = false;
    int paperWidth_ = 210;
    int paperHeight_ = 297;
    double scale_ = 0;
    int leftMargin_ = 0, topMargin_ = 0, rightMargin_ = 0, bottomMargin_ = 0;
    int leftEdge_ = 0, topEdge_ = 0, rightEdge_ = 0, bottomEdge_ = 0;
    int centerColumn_ = 0, centerRow_ = 0, rightEdgeMm_ = 0, bottomEdgeMm_ = 0;
    int drawingWidth_ = 0, drawingHeight_ = 0;
    int printableBottom_ = 0;  // the lowest device row the device prints on
    int cursorX_ = 0, cursorY_ = 0;
    int lineHeight_ = 0;
    int widestText_ = 0;
    int pageNumber_ = 1;
    int pageCount_ = 0;
    bool advanceAfterLabels_ = false;
    bool translationOn_ = false;
    QString languageCode_ = QStringLiteral("no");
    int translationErrors_ = 0;

    std::unique_ptr<QImage> drawingArea_;
    std::unique_ptr<QPainter> painter_;
    QPagedPaintDevice* outputDevice_ = nullptr;  // the printer or PDF writer while an output runs
    QFont font_;
    QColor textColour_ = Qt::black;
    QPen pen_;
    QBrush brush_;
};

// The built-in test page, the page painter in force until a caller sets another.
void PaintTestPage(PrintEngine& engine);

// The program-wide print engine.
PrintEngine& ThePrintEngine();
// A fresh program-wide engine (tests begin a new run with it).
void ResetPrintEngine();

// The program-wide outputs; an error that ends one is shown by the general error report.
void PrintToPrinter();
void PrintToPdf();

}  // namespace dumpvakt
