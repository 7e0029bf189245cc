#include "tools/print_setup_settings.h"

#include "environment/settings.h"

namespace dumpvakt {

namespace {

// Int and Flag read by key. Number turns the stored integer into its decimal text for the text-box
// fields. One writes a flag as the integer 1 or 0, which the "== 1" reads in LoadPrintSetup turn
// back into the same flag.
int Int(const char* key) { return ReadSettingInt(QLatin1String(key)); }
bool Flag(const char* key) { return ReadSettingBool(QLatin1String(key)); }
QString Number(const char* key) { return QString::number(Int(key)); }
void One(const char* key, bool on) { WriteSettingInt(QLatin1String(key), on ? 1 : 0); }

}  // namespace

// Relies on the ok flag of QString::toInt, so text that is not a whole number in int range gives
// the fallback. For example, "30" gives 30, while "", "abc" and "3.5" with fallback 25 all give
// 25.
int NumberOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

PrintSetupValues LoadPrintSetup() {
    PrintSetupValues v;
    v.Landscape = Flag("RotatedView");
    // These keys hold integers, and only the exact value 1 counts as on; any other stored value
    // reads as off.
    v.PrintAtOnce = Int("Skriver_VisDialog") == 1;
    v.PrinterIndex = Int("Skriver_Index");
    v.PrinterName = ReadSettingText(QStringLiteral("DefaultPrinterName"));
    v.PageNumbers = Int("Skriver_BrevSidenummer") == 1;
    v.OwnerInfo = Flag("PrintOwnerInfo");
    v.PdfPreview = Flag("UsePDFpreview");
    v.Preprinted = Int("Skriver_FortryktHeader") == 1;
    v.RightAlignTitle = Int("PrnLHJH") == 1;
    v.UseLogo = Flag("UseLogo");
    // Numeric settings come back as text, so a stored 25 becomes "25" and NumberOr is needed to
    // store it again.
    v.LogoAdjust = Number("Skriver_Logojustering");
    v.ColourLines = Flag("PrintColorLines");
    v.GrayColourFill = Int("GrayColorFill");
    v.TopMargin = Number("Skriver_ToppMarg");
    v.BottomMargin = Number("Skriver_BunnMarg");
    v.LeftMargin = Number("Skriver_VenstreMarg");
    v.RightMargin = Number("Skriver_HoyreMarg");
    v.GiroAdjust = Number("Girojustering");
    v.Envelope = Int("Skriver_Konvolutt") == 1;
    v.HeaderFont = ReadSettingText(QStringLiteral("Skriver_HeaderFont"));
    v.UseTranslation = Flag("UseTranselate");
    v.LanguageCode = ReadSettingText(QStringLiteral("TranselateLang"));
    // An empty stored language shows as the default code, and StorePrintSetup writes that default
    // back unless it is changed.
    if (v.LanguageCode.isEmpty()) v.LanguageCode = kDefaultLanguageShown;
    return v;
}

// Text fields fall back per key, so TopMargin "" is stored as 25, GiroAdjust "x" as -4 and
// LogoAdjust "" as 0. Flags kept as integers go through One so they round-trip with the reads in
// LoadPrintSetup.
void StorePrintSetup(const PrintSetupValues& v) {
    WriteSettingInt(QStringLiteral("Skriver_Index"), v.PrinterIndex);
    WriteSettingBool(QStringLiteral("RotatedView"), v.Landscape);
    One("Skriver_VisDialog", v.PrintAtOnce);
    One("Skriver_FortryktHeader", v.Preprinted);
    WriteSettingInt(QStringLiteral("Skriver_ToppMarg"), NumberOr(v.TopMargin, 25));
    WriteSettingInt(QStringLiteral("Skriver_BunnMarg"), NumberOr(v.BottomMargin, 25));
    WriteSettingInt(QStringLiteral("Skriver_VenstreMarg"), NumberOr(v.LeftMargin, 25));
    WriteSettingInt(QStringLiteral("Skriver_HoyreMarg"), NumberOr(v.RightMargin, 25));
    WriteSettingInt(QStringLiteral("Girojustering"), NumberOr(v.GiroAdjust, -4));
    One("Skriver_BrevSidenummer", v.PageNumbers);
    One("Skriver_Konvolutt", v.Envelope);
    One("PrnLHJH", v.RightAlignTitle);
    WriteSettingText(QStringLiteral("Skriver_HeaderFont"), v.HeaderFont);
    WriteSettingBool(QStringLiteral("UseTranselate"), v.UseTranslation);
    WriteSettingText(QStringLiteral("TranselateLang"), v.LanguageCode);
    WriteSettingText(QStringLiteral("DefaultPrinterName"), v.PrinterName);
    WriteSettingBool(QStringLiteral("UseLogo"), v.UseLogo);
    WriteSettingBool(QStringLiteral("PrintOwnerInfo"), v.OwnerInfo);
    WriteSettingBool(QStringLiteral("PrintColorLines"), v.ColourLines);
    WriteSettingInt(QStringLiteral("GrayColorFill"), v.GrayColourFill);
    WriteSettingInt(QStringLiteral("Skriver_Logojustering"), NumberOr(v.LogoAdjust, 0));
    WriteSettingBool(QStringLiteral("UsePDFpreview"), v.PdfPreview);
}

// A function-local static built on the first call, after which every caller shares the same list
// by reference.
const QStringList& HeaderFontNames() {
    static const QStringList names = {QStringLiteral("Arial"),       QStringLiteral("Arial Black"),
                                      QStringLiteral("Comic Sans MS"), QStringLiteral("Courier"),
                                      QStringLiteral("Courier New"), QStringLiteral("Times New Roman"),
                                      QStringLiteral("Verdana")};
    return names;
}

// Four entries, the same count as the 0..3 range noted for GrayColourFill.
const QStringList& GrayFillNames() {
    static const QStringList names = {QStringLiteral("Grå"), QStringLiteral("Gul"), QStringLiteral("Magenta"),
                                      QStringLiteral("Turkis")};
    return names;
}

}  // namespace dumpvakt
