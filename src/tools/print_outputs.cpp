// The two outputs of the print engine: the printer and the PDF file.
#include "tools/print_engine.h"

#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "tools/print_window.h"

#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace dumpvakt {

namespace {

// Puts the engine back in its between-outputs state when the output ends, however it ends.
class OutputEnd {
public:
    // Runs the callback in the destructor, so the end step also happens when an exception unwinds
    // the scope. Copying is deleted so the callback runs only once per guard.
    explicit OutputEnd(std::function<void()> end) : end_(std::move(end)) {}
    ~OutputEnd() { end_(); }
    OutputEnd(const OutputEnd&) = delete;
    OutputEnd& operator=(const OutputEnd&) = delete;

private:
    std::function<void()> end_;
};

// The document information that the PDF's information dictionary has no field for in Qt: the
// author, with the title, creation time and creator, as XMP metadata.
QByteArray DocumentMetadata(const QString& title, const QString& author) {
    // Title and author are HTML-escaped so that characters such as & or < in a name cannot break
    // the XML.
    const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
    const QString xmp =
        QStringLiteral("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                       "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                       "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
                       " xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
                       "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>\n"
                       "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>\n"
                       "<xmp:CreateDate>%3</xmp:CreateDate>\n"
                       "<xmp:CreatorTool>%4</xmp:CreatorTool>\n"
                       "</rdf:Description>\n"
                       "</rdf:RDF>\n"
                       "</x:xmpmeta>\n"
                       "<?xpacket end='w'?>")
            .arg(title.toHtmlEscaped(), author.toHtmlEscaped(), now, kPdfCreator);
    return xmp.toUtf8();
}

}  // namespace

// The width is fixed at 210 mm, the short side of A4, so scale is device pixels per millimetre
// across that side. That side is the page's width in portrait and its height in landscape. For
// example, at 600 dpi a portrait page is about 4960 pixels wide, giving about 23.6 pixels per
// millimetre.
void PrintEngine::PrinterGeometry(QPrinter& printer) {
    paperWidth_ = 210;
    printer.setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
    const double scale = (landscape_ ? page.height() : page.width()) / double(paperWidth_);
    // The printer's unprintable border; on a turned page every side takes the widest, since
    // drivers differ in which way they turn it.
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    QMarginsF unprintable = layout.minimumMargins();
    if (landscape_) {
        const qreal widest =
            std::max({unprintable.left(), unprintable.top(), unprintable.right(), unprintable.bottom()});
        unprintable = QMarginsF(widest, widest, widest, widest);
    }
    ResetGeometry(page.width(), page.height(), scale, unprintable);
}

// When Skriver_VisDialog is 1 the dialog is skipped. A named printer that the system does not know
// is logged and the default printer is kept. A failed rotation is reported but printing goes on.
// Cancelling the dialog returns before outputRunning_ is set, so there is nothing to undo. Without
// a print window, printing goes ahead with no dialog.
void PrintEngine::PrintToPrinter() {
    EnsureCreated();
    WriteLog(QStringLiteral("PRINT: Skriver ut ") + documentName_);
    const bool atOnce = ReadSettingInt(QStringLiteral("Skriver_VisDialog")) == 1;

    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    const QString printerName = ReadSettingText(QStringLiteral("DefaultPrinterName"));
    if (!printerName.isEmpty()) {
        WriteLog(QStringLiteral("PRINT: Setter WinSpool til ") + printerName);
        if (QPrinterInfo::printerInfo(printerName).isNull())
            WriteLog(QStringLiteral("PRINT: Kan ikke sette printer til ") + printerName);
        else
            printer.setPrinterName(printerName);
    }

    WriteLog(QStringLiteral("PRINT: Setter rotering"));
    const bool rotated = ReadSettingBool(QStringLiteral("RotatedView"));
    if (!printer.setPageOrientation(rotated ? QPageLayout::Landscape : QPageLayout::Portrait)) {
        WriteLog(QStringLiteral("PRINT: Ikkje mogeleg å rotere sida på ") + printer.printerName());
        CurrentReporter().ShowMessage(QStringLiteral("Det er ikkje mogeleg å rotere sida på denne skrivaren - ") +
                                      printer.printerName());
    }

    if (!atOnce) {
        PrintWindow* window = CreatePrintWindowIfNeeded();
        if (window && !window->ExecutePrinterDialog(printer)) return;
    } else {
        WriteLog(QStringLiteral("PRINT: Direkte utskrift, Orientering=Landskap"));
    }

    // The orientation is read back from the printer because the dialog may have changed it, and
    // the page geometry below depends on it.
    landscape_ = printer.pageLayout().orientation() == QPageLayout::Landscape;
    outputRunning_ = true;
    // The guard is created right after outputRunning_ is set, so EndOutput runs even if the
    // geometry step or a page painter throws.
    const OutputEnd end([this] { EndOutput(); });
    PrinterGeometry(printer);
    if (!documentName_.isEmpty()) printer.setDocName(documentName_);
    PrintCopies(printer);
}

