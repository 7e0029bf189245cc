#include "backup/backup_session.h"

#include "backup/administrator_addresses.h"
#include "backup/backup_folders.h"
#include "backup/backup_settings.h"
#include "backup/file_name_component.h"
#include "backup/run_report_mail.h"
#include "backup/saved_table_marks.h"
#include "backup/table_backup_run.h"
#include "backup/table_marks.h"
#include "backup/window_logon.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "dump/dump_options.h"
#include "dump/parallel_table_backup.h"
#include "dump/name_quoting.h"
#include "environment/atomic_file.h"
#include "environment/log_file_viewer.h"
#include "environment/number_setting.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "environment/shell_open.h"
#include "integrity/table_file.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>
#include <iostream>

namespace dumpvakt {

namespace {

const QString kBackupFolderKey = QStringLiteral("SQLbackupFolder");
const QString kStartFolderKey = QStringLiteral("SQLBackupStartFolder");
const QString kBackupTriggersKey = QStringLiteral("SQL_BackupTriggers");
const QString kCompressFilesKey = QStringLiteral("SQL_CompressFiles");
const QString kMissingFolderMessage = QStringLiteral("Mappe til SQL-filer må velgast");

// Off unless the setting says so: each file then is the table's ".sql.zst".
TableFileForm ConfiguredFileForm() {
    return ReadSettingBool(kCompressFilesKey) ? TableFileForm::Zstd : TableFileForm::Plain;
}

QString ScriptFileOf(const QString& folder, const QString& table, TableFileForm form) {
    return form == TableFileForm::Zstd ? CompressedTableScriptFile(folder, FileNameComponent(table))
                                       : TableScriptFile(folder, FileNameComponent(table));
}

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

bool BackupSession::AutomaticMode() { return ProgramArguments().value(0) == QLatin1String("auto"); }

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

