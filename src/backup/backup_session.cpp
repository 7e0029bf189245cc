// The backup window's state: the database and its tables, the folders, the clicks, the run log.
// The table backup run itself is in backup_session_run.cpp, the unattended run in
// backup_session_auto.cpp.
#include "backup/backup_session.h"

#include "backup/administrator_addresses.h"
#include "backup/backup_folders.h"
#include "backup/backup_settings.h"
#include "backup/saved_table_marks.h"
#include "backup/table_marks.h"
#include "backup/window_logon.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/atomic_file.h"
#include "environment/log_file_viewer.h"
#include "environment/number_setting.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"

#include <QDate>
#include <QFileInfo>

#include <iostream>

namespace dumpvakt {

namespace {

const QString kBackupFolderKey = QStringLiteral("SQLbackupFolder");
}  // namespace

BackupSession::BackupSession() : documents_(display_, log_, [this](unsigned changes) { Changed(changes); }) {
    tableDump_.Options.CompleteInsert = true;
}

bool BackupSession::Show() {
    if (!LogonWhenNotConnected(kAdministratorLogonTitle)) return false;
    logonDatabase_ = CurrentDatabaseName();
    if (IsAdministratorAddress(LogonUser().Email, kBackupAdministratorCount)) {
        adminMode_ = true;
        display_.adminPanelVisible = true;
        RefreshDatabases();
    }
    RequireAdministrator();
    if (ProgramExitRequested()) return false;
    display_.backupFolder = ReadSettingText(kBackupFolderKey);
    display_.documentFolder = ReadSettingText(kDocumentFolderSettingKey);
    Changed(kFoldersChanged);
    LoadDatabase();
    if (ProgramExitRequested()) return false;
    if (adminMode_ && !display_.databases.isEmpty()) {
        // A person starts on the server's first database; the unattended run stays on the saved
        // logon's database, so that a database created on the server never takes over the nightly
        // backup.
        const int index = AutomaticMode() ? int(display_.databases.indexOf(logonDatabase_)) : 0;
        if (index >= 0) eDatabaseCloseUp(index);
        if (ProgramExitRequested()) return false;
    }
    display_.logFileButtonEnabled = QFileInfo::exists(LogFileName());
    Changed(kButtonsChanged);
    return true;
}

void BackupSession::Close() { WriteSavedTableMarks(display_.tables, display_.ticks); }

void BackupSession::LoadDatabase() {
    const QStringList& names = ServerTableNames();
    SetDocumentLayoutFrom(names);
    display_.databaseText = CurrentDatabaseName();
    display_.tables = names;
    // Unattended, a table that has no mark yet (created since the marks were saved) is backed up.
    display_.ticks = ReadSavedTableMarks(names, AutomaticMode());
    display_.selectedTable = -1;
    display_.headerText = kBackupHeaderText + ServerHost();
    Changed(kDatabasesChanged | kTablesChanged | kSelectionChanged | kHeaderChanged);
    RequireAdministrator();
}

void BackupSession::eDatabaseCloseUp(int index) {
    if (!adminMode_ || index < 0 || index >= display_.databases.size()) return;
    backupStopped_ = true;
    documents_.SetStopped(true);
    display_.documentCaption = kStartDocumentsCaption;
    display_.backupCaption = kStartBackupCaption;
    Changed(kButtonsChanged);

    SwitchSharedDatabase(display_.databases.at(index));
    if (ProgramExitRequested()) return;
    LoadDatabase();
    if (ProgramExitRequested()) return;

    const BackupSettings settings = ReadBackupSettings();
    ShowDatabaseFolders(settings.StartFolder, QStringLiteral("Mappa "), QStringLiteral("SQL_AutoCreateFolders"),
                        display_.backupFolder);
    SetTicks(SwitchTicks(display_.tables, settings.NoBlobs));
}

void BackupSession::EndRun() {
    display_.barVisible = false;
    display_.backupCaption = kStartBackupCaption;
    backupStopped_ = true;
    Changed(kBarChanged | kButtonsChanged);
}

void BackupSession::BackupDatabaseClick() {
    RunLogHandlerScope handler(log_);
    // Named before the run: "Avslutt" during the run makes the text settings read empty.
    const QString logFile = LogFileName();
    const bool starts = backupStopped_;
    if (starts) {
        BackupSQL();
    } else {
        backupStopped_ = true;
        // A press during a run runs inside it: its snapshot ends now, before the document export
        // below can read or write anything. The run stops after its current table and still
        // writes the manifest of the files it wrote and keeps them in the history.
        if (run_) run_->EndSnapshot();
    }
    display_.logFileButtonEnabled = false;
    Changed(kButtonsChanged);
    if (!ProgramClosing() && ReadBackupSettings().ContinueWithBlobs &&
        display_.tables.contains(QStringLiteral("document"))) {
        log_.Log(QStringLiteral("Forset med filer"));
        Button4Click();
    }
    if (starts) LogFailureSummary();
    SaveLog(logFile);
    display_.logFileButtonEnabled = true;
    Changed(kButtonsChanged);
}

void BackupSession::BackupAllClick() {
    for (int i = 0; i < display_.databases.size(); ++i) {
        display_.databaseText = display_.databases.at(i);
        Changed(kDatabasesChanged);
        eDatabaseCloseUp(i);
        if (ProgramExitRequested()) return;
        BackupDatabaseClick();
        if (ProgramExitRequested()) return;
    }
}

void BackupSession::BackupFolderLabelClick() { PickFolderInto(kBackupFolderKey, display_.backupFolder); }

// The system's program for the file, else the program's own editor; a missing file is told.
void BackupSession::LogFileButtonClick() { OpenLogFile(LogFileName()); }

void BackupSession::Button4Click() {
    if (documents_.Stopped()) ReturnToShownDatabase();
    documents_.ButtonClick();
}

void BackupSession::SaveDocuments() {
    ReturnToShownDatabase();
    documents_.SaveDocuments();
}

void BackupSession::Quit() {
    backupStopped_ = true;
    documents_.SetStopped(true);
    SetProgramClosing();
}

QString BackupSession::LogFileName() const {
    const QString database = display_.databaseText.isEmpty() ? CurrentDatabaseName() : display_.databaseText;
    return RunLogFileName(ReadBackupSettings().StartFolder, database, QDate::currentDate());
}

void BackupSession::SaveLog(const QString& fileName) {
    try {
        log_.Save(fileName);
    } catch (const FileError&) {
        // The run's lines are not lost with their file: the program log keeps them, and an
        // unattended run writes them to standard error too.
        const bool unattended = CurrentReporter().Unattended();
        for (const QString& line : log_.PendingLines()) {
            WriteLog(line);
            if (unattended) std::cerr << line.toStdString() << '\n';
        }
        if (unattended) std::cerr.flush();
        throw;
    }
    Changed(kLogChanged);
}

void BackupSession::ClearLog() {
    log_.Clear();
    Changed(kLogChanged);
}

}  // namespace dumpvakt
