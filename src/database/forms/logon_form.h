// TLogonForm: the logon window. It offers three methods (server logon, user logon by e-mail
// address and personal password, ID-card logon), remembers what was typed in the shared logon
// file "VINDHAUG.INI" and, when it closes with a method, fills the connection parameters and the
// person's typed values and makes the per-user settings file current (logon_settings.h).
//
// Callers use ShowLogon:
//
//   const int method = ShowLogon(QStringLiteral("Fjordkontor Administrator Pålogging"));
//   if (method == kServerLogon) { ... ConnectDatabase() ... } else { ... LookUpCloudUser ... }
//
// The result is the method (1 server, 2 user, 4 ID card) or 0 when the person cancelled; a
// cancel (or clearing the saved logon) also sets ProgramClosing and asks the program to end.
// With "autologon" or "TemperaryAutoLogon" on, and in a run that no person watches
// (PromptsUnattended), the window closes at once with the saved logon.
#pragma once

#include "database/logon_fields.h"
#include "ui/dialog_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dumpvakt {

class TLogonForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TLogonForm(QWidget* parent = nullptr);

    // 1 server logon, 2 user logon, 4 ID-card logon, 0 cancelled: the window's result.
    int LogonMethod = kLogonCancelled;

    // Shows the panel of method IT (0: the saved method), sizes the window to it and makes it
    // LogonMethod.
    void SetFormHeight(int IT);
    void LoadIniFileData(const QString& FileName);
    void SaveIniFIleData(const QString& FileName, bool SaveToDisk);
    // The controls' values.
    LogonFields Fields() const;

    void BitBtn1Click();
    void CleanImageClick();
    void EditButtonClick();
    void emailCloseUp();
    void Image1Click();
    void LogonLabelClick();
    void RFIDClick();
    void userpasswordChange();

    QLabel* Image1 = nullptr;
    QWidget* UserPanel = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* email = nullptr;
    QLineEdit* userpassword = nullptr;
    QLabel* EditButton = nullptr;
    QLabel* CleanImage = nullptr;
    QWidget* ServerPanel = nullptr;
    QLineEdit* Server = nullptr;
    QLineEdit* Database = nullptr;
    QLineEdit* ServerUser = nullptr;
    QLineEdit* ServerPassword = nullptr;
    QWidget* RFIDPanel = nullptr;
    QLineEdit* RFIDkode = nullptr;
    QWidget* Panel2 = nullptr;
    QCheckBox* SaveLogon = nullptr;
    QPushButton* ConnectButton = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* LocationLabel = nullptr;
    QComboBox* LocationCombo = nullptr;
    QLabel* LogonLabel = nullptr;
    QLabel* RFID = nullptr;
    QCheckBox* UseLocalIP = nullptr;
    QCheckBox* cUseSSH = nullptr;
    QWidget* BottomPanel = nullptr;
    QLabel* VersjonLabel = nullptr;
    QLabel* pLabel = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void SetCaptions();
};

// Creates the logon window for method `method` (0: the saved method) with the header `title`,
// shows it modally and returns its LogonMethod.
int ShowLogon(const QString& title, int method = 0);

}  // namespace dumpvakt
