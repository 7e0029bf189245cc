// TSQLRestoreForm: the restore window ("Gjenopprett"). A sizeable frame over one RestoreSession:
// the table list with its three buttons on the left; on the right the database choice, the
// start/stop button, the script folder and the document folder (their labels open the folder
// picker), the document import's check box and button, the administrator panel with the start
// folder, "Hent inn alle databasane" and the "_blob" choice, and the status line. Every decision
// is the session's; the window copies its display values into the controls and hands clicks and
// edits back.
//
// OpenRestoreWindow is how the backup window's menu opens it: a fresh window for each opening,
// shown modally and destroyed when it closes. With "auto" as the program's first argument the
// window runs the automatic restore when it is first activated and tells the program to end.
#pragma once

#include "backup/restore_session.h"
#include "ui/dialog_sizeable_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace dumpvakt {

class ImageButton;

class TSQLRestoreForm : public TDialogSizeableForm {
    Q_OBJECT
public:
    explicit TSQLRestoreForm(QWidget* parent = nullptr);
    ~TSQLRestoreForm() override;

    RestoreSession& Session() { return session_; }

    QWidget* TablePanel = nullptr;
    QListWidget* RestoreTables = nullptr;
    QPushButton* CheckAlButton = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QWidget* ControlPanel = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* eDatabase = nullptr;
    QPushButton* RestoreDatabase = nullptr;
    ImageButton* RestoreFolderLabel = nullptr;
    QLineEdit* eRestore = nullptr;
    ImageButton* Label2 = nullptr;
    QLineEdit* idRestore = nullptr;
    QCheckBox* bContinue = nullptr;
    QPushButton* Button4 = nullptr;
    QWidget* AdmPanel = nullptr;
    ImageButton* StartFolderLabel = nullptr;
    QLineEdit* StartFolder = nullptr;
    QPushButton* RestoreAll = nullptr;
    QCheckBox* NoBlobs = nullptr;
    QLabel* L1 = nullptr;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    void BuildControls();
    void ShowChanges(unsigned changes);

    RestoreSession session_;
    bool updating_ = false;
    bool automaticRunDone_ = false;
};

// Opens a fresh restore window modally over `owner` and destroys it when it closes.
void OpenRestoreWindow(QWidget* owner);
// The same on the scripts of `folder` (a generation of the history), for the current database;
// no setting names the folder (RestoreSession::SetGenerationFolder).
void OpenRestoreWindowOn(QWidget* owner, const QString& folder);

}  // namespace dumpvakt
