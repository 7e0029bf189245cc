// TSQLBackupConfigForm: the backup settings window, a fixed-size frame with the start folder of
// the backup folders, three switches for the backup window and, below them, the group of the
// unattended run's settings (nightly_settings_group.h). It reads the settings when it is shown and
// writes all of them when it closes, however it is closed: there is no cancel. A start folder that
// is not empty is stored with its closing "/". Closing also saves the settings file, so that the
// next unattended run, a process of its own, reads what the window showed; a file that cannot be
// written is reported (settings.h) and the window still closes.
#pragma once

#include "ui/dialog_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace dumpvakt {

class NightlySettingsGroup;

class TSQLBackupConfigForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TSQLBackupConfigForm(QWidget* parent = nullptr);

    QLabel* StartFolderLabel = nullptr;
    QLineEdit* StartFolder = nullptr;
    QCheckBox* AutoCreateFolders = nullptr;
    QCheckBox* NoBlobs = nullptr;
    QCheckBox* bContinue = nullptr;
    NightlySettingsGroup* NightlyGroup = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void SetCaptions();
};

// Opens the backup settings window modally; it is destroyed when it closes.
void ShowBackupConfig(QWidget* parent = nullptr);

}  // namespace dumpvakt
