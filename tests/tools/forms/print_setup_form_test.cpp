#include "tools/forms/print_setup_form.h"

#include "environment/folders.h"
#include "environment/settings.h"
#include "forms_fixture.h"
#include "pdf_reader.h"
#include "tools/language_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace dumpvakt {
namespace {

using PrintSetupFormTest = FormsTest;

TEST_F(PrintSetupFormTest, ShowsTheStoredSettingsAndStoresEveryKeyOnClose) {
    WriteSettingInt(QStringLiteral("Skriver_ToppMarg"), 12);
    WriteSettingInt(QStringLiteral("Skriver_BunnMarg"), 14);
    WriteSettingInt(QStringLiteral("Skriver_VisDialog"), 1);
    WriteSettingBool(QStringLiteral("RotatedView"), true);
    WriteSettingText(QStringLiteral("Skriver_HeaderFont"), QStringLiteral("Courier New"));
    WriteSettingInt(QStringLiteral("GrayColorFill"), 2);
    WriteSettingText(QStringLiteral("DefaultPrinterName"), QStringLiteral("Kontorskrivar"));  // not installed here

    TPrintSetupForm form;
    form.show();
    EXPECT_EQ(form.HeaderLabel->text(), QStringLiteral("Utskriftsinstillinger"));
    EXPECT_EQ(form.topp->text(), QStringLiteral("12"));
    EXPECT_TRUE(form.VisSkriver->isChecked());
    EXPECT_TRUE(form.Orientering->isChecked());
    EXPECT_EQ(form.FontHeader->currentItem()->text(), QStringLiteral("Courier New"));
    EXPECT_EQ(form.GrayColorBox->currentText(), QStringLiteral("Magenta"));
    EXPECT_EQ(form.LangExt->text(), QStringLiteral("uk"));
    EXPECT_TRUE(form.StandardSkriver->isChecked());  // the stored printer is not in the list

    form.topp->clear();      // emptied: stored as 25
    form.bunn->setText(QStringLiteral("8"));
    form.LogoAdjust->setText(QStringLiteral("2"));
    form.LangExt->setText(QStringLiteral("en"));
    form.UseLang->setChecked(true);
    form.close();

    struct Case {
        const char* key;
        int value;
    };
    for (const Case c : {Case{"Skriver_ToppMarg", 25}, Case{"Skriver_BunnMarg", 8}, Case{"Skriver_Logojustering", 2},
                         Case{"Skriver_VisDialog", 1}, Case{"GrayColorFill", 2}, Case{"Skriver_Index", -1},
                         Case{"Girojustering", 0}})
        EXPECT_EQ(ReadSettingInt(QLatin1String(c.key)), c.value) << c.key;
    EXPECT_EQ(ReadSettingText(QStringLiteral("DefaultPrinterName")), QString());  // the system's default printer
    EXPECT_EQ(ReadSettingText(QStringLiteral("TranselateLang")), QStringLiteral("en"));
    EXPECT_TRUE(ReadSettingBool(QStringLiteral("UseTranselate")));
    EXPECT_EQ(ReadSettingText(QStringLiteral("Skriver_HeaderFont")), QStringLiteral("Courier New"));
}

TEST_F(PrintSetupFormTest, LogoWarningShowsThePathLookedFor) {
    TPrintSetupForm form;
    form.show();
    EXPECT_FALSE(form.LogoError->isVisible());
    form.Logo->click();
    ASSERT_TRUE(form.Logo->isChecked());
    EXPECT_TRUE(form.LogoError->isVisible());
    EXPECT_EQ(form.LogoError->text(), QStringLiteral("Finn ikkje ") + LogoFile());
    EXPECT_TRUE(QFileInfo(LogoFile()).isAbsolute());

    form.Orientering->click();
    EXPECT_EQ(ThePrintEngine().Landscape(), form.Orientering->isChecked());
}

TEST_F(PrintSetupFormTest, LanguageFileIsFetchedOnlyWhenTheAnswerIsYes) {
    TPrintSetupForm form;
    QStringList fetched;  // in place of the download server
    SetLanguageFileFetcher([&](const QString& serverPath, const QString& local) { fetched << serverPath << local; });
    form.show();
    form.LangExt->setText(QStringLiteral("en"));

    script_.yesNo = {false};
    form.Button1->click();
    EXPECT_EQ(script_.questions, QStringList{QStringLiteral(
                                     "Vil du laste ned oversetjingfila en? Dersom du har oppdatert denne fila, vil den bli "
                                     "overskrevet av den du lastar ned no. [Nei]")});
    EXPECT_TRUE(fetched.isEmpty());

    script_.yesNo = {true};
    form.Button1->click();
    EXPECT_EQ(fetched, (QStringList{QStringLiteral("/ftp/textfiles/language.en"), LanguageFilePath(QStringLiteral("en"))}));
    EXPECT_EQ(ThePrintEngine().LanguageCode(), QStringLiteral("en"));
    SetLanguageFileFetcher(nullptr);
}

TEST_F(PrintSetupFormTest, TestPrintToPdfWritesTheTestPage) {
    QDir().mkpath(Folder(QStringLiteral("pdf")));
    WriteSettingText(QStringLiteral("PDF-mappe"), Folder(QStringLiteral("pdf/")));
    TPrintSetupForm form;
    form.show();
    form.TestPrint(true);
    const QString pdf = Folder(QStringLiteral("pdf/TEST.PDF"));
    EXPECT_EQ(opened_, QStringList{pdf});
    EXPECT_EQ(testing::PdfPageCount(pdf), 6);
}

}  // namespace
}  // namespace dumpvakt