    ShowDatabaseFolders(ReadSettingText(kStartFolderKey), QStringLiteral("Mappa "),
                        QStringLiteral("SQL_AutoCreateFolders"), display_.backupFolder);
    SetTicks(SwitchTicks(display_.tables, ReadSettingBool(QStringLiteral("SQL_NoBlobs"))));
}

void BackupSession::EndRun() {
    display_.barVisible = false;
    display_.backupCaption = kStartBackupCaption;
    backupStopped_ = true;
    Changed(kBarChanged | kButtonsChanged);
}

void BackupSession::BackupSQL(bool automatic) {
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

    ReturnToShownDatabase();
    tableDump_.SetConnection(SharedConnection());
    SetTriggerOption(tableDump_);
    // Read now: "Avslutt" during the run makes the settings read empty.
    const int keepGenerations = ReadKeepGenerations();
    const QString database = CurrentDatabaseName();
    const QString host = ServerHost();
    log_.Log(QStringLiteral(" Startar backup av databasen ") + database + QStringLiteral(" på ") + host);
    // One snapshot from the first table to the last; it ends with the run, on every path.
    struct RunEnd {
        std::optional<TableBackupRun>& run;
        ~RunEnd() { run.reset(); }
    } runEnd{run_};
    const int jobs = automatic ? ReadJobs(ParallelTableBackup::kMaxJobs) : 1;
    run_.emplace(*SharedConnection(), log_, display_.backupFolder, TickedTables(), jobs == 1);
    if (jobs > 1) {
        if (!BackupTablesInParallel(jobs)) {
            lastRun_.stopped = true;
            log_.Log(QStringLiteral("Avbrudd"));
        }
    }
    for (int i = 0; jobs == 1 && i < display_.tables.size(); ++i) {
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
    // Last, the list of what this run wrote; a stopped run or a failed table makes its status 2.
    // A run that touched no file leaves the folder's manifest as it was. Then the files are kept
    // as a generation in the history beside the folder.
    if (run_ && run_->TouchedFiles()) {
        try {
            const bool whole = !lastRun_.stopped && lastRun_.failed == 0 && lastRun_.written == lastRun_.ticked;
            run_->WriteManifest(database, host, QString::fromStdString(SharedConnection()->ServerVersion()),
                                whole ? 0 : 2);
        } catch (const std::exception& e) {
            RecordTableFailure(QString::fromUtf8(kManifestFileName), e);
        }
    }
    KeepRunHistory(database, keepGenerations);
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
        ReturnToShownDatabase();
        if (ProgramExitRequested()) return false;
        tableDump_.TableNames.Clear();
        tableDump_.TableNames.Add(ListedName(table));
        const TableFileForm form = ConfiguredFileForm();
        const QString fileName = ScriptFileOf(display_.backupFolder, table, form);
        log_.Log(QStringLiteral(" SQL-dump: ") + fileName);
        try {
            run_->BeforeTable(table, fileName);
            TableBackupScope tableScope(*run_);
            const WrittenTableFile written =
                WriteTableFile(tableDump_, QFile::encodeName(fileName).toStdString(), form);
            run_->Written(table, fileName, tableDump_.RowsWritten(), written);
            ++lastRun_.written;
            if (!written.otherFormLeft.empty()) throw std::runtime_error(written.otherFormLeft);
        } catch (const std::exception& e) {
            RecordTableFailure(table, e);
        }
    }
    CurrentReporter().ProcessOneEvent();
    return !backupStopped_;
}

bool BackupSession::BackupTablesInParallel(int jobs) {
    MySqlConnection* shared = SharedConnection();
    ParallelTableBackup::Settings settings;
    settings.jobs = jobs;
    auto open = shared->ConnectionsLikeThis();
    // The run reads over connections of its own: the shared one stays with this thread, where
    // the events let through during the run may use it. When not even one more connection can be
    // had, the run reads over the shared one alone and lets no event through.
    std::unique_ptr<DumpConnection> own;
    std::string openFailure;
    try {
        own = open();
    } catch (const std::exception& e) {
        openFailure = e.what();
        settings.jobs = 1;
    }
    ParallelTableBackup backup(own ? *own : *shared, open, settings,
                               [this](const std::string& line) { log_.Log(QString::fromStdString(line)); });
    const std::string fallback = openFailure.empty() ? backup.FallbackReason() : openFailure;
    if (!fallback.empty()) {
        const QString line = QStringLiteral("Kan ikkje lese med ") + QString::number(jobs) +
                             QStringLiteral(" tilkoplingar frå same augneblink (") + QString::fromStdString(fallback) +
                             QStringLiteral("); backupen les over éi tilkopling.");
        log_.Log(line);
        if (CurrentReporter().Unattended())
            CurrentReporter().ShowMessage(line);
        else
            WriteLog(line);
    }
    // The file names are claimed and the tables logged in list order first; the connections then
    // take the tables in that order.
    QStringList tables;
    std::vector<std::string> names, listed, files;
    QStringList fileNames;
    const TableFileForm form = ConfiguredFileForm();
    for (int i = 0; i < display_.tables.size(); ++i) {
        const QString table = display_.tables.at(i);
        if (!display_.ticks.value(i)) {
            log_.Log(QStringLiteral("Hoppar over ") + table);
            continue;
        }
        ++lastRun_.ticked;
        const QString fileName = ScriptFileOf(display_.backupFolder, table, form);
        log_.Log(QStringLiteral(" SQL-dump: ") + fileName);
        try {
            run_->BeforeTable(table, fileName);
        } catch (const std::exception& e) {
            RecordTableFailure(table, e);
            continue;
        }
        tables << table;
        fileNames << fileName;
        names.push_back(table.toStdString());
        listed.push_back(ListedName(table));
        files.push_back(QFile::encodeName(fileName).toStdString());
    }
    // Each filled on the worker thread that wrote the table, read here once it is reported done.
    std::vector<WrittenTableFile> written(tables.size());
    std::vector<unsigned long long> rows(tables.size(), 0);
    const bool whole = backup.Run(
        tableDump_, names,
        [&](TMyDump& dump, std::size_t i) {
            dump.TableNames.Clear();
            dump.TableNames.Add(listed[i]);
            written[i] = WriteTableFile(dump, files[i], form);
            rows[i] = dump.RowsWritten();
        },
        [&](std::size_t i, std::exception_ptr error) {
            ++display_.barPosition;
            Changed(kBarChanged);
            if (!error) {
                if (run_) run_->Written(tables.at(int(i)), fileNames.at(int(i)), rows[i], written[i]);
                ++lastRun_.written;
                if (!written[i].otherFormLeft.empty())
                    RecordTableFailure(tables.at(int(i)), std::runtime_error(written[i].otherFormLeft));
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const DumpStopped&) {
                // Ended by the stop request; "Avbrudd" says so.
            } catch (const std::exception& e) {
                RecordTableFailure(tables.at(int(i)), e);
            }
        },
        [this, &own] {
            // No event is let through while a worker reads over the shared connection.
            if (own) CurrentReporter().ProcessOneEvent();
            return !backupStopped_ && !ProgramExitRequested();
        });
    try {
        backup.Finish();
    } catch (const std::exception& e) {
        log_.Log(QStringLiteral("FEIL: ") + QString::fromUtf8(e.what()));
    }
    return whole;
}

// Another window may have switched the shared connection (the restore window of an administrator
// does): the files of this backup must hold the tables of the database it shows.
void BackupSession::ReturnToShownDatabase() {
    const QString shown = display_.databaseText;
    MySqlConnection* connection = SharedConnection();
    if (shown.isEmpty() || !connection || ProgramClosing()) return;
    const QString current = connection->IsConnected() ? CurrentDatabaseName() : QString();
    if (current == shown) return;
    log_.Log(QStringLiteral("Tilkoplinga var på databasen ") + current + QStringLiteral(", skiftar tilbake til ") +
             shown);
    DbDatabase() = shown;
    DisconnectDatabase();
    ConnectDatabase();
    const QStringList& names = ServerTableNames();
    SetDocumentLayout(names.contains(QStringLiteral("document_blob")), names.contains(QStringLiteral("document_blob_1")));
}

// A table that cannot be read ends only its own file: the run goes on with the next table.
void BackupSession::RecordTableFailure(const QString& table, const std::exception& error) {
    ++lastRun_.failed;
    lastRun_.failedTables << table;
    const QString line = QStringLiteral("FEIL: Backup av ") + table + QStringLiteral(" feila: ") + QString::fromUtf8(error.what());
    log_.Log(line);
    if (CurrentReporter().Unattended())
        CurrentReporter().ShowMessage(line);
    else
        WriteLog(line);
}

// The run's files as a generation in the history beside the script folder, and retention. What
// was kept and removed goes to the program log, so the run log of a good run stays as it was. A
// failure there never touches the script folder; it goes to the run log too, is reported like a
// table's and makes an unattended run end with 2.
void BackupSession::KeepRunHistory(const QString& database, int keep) {
    if (!run_ || keep <= 0) return;
    const HistoryOutcome outcome = run_->KeepInHistory(database, static_cast<unsigned>(keep));
    auto path = [](const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); };
    const QString history = path(HistoryFolderOf(QFile::encodeName(display_.backupFolder).toStdString()));
    if (!outcome.generation.empty())
        WriteLog(QStringLiteral("Historikk: filene frå backupen av ") + database +
                 QStringLiteral(" er tekne vare på i ") + history + path(outcome.generation) +
                 (outcome.copied ? QStringLiteral(" (kopierte: filsystemet tek ikkje harde lenkjer)") : QString()));
    for (const std::string& removed : outcome.removed)
        WriteLog(QStringLiteral("Historikk: fjerna den gamle generasjonen ") + history + path(removed));
    for (const std::string& leftover : outcome.leftovers)
        WriteLog(QStringLiteral("Historikk: fjerna ") + history + path(leftover) +
                 QStringLiteral(", att etter ein backup som vart avbroten"));
    for (const std::string& error : outcome.errors) {
        lastRun_.historyFailed = true;
        const QString line = QStringLiteral("FEIL: Historikk: ") + QString::fromUtf8(error.c_str());
        log_.Log(line);
        if (CurrentReporter().Unattended())
            CurrentReporter().ShowMessage(line);
        else
            WriteLog(line);
    }
}

