#include "backup/backup_session.h"

#include "backup/administrator_addresses.h"
#include "backup/backup_folders.h"
#include "backup/file_name_component.h"
#include "backup/server_database_list.h"
#include "backup/table_backup_run.h"
#include "backup/table_marks.h"
#include "backup/window_logon.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "dump/name_quoting.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

namespace dumpvakt {

namespace {

const QString kBackupFolderKey = QStringLiteral("SQLbackupFolder");
const QString kDocumentFolderKey = QStringLiteral("AutoDocument_BLOB_LocalFolder");
const QString kStartFolderKey = QStringLiteral("SQLBackupStartFolder");
const QString kTablesMarkKey = QStringLiteral("SQLBackupTablesMark");
const QString kBackupTriggersKey = QStringLiteral("SQL_BackupTriggers");
const QString kMissingFolderMessage = QStringLiteral("Mappe til SQL-filer må velgast");

// The table as one identifier of the dump's table list: quoted when it needs it, so a dot or a
// quote in the name stays part of the name.
std::string ListedName(const QString& table) {
    const std::string name = table.toStdString();
    if (!NameNeedsQuoting(name) && !IsQuotedName(name)) return name;
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + '`';
}

}  // namespace

BackupSession::BackupSession() : documents_(display_, log_, [this](unsigned changes) { Changed(changes); }) {
    tableDump_.Options.CompleteInsert = true;
}

QString BackupSession::CurrentDatabaseName() {
    MySqlConnection* connection = SharedConnection();
    return connection ? QString::fromStdString(connection->CurrentDatabase()) : DbDatabase();
}

QString BackupSession::ServerHost() {
    MySqlConnection* connection = SharedConnection();
    return connection ? QString::fromStdString(connection->HostName()) : DbServer();
}

bool BackupSession::Show() {
    if (!LogonWhenNotConnected(kAdministratorLogonTitle)) return false;
    if (IsAdministratorAddress(LogonUser().Email, kBackupAdministratorCount)) {
        adminMode_ = true;
        display_.adminPanelVisible = true;
        RefreshDatabases();
    }
    RequireAdministrator();
    if (ProgramExitRequested()) return false;
    display_.backupFolder = ReadSettingText(kBackupFolderKey);
    display_.documentFolder = ReadSettingText(kDocumentFolderKey);
    Changed(kFoldersChanged);
    LoadDatabase();
    if (ProgramExitRequested()) return false;
    if (adminMode_ && !display_.databases.isEmpty()) {
        eDatabaseCloseUp(0);
        if (ProgramExitRequested()) return false;
    }
    display_.logFileButtonEnabled = QFileInfo::exists(LogFileName());
    Changed(kButtonsChanged);
    return true;
}

void BackupSession::Close() { WriteSettingText(kTablesMarkKey, MarksFromTicks(display_.ticks)); }

void BackupSession::RefreshDatabases() {
    display_.databases = SharedServerDatabases();
    Changed(kDatabasesChanged);
}

void BackupSession::LoadDatabase() {
    const QStringList& names = ServerTableNames();
    SetDocumentLayout(names.contains(QStringLiteral("document_blob")), names.contains(QStringLiteral("document_blob_1")));
    display_.databaseText = CurrentDatabaseName();
    display_.tables = names;
    display_.ticks = TicksFromMarks(ReadSettingText(kTablesMarkKey), names.size());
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

    DbDatabase() = display_.databases.at(index);
    DisconnectDatabase();
    ConnectDatabase();
    if (ProgramExitRequested()) return;
    LoadDatabase();
    if (ProgramExitRequested()) return;

    const QString folder = DatabaseFolder(ReadSettingText(kStartFolderKey), FileNameComponent(CurrentDatabaseName()));
    if (!FolderExists(folder))
        CurrentReporter().ShowMessage(QStringLiteral("Mappa ") + folder + QStringLiteral(" fins ikkje."));
    display_.backupFolder = BackupSqlFolder(folder);
    display_.documentFolder = BackupBlobFolder(folder);
    Changed(kFoldersChanged);
    if (ReadSettingBool(QStringLiteral("SQL_AutoCreateFolders"))) CreateBackupFolders(folder);
    SetTicks(SwitchTicks(display_.tables, ReadSettingBool(QStringLiteral("SQL_NoBlobs"))));
}

void BackupSession::EndRun() {
    display_.barVisible = false;
    display_.backupCaption = kStartBackupCaption;
    backupStopped_ = true;
    Changed(kBarChanged | kButtonsChanged);
}

void BackupSession::BackupSQL() {
    backupStopped_ = false;
    lastRun_ = RunResult{};
    display_.backupCaption = kStopBackupCaption;
    display_.barVisible = true;
    display_.barMaximum = int(display_.tables.size()) - 1;
    display_.barPosition = 0;
    Changed(kButtonsChanged | kBarChanged);

    if (!FolderExists(display_.backupFolder)) {
        CurrentReporter().ShowMessage(kMissingFolderMessage);
        BackupFolderLabelClick();
        // Without a folder nothing is written: a file relative to the working folder would be
        // written where nobody looks for it.
        if (!FolderExists(display_.backupFolder)) {
            log_.Log(kMissingFolderMessage);
            EndRun();
            return;
        }
    }
    lastRun_.started = true;

    tableDump_.SetConnection(SharedConnection());
    SetTriggerOption(tableDump_);
    const QString database = CurrentDatabaseName();
    const QString host = ServerHost();
    log_.Log(QStringLiteral(" Startar backup av databasen ") + database + QStringLiteral(" på ") + host);
    // One snapshot from the first table to the last; it ends with the run, on every path.
    struct RunEnd {
        std::optional<TableBackupRun>& run;
        ~RunEnd() { run.reset(); }
    } runEnd{run_};
    run_.emplace(*SharedConnection(), log_, display_.backupFolder, TickedTables());
    for (int i = 0; i < display_.tables.size(); ++i) {
        if (display_.ticks.value(i)) {
            if (!BackupOneTable(i)) {
                lastRun_.stopped = true;
                log_.Log(QStringLiteral("Avbrudd"));
                break;
            }
        } else {
            log_.Log(QStringLiteral("Hoppar over ") + display_.tables.at(i));
        }
        ++display_.barPosition;
        Changed(kBarChanged);
    }
    log_.Log(QStringLiteral("Backup av databasen ") + database + QStringLiteral(" på ") + host +
             QStringLiteral(" er ferdig"));
    EndRun();
}

bool BackupSession::BackupOneTable(int index) {
    const QString table = display_.tables.at(index);
    display_.selectedTable = index;
    Changed(kSelectionChanged);
    ++lastRun_.ticked;
    {
        BusyPointer busy;
        tableDump_.TableNames.Clear();
        tableDump_.TableNames.Add(ListedName(table));
        const QString fileName = TableScriptFile(display_.backupFolder, FileNameComponent(table));
        log_.Log(QStringLiteral(" SQL-dump: ") + fileName);
        try {
            run_->BeforeTable(table, fileName);
            TableBackupScope tableScope(*run_);
            tableDump_.BackupToFile(QFile::encodeName(fileName).toStdString());
        } catch (const std::exception& e) {
            // The error ends the run; the run log keeps what happened.
            ++lastRun_.failed;
            log_.Log(QStringLiteral("FEIL: Backup av ") + table + QStringLiteral(" feila: ") + QString::fromUtf8(e.what()));
            throw;
        }
        ++lastRun_.written;
    }
    CurrentReporter().ProcessOneEvent();
    return !backupStopped_;
}

void BackupSession::BackupDatabaseClick() {
    RunLogHandlerScope handler(log_);
    if (backupStopped_) {
        BackupSQL();
    } else {
        backupStopped_ = true;
        // A press during a run runs inside it: its snapshot ends now, before the document export
        // below can read or write anything. The run stops after its current table.
        run_.reset();
    }
    display_.logFileButtonEnabled = false;
    Changed(kButtonsChanged);
    if (ReadSettingBool(QStringLiteral("SQL_ContinueWithBlobs")) && display_.tables.contains(QStringLiteral("document"))) {
        log_.Log(QStringLiteral("Forset med filer"));
        Button4Click();
    }
    SaveLog(LogFileName());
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

QStringList BackupSession::TickedTables() const {
    QStringList ticked;
    for (int i = 0; i < display_.tables.size(); ++i)
        if (display_.ticks.value(i)) ticked.append(display_.tables.at(i));
    return ticked;
}

void BackupSession::SetTriggerOption(TMyDump& dump) {
    // On unless the setting says no.
    const bool triggers = ReadSettingText(kBackupTriggersKey).isEmpty() || ReadSettingBool(kBackupTriggersKey);
    if (triggers)
        dump.Objects.Include(doTriggers);
    else
        dump.Objects.Exclude(doTriggers);
}

void BackupSession::SetTicks(const QList<bool>& ticks) {
    display_.ticks = ticks;
    Changed(kTablesChanged);
}

void BackupSession::CheckAlButtonClick() { SetTicks(ToggleAllTicks(display_.ticks)); }

void BackupSession::Button2Click() { SetTicks(BlobTableTicks(display_.tables)); }

void BackupSession::Button3Click() { SetTicks(InvertedTicks(display_.ticks)); }

QString BackupSession::PickFolder(const QString& settingKey) {
    return picker_ ? picker_(ReadSettingText(settingKey)) : QString();
}

void BackupSession::BackupFolderLabelClick() {
    const QString chosen = PickFolder(kBackupFolderKey);
    if (chosen.isEmpty()) return;
    display_.backupFolder = chosen;
    WriteSettingText(kBackupFolderKey, chosen);
    Changed(kFoldersChanged);
}

void BackupSession::Label2Click() {
    const QString chosen = PickFolder(kDocumentFolderKey);
    if (chosen.isEmpty()) return;
    display_.documentFolder = chosen;
    WriteSettingText(kDocumentFolderKey, chosen);
    Changed(kFoldersChanged);
}

void BackupSession::LogFileButtonClick() { ShellOpen(LogFileName()); }

QString BackupSession::LogFileName() const {
    return RunLogFileName(ReadSettingText(kStartFolderKey), CurrentDatabaseName(), QDate::currentDate());
}

void BackupSession::SaveLog(const QString& fileName) {
    log_.Save(fileName);
    Changed(kLogChanged);
}

void BackupSession::ClearLog() {
    log_.Clear();
    Changed(kLogChanged);
}

int BackupSession::AutomaticRun() {
    RunLogHandlerScope handler(log_);
    int status = 0;
    try {
        BackupSQL();
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        EndRun();
    }
    if (!lastRun_.started || lastRun_.ticked == 0 || lastRun_.failed > 0 || lastRun_.written < lastRun_.ticked)
        status = 2;

    try {
        SaveDocuments();
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        documents_.SetStopped(true);
        status = 2;
    }
    const DocumentExport::Result& documents = documents_.LastResult();
    const bool documentsExpected = ServerTableNames().contains(QStringLiteral("document"));
    if (documents.failed > 0 || documents.listFailed || (!documents.ran && documentsExpected)) status = 2;

    try {
        SaveLog(LogFileName());
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        status = 2;
    }
    return status;
}

void BackupSession::SetTicked(int index, bool ticked) {
    if (index >= 0 && index < display_.ticks.size()) display_.ticks[index] = ticked;
}

void BackupSession::SetBackupFolder(const QString& folder) { display_.backupFolder = folder; }

void BackupSession::SetDocumentFolder(const QString& folder) { display_.documentFolder = folder; }

}  // namespace dumpvakt
