// The settings that the print setup window shows and stores, as one record read from and written
// to the current section. Number fields are kept as typed and turned into numbers when stored:
// a margin that is not a number is stored as 25 mm, the giro adjustment as -4 and the logo
// adjustment as 0.
#pragma once

#include <QString>
#include <QStringList>

namespace dumpvakt {

struct PrintSetupValues {
    int PrinterIndex = -1;    // "Skriver_Index": position in the printer list, -1 none
    QString PrinterName;      // "DefaultPrinterName": empty = the system's default printer
    bool Landscape = false;   // "RotatedView"
    bool PrintAtOnce = false; // "Skriver_VisDialog" 1
    bool PageNumbers = false; // "Skriver_BrevSidenummer" 1
    bool OwnerInfo = false;   // "PrintOwnerInfo"
    bool PdfPreview = false;  // "UsePDFpreview"
    bool Preprinted = false;  // "Skriver_FortryktHeader" 1
    bool RightAlignTitle = false;  // "PrnLHJH" 1
    bool UseLogo = false;     // "UseLogo"
    QString LogoAdjust;       // "Skriver_Logojustering"
    bool ColourLines = false; // "PrintColorLines"
    int GrayColourFill = 0;   // "GrayColorFill" 0..3
    QString TopMargin, BottomMargin, LeftMargin, RightMargin;  // "Skriver_ToppMarg" ...
    QString GiroAdjust;       // "Girojustering"
    bool Envelope = false;    // "Skriver_Konvolutt" 1
    QString HeaderFont;       // "Skriver_HeaderFont"
    bool UseTranslation = false;  // "UseTranselate"
    QString LanguageCode;     // "TranselateLang"; "uk" shown when empty
};

inline const QString kDefaultLanguageShown = QStringLiteral("uk");

PrintSetupValues LoadPrintSetup();
// Writes every key in the window's close order.
void StorePrintSetup(const PrintSetupValues& values);

// The text as a whole number, or `fallback` when it is not one.
int NumberOr(const QString& text, int fallback);

// The title fonts offered, sorted; the gray fill colours in their list order.
const QStringList& HeaderFontNames();
const QStringList& GrayFillNames();

}  // namespace dumpvakt
