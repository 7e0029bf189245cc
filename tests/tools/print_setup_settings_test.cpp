/*
 * Checks the round trip between the print setup form's values and the stored settings:
 * LoadPrintSetup reads them as text fields and StorePrintSetup writes them back as numbers. A
 * margin or adjustment field that is empty or not a plain decimal number is stored as its
 * fallback, not rejected.
 */
#include "tools/print_setup_settings.h"

#include "environment/settings.h"
#include "tools_fixture.h"

namespace dumpvakt {
namespace {

using PrintSetupSettingsTest = ToolsTest;

TEST_F(PrintSetupSettingsTest, NumberFieldsThatAreNoNumbersStoreTheirFallbacks) {
    PrintSetupValues values = LoadPrintSetup();
    EXPECT_EQ(values.LanguageCode, QStringLiteral("uk"));  // shown when none is stored
    EXPECT_EQ(values.TopMargin, QStringLiteral("0"));

    // Each field has its own fallback: the margins fall back to 25, the giro adjustment to -4 and
    // the logo adjustment to 0. "0x10" counts as not being a number.
    values.TopMargin = QString();
    values.BottomMargin = QStringLiteral("12");
    values.LeftMargin = QStringLiteral("tolv");
    values.RightMargin = QStringLiteral("0x10");
    values.GiroAdjust = QStringLiteral("?");
    values.LogoAdjust = QStringLiteral("");
    values.PrintAtOnce = true;
    values.Preprinted = true;
    values.PrinterName = QString();
    values.PrinterIndex = -1;
    StorePrintSetup(values);

    struct Case {
        const char* key;
        int stored;
    };
    // PrnLHJH reads 0 although nothing here sets it; Skriver_Index keeps the -1 it was given.
    const Case cases[] = {{"Skriver_ToppMarg", 25}, {"Skriver_BunnMarg", 12}, {"Skriver_VenstreMarg", 25},
                          {"Skriver_HoyreMarg", 25}, {"Girojustering", -4},   {"Skriver_Logojustering", 0},
                          {"Skriver_VisDialog", 1},  {"Skriver_FortryktHeader", 1}, {"PrnLHJH", 0},
                          {"Skriver_Index", -1}};
    for (const Case& c : cases) EXPECT_EQ(ReadSettingInt(QLatin1String(c.key)), c.stored) << c.key;
    EXPECT_EQ(ReadSettingText(QStringLiteral("DefaultPrinterName")), QString());
    // The language code shown when none is stored, "uk", is written as the stored code.
    EXPECT_EQ(ReadSettingText(QStringLiteral("TranselateLang")), QStringLiteral("uk"));

    // Reading back gives the fallback as text, so the form shows 25 in place of the empty field
    // that was entered.
    const PrintSetupValues back = LoadPrintSetup();
    EXPECT_EQ(back.TopMargin, QStringLiteral("25"));
    EXPECT_TRUE(back.PrintAtOnce);
    EXPECT_TRUE(back.Preprinted);
}

}  // namespace
}  // namespace dumpvakt
