// TSQLBackupForm: the backup window, the program's main window. A sizeable frame over one
// BackupSession: the table list with its three buttons on the left; on the right the database
// choice, the start/stop button, the administrator panel, the backup and document folders (their
// labels open the folder picker), the document export's controls, the status line, "Vis loggfil"
// and the run log. The header's menu picture opens the window menu and its gear the backup
// settings. Every decision is the session's; the window copies its display values into the
// controls and hands clicks and edits back.
//
// The restore window and the history window of the current database (the menu) and the backup
// settings window (the menu and the gear) open modally, a fresh window each time; a test may hand in its own openers for both. With "auto" as the program's first argument the window runs the automatic backup when
// it is first activated and tells the program to end with the run's exit status.
#pragma once

#include "backup/backup_session.h"
#include "ui/dialog_sizeable_form.h"
#include "ui/dyn_menu.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace dumpvakt {

class ImageButton;

class TSQLBackupForm : public TDialogSizeableForm {
    Q_OBJECT
public:
    // Opens another window modally over `owner` in place of the real one.
    using WindowOpener = std::function<void(QWidget* owner)>;

    explicit TSQLBackupForm(QWidget* parent = nullptr);
    ~TSQLBackupForm() override;

    static void SetRestoreWindowOpener(WindowOpener opener);
    static void SetBackupSettingsOpener(WindowOpener opener);

    BackupSession& Session() { return session_; }

    QWidget* TablePanel = nullptr;
    QListWidget* BackupTables = nullptr;
    QPushButton* CheckAlButton = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QWidget* ControlPanel = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* eDatabase = nullptr;
    QPushButton* BackupDatabase = nullptr;
    QWidget* AdmPanel = nullptr;
    QPushButton* BackupAll = nullptr;
    ImageButton* BackupFolderLabel = nullptr;
    QLineEdit* eBackup = nullptr;
    ImageButton* Label2 = nullptr;
    QLineEdit* idBackup = nullptr;
    QPushButton* Button4 = nullptr;
    QLabel* Label3 = nullptr;
    QRadioButton* R_ID = nullptr;
    QRadioButton* R_updated = nullptr;
    QRadioButton* R_document_size = nullptr;
    QCheckBox* cDESC = nullptr;
    QLabel* L1 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* LogFileButton = nullptr;
    QPlainTextEdit* LogMemo = nullptr;

    // The window menu's entries, in the menu's order.
    enum MenuEntry { kMenuBackup, kMenuBackupAll, kMenuDocuments, kMenuRestore, kMenuHistory, kMenuSettings,
                     kMenuProgramInfo, kMenuQuit, kMenuEntryCount };
    // The window menu's record.
    TDynMenu DM;
    // Runs what the menu entry `index` (a MenuEntry) does.
    void MenuChoice(int index);

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;
    void WhiteMenuImageClick() override;
    void SetupImageClick();

private:
    void BuildControls();
    void ShowChanges(unsigned changes);

    BackupSession session_;
    bool updating_ = false;
    bool automaticRunDone_ = false;
};

}  // namespace dumpvakt