// The copy count comes from the printer, usually as set in the dialog, and is at least 1.
void PrintEngine::PrintCopies(QPrinter& printer) {
    // Each copy is its own print job; the driver is asked for one copy per job, so the number
    // of copies on paper is the number asked for.
    const int copies = std::max(1, printer.copyCount());
    printer.setCopyCount(1);
    for (int copy = 0; copy < copies; ++copy) {
        // On a printer, each begin starts a new print job. If begin fails, the page painter still
        // runs, but on the drawing area, so nothing reaches the printer.
        painter_->end();
        if (painter_->begin(&printer)) {
            outputDevice_ = &printer;
            ApplyDrawingState();
        } else {
            CurrentReporter().ShowMessage(QStringLiteral("Kan ikkje opprette eit nytt printcanvas"));
            BackToDrawingArea();
        }
        // The scale is recomputed as full page pixels over the physical paper width in whole
        // millimetres. When that width reads 0, the scale from PrinterGeometry is kept.
        const double physicalWidthMm =
            std::trunc(printer.paperRect(QPrinter::DevicePixel).width() / printer.resolution() * 25.4);
        if (physicalWidthMm > 0)
            scale_ = printer.pageLayout().fullRectPixels(printer.resolution()).width() / physicalWidthMm;
        pagePainter_(*this);
        if (outputDevice_) painter_->end();
        BackToDrawingArea();
    }
}

// The guard is created before anything can throw. An open failure throws PrintError after the
// guard exists, so the engine is back between outputs when the caller catches it. QSaveFile writes
// to a temporary file beside the target path.
QString PrintEngine::PrintToPdf() {
    const BusyPointer busy;
    EnsureCreated();
    outputRunning_ = true;
    const OutputEnd end([this] { EndOutput(); });
    landscape_ = ReadSettingBool(QStringLiteral("RotatedView"));
    const QString path = ReadSettingPath(QStringLiteral("PDF-mappe")) + documentName_ + QStringLiteral(".PDF");

    // The pages go to a temporary file beside the PDF as they are finished; it takes the PDF's
    // name when the document is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PrintError(QStringLiteral("Kan ikkje opprette fila \"%1\". %2").arg(path, file.errorString()).toStdString());
    {
        QPdfWriter writer(&file);
        // Each setter is called first and its result is then combined with prepared, so all three
        // calls run even after one fails. A failure is only reported, and the output continues.
        bool prepared = writer.setPageSize(QPageSize(QPageSize::A4));
        prepared = writer.setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait) && prepared;
        prepared = writer.setPageMargins(QMarginsF(0, 0, 0, 0)) && prepared;
        // At 96 dpi, PDF device pixels match the drawing area's pixels.
        writer.setResolution(96);
        writer.setCreator(kPdfCreator);
        writer.setTitle(documentName_);
        writer.setDocumentXmpMetadata(DocumentMetadata(documentName_, LogonUser().RealName));
        if (!prepared)
            CurrentReporter().ShowMessage(QStringLiteral("Det er ikkje mogeleg å rotere sida på denne skrivaren - ") +
                                          documentName_);
        pdfOutput_ = true;
        // Ends the drawing on the writer before the writer goes, whatever happens below.
        const OutputEnd endWriter([this] { EndOutput(); });

        painter_->end();
        if (painter_->begin(&writer)) {
            outputDevice_ = &writer;
            ApplyDrawingState();
        } else {
            CurrentReporter().ShowMessage(QStringLiteral("Kan ikkje tilordne printpeker"));
            BackToDrawingArea();
        }
        // A4 is 595.3 by 841.9 points, which gives 210 by 297 mm and 794 by 1123 pixels. The scale
        // is 794 / 210, about 3.78. In landscape the sides swap: 1123 / 297 is again about 3.78.
        // No unprintable border is passed, since the whole PDF page is printable.
        const QSizeF points = writer.pageLayout().fullRect(QPageLayout::Point).size();
        paperWidth_ = int(std::lround(points.width() * 25.4 / 72));
        paperHeight_ = int(std::lround(points.height() * 25.4 / 72));
        const int width = int(std::lround(points.width() * 96 / 72));
        const int height = int(std::lround(points.height() * 96 / 72));
        ResetGeometry(width, height, double(width) / paperWidth_);

        pagePainter_(*this);
        const bool drawn = outputDevice_ != nullptr;
        if (drawn) painter_->end();  // the last page and the end of the document go to the file
        BackToDrawingArea();
        // If the painter never began on the writer, the temporary file is discarded, no PDF is
        // left behind, and the method returns an empty path.
        if (!drawn) {
            file.cancelWriting();
            return QString();
        }
    }
    // The writer's scope has closed, so every page is in the file. commit gives the temporary file
    // the PDF's name and replaces any existing file.
    if (!file.commit())
        throw PrintError(QStringLiteral("Kan ikkje skrive fila \"%1\". %2").arg(path, file.errorString()).toStdString());
    EndOutput();
    ShellOpen(path);
    return path;
}

// Any std::exception, including PrintError, is shown as an error report. The output guards have
// already restored the engine during unwinding.
void PrintToPrinter() {
    try {
        ThePrintEngine().PrintToPrinter();
    } catch (const std::exception& error) {
        CurrentReporter().ReportError(QString::fromStdString(error.what()));
    }
}

void PrintToPdf() {
    try {
        ThePrintEngine().PrintToPdf();
    } catch (const std::exception& error) {
        CurrentReporter().ReportError(QString::fromStdString(error.what()));
    }
}

}  // namespace dumpvakt
