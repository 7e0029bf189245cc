// TSystemInfoForm: the system information window, modal to the window that opens it, made for
// each opening. It shows the
// program and its version, the program file, the settings file, the operating system, the
// database server and database, and the machine's address, and offers: the program log (a click
// on the program file, the system, the server or the address), the settings file (a click on
// its path), the maker's web site (the header picture), updating the program, and downloading
// or uploading the settings to the validation server.
#pragma once

#include "ui/dialog_form.h"

class QLabel;

namespace dumpvakt {

inline const QString kProgramVersion = QStringLiteral("11.46/64");
inline const QString kProgramDate = QStringLiteral("15.04.2024");
inline const QString kProgramBuild = QStringLiteral("3069");

class TSystemInfoForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TSystemInfoForm(QWidget* parent = nullptr);

    QLabel* SystemLAbel = nullptr;
    QLabel* SystemDatoLabel = nullptr;
    QLabel* SystemBuildt = nullptr;
    ImageButton* Prog = nullptr;
    ImageButton* inifilen = nullptr;
    ImageButton* WinVersion = nullptr;
    ImageButton* ServerLabel = nullptr;
    ImageButton* MyIP = nullptr;
    QLabel* ServerCaption = nullptr;
    ImageButton* WebImage = nullptr;
    ImageButton* UpdateImage = nullptr;
    ImageButton* UpdateLabel = nullptr;
    ImageButton* DownloadImage = nullptr;
    ImageButton* DownloadLabel = nullptr;
    ImageButton* UploadImage = nullptr;
    ImageButton* UploadLabel = nullptr;

protected:
    void FormShow() override;

private:
    void inifilenClick();
    void WebImageClick();
    void UpdateClick();
    void DownloadSettingsClick();
    void UploadSettingsClick();
};

// Creates the window, shows it modally over `owner` (blocking `owner` alone, so the windows it
// opens take input) and frees it afterwards.
void ShowSystemInfo(QWidget* owner = nullptr);

// The program log, saved now with the start-up trace, recorded in the recent files of section
// "log", and opened: in the log viewer "loggviser" when the working folder has it, else in the
// text editor.
void ShowProgramLog();

}  // namespace dumpvakt
