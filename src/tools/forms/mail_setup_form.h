// TfmSetup: the mail settings window ("Oppsett epost"), modal, created for each opening. Four
// tabs: "Adresse" (sender), "Sende" (SMTP server or mail program), "Motta" (POP server) and
// "Instillinger" (checking options); this program opens it with the last two hidden. Every key
// is written when the window closes, those on hidden tabs included, both passwords scrambled.
// The two "Test" buttons run the host check against the server and port typed.
#pragma once

#include "tools/mail_settings.h"
#include "ui/dialog_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace dumpvakt {

class TfmSetup : public TDialogForm {
    Q_OBJECT
public:
    explicit TfmSetup(QWidget* parent = nullptr);

    // Shows or hides the tabs "Motta" and "Instillinger".
    void ShowReceiveTabs(bool show);

    QTabWidget* pcSetup = nullptr;
    QWidget* tsAddress = nullptr;
    QWidget* tsSend = nullptr;
    QWidget* tsReceive = nullptr;
    QWidget* tsSettings = nullptr;
    // Adresse
    QLineEdit* Email = nullptr;
    QLineEdit* eNavn = nullptr;
    // Sende
    QRadioButton* EksternSMTP = nullptr;
    QRadioButton* InternSMTP = nullptr;
    QComboBox* eMailProgramName = nullptr;
    QWidget* SMTPPanel = nullptr;
    QLineEdit* SMTPServer = nullptr;
    QLineEdit* SMTPport = nullptr;
    QPushButton* SMTPTest = nullptr;
    QCheckBox* cLogSMTP = nullptr;
    QComboBox* cboAuthType = nullptr;
    QWidget* LogonPanel = nullptr;
    QLineEdit* edtAccount = nullptr;
    QLineEdit* edtPassword = nullptr;
    // Motta
    QLineEdit* POPServer = nullptr;
    QLineEdit* Account = nullptr;
    QLineEdit* Password = nullptr;
    QLineEdit* PopPort = nullptr;
    QCheckBox* SSL = nullptr;
    QPushButton* POPTest = nullptr;
    // Instillinger
    QCheckBox* cNye = nullptr;
    QCheckBox* cSchedule = nullptr;
    QLineEdit* eMinutt = nullptr;
    QCheckBox* cListe = nullptr;
    QCheckBox* cHide = nullptr;
    QCheckBox* cBeep = nullptr;
    QCheckBox* cVismelding = nullptr;
    QCheckBox* VisNyListe = nullptr;

    // The values the controls hold now.
    MailSettings Values() const;

    // The "Test" buttons: the host check on the server and port typed, reporting a failure.
    void TestPopServer();
    void TestSmtpServer();

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void Fill(const MailSettings& settings);
    void UpdateSendingPanels();
    void SendTabShown();
};

// Opens the mail settings window modally; `showReceiveTabs` shows "Motta" and "Instillinger".
void ShowMailSetup(bool showReceiveTabs);

}  // namespace dumpvakt