void BackupSession::LogFailureSummary() {
    if (lastRun_.failed == 0) return;
    const QString line = QStringLiteral("FEIL: ") + QString::number(lastRun_.failed) + QStringLiteral(" av ") +
                         QString::number(lastRun_.ticked) + QStringLiteral(" tabellar feila: ") +
                         lastRun_.failedTables.join(QStringLiteral(", "));
    log_.Log(line);
    CurrentReporter().ShowMessage(line);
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
    if (!ProgramClosing() && ReadSettingBool(QStringLiteral("SQL_ContinueWithBlobs")) &&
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
    return RunLogFileName(ReadSettingText(kStartFolderKey), database, QDate::currentDate());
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

int BackupSession::AutomaticRun() {
    if (!adminMode_ || display_.databases.isEmpty() || !ReadSettingBool(QStringLiteral("SQL_AutoAllDatabases")))
        return AutomaticDatabaseRun();
    int status = 0;
    for (int i = 0; i < display_.databases.size() && !ProgramExitRequested(); ++i) {
        try {
            display_.databaseText = display_.databases.at(i);
            Changed(kDatabasesChanged);
            eDatabaseCloseUp(i);
        } catch (const std::exception& e) {
            CurrentReporter().ReportError(QString::fromUtf8(e.what()));
            status = 2;
            continue;
        }
        if (ProgramExitRequested()) break;
        status = std::max(status, AutomaticDatabaseRun());
    }
    return status;
}

int BackupSession::AutomaticDatabaseRun() {
    RunLogHandlerScope handler(log_);
    const QString logFile = LogFileName();
    int status = 0;
    try {
        BackupSQL(true);
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        EndRun();
    }
    if (!lastRun_.started || lastRun_.ticked == 0 || lastRun_.failed > 0 || lastRun_.written < lastRun_.ticked ||
        lastRun_.historyFailed)
        status = 2;

    // Numeric settings that could not be used: the run went on with their safe values; its log
    // says which, and the run counts as failed so that somebody mends them.
    for (const QString& line : TakeSettingProblemLines()) {
        log_.Log(line);
        if (CurrentReporter().Unattended()) std::cerr << line.toStdString() << std::endl;
        status = 2;
    }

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

    LogFailureSummary();
    KeepRunLogForReport(log_.Lines());
    try {
        SaveLog(logFile);
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        status = 2;
    }
    return status;
}

}  // namespace dumpvakt
