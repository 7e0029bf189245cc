// TSQLBackupConfigForm: the backup settings window, a fixed-size frame with the start folder of
// the backup folders and three switches for the backup window. It reads the settings when it is
// shown and writes all of them when it closes, however it is closed: there is no cancel. A start
// folder that is not empty is stored with its closing "/".
#pragma once

#include "ui/dialog_form.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace dumpvakt {

class TSQLBackupConfigForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TSQLBackupConfigForm(QWidget* parent = nullptr);

    QLabel* StartFolderLabel = nullptr;
    QLineEdit* StartFolder = nullptr;
    QCheckBox* AutoCreateFolders = nullptr;
    QCheckBox* NoBlobs = nullptr;
    QCheckBox* bContinue = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void SetCaptions();
};

// Opens the backup settings window modally; it is destroyed when it closes.
void ShowBackupConfig(QWidget* parent = nullptr);

}  // namespace dumpvakt
