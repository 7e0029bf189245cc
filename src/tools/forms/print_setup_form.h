// TPrintSetupForm: the print setup window ("Utskriftsinstillinger"), a modal fixed-size frame in
// which the person chooses the printer, orientation, direct printing, margins, page numbers,
// pre-printed paper, logo, owner line, title font, colours, the printouts' language and PDF
// preview. It reads the settings when shown and writes them all when it closes; the print engine
// reads the same keys at each printout. It also prints the test page (to PDF with Ctrl held),
// fetches a language file and opens the system's printer settings.
#pragma once

#include "tools/print_setup_settings.h"
#include "ui/dialog_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace dumpvakt {

class TPrintSetupForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TPrintSetupForm(QWidget* parent = nullptr);

    QComboBox* Skriver = nullptr;
    QCheckBox* StandardSkriver = nullptr;
    QCheckBox* Orientering = nullptr;
    QCheckBox* VisSkriver = nullptr;
    QCheckBox* BrevSidenummer = nullptr;
    QCheckBox* PrintOwner = nullptr;
    QCheckBox* UsesPDF = nullptr;
    QCheckBox* FortryktBrev = nullptr;
    QCheckBox* LHJH = nullptr;
    QCheckBox* Logo = nullptr;
    QLineEdit* LogoAdjust = nullptr;
    QCheckBox* PrintColorLines = nullptr;
    QComboBox* GrayColorBox = nullptr;
    QLineEdit* topp = nullptr;
    QLineEdit* bunn = nullptr;
    QLineEdit* venstre = nullptr;
    QLineEdit* hoyre = nullptr;
    QLineEdit* LogoJust = nullptr;
    QLineEdit* Giro = nullptr;
    QCheckBox* konvolutt = nullptr;
    QListWidget* FontHeader = nullptr;
    QCheckBox* UseLang = nullptr;
    QLineEdit* LangExt = nullptr;
    QLabel* LogoError = nullptr;
    QPushButton* Button1 = nullptr;  // "Last ned"
    QPushButton* Button2 = nullptr;  // "Testutskrift"
    QPushButton* Button3 = nullptr;  // "..."
    QPushButton* Button4 = nullptr;  // "Einingar og skrivarar"
    QToolButton* SpeedButton1 = nullptr;

    // The values the controls hold now.
    PrintSetupValues Values() const;

    // "Last ned": asks, then fetches the language file of LangExt.
    void DownloadLanguageFile();
    // The button beside the language code: the language file, fetched first when missing.
    void OpenLanguageFile();
    // "Testutskrift": the test page named "TEST", to PDF when `toPdf`.
    void TestPrint(bool toPdf);

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void SelectHeaderFont(const QString& name);
    void ChooseHeaderFont();
    void UpdateLogoError();
};

// Opens the print setup window modally.
void ShowPrintSetup();

}  // namespace dumpvakt
