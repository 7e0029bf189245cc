// The backup window's table backup run: the run core (run/backup_run.h) over the shared
// connection, with the window's settings, and its events as the window's nynorsk run log lines.
#include "backup/backup_session.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "backup/backup_folders.h"
#include "backup/backup_run_settings.h"
#include "backup/engine_reason_text.h"
#include "backup/run_reporter.h"
#include "dump/core/dump_format.h"
#include "integrity/file_size_text.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/program_log.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "dump/core/scope_exit.h"

namespace dumpvakt {

namespace {

const QString kMissingFolderMessage = QStringLiteral("Mappe til SQL-filer må velgast");

QString FromBytes(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.c_str()); }
// A size with the Norwegian decimal comma.
QString SizeText(std::uint64_t bytes) { return QString::fromStdString(FileSizeText(bytes, ',')); }

}  // namespace

// The run's events as the backup window's run log, program log and bar.
class WindowBackupEvents : public BackupRunEvents {
public:
    // `oneConnection`: the tables are read one by one on this thread.
    WindowBackupEvents(BackupSession& session, QString database, QString host, bool oneConnection)
        : s_(session), database_(std::move(database)), host_(std::move(host)), oneConnection_(oneConnection) {}

    // The folder as the window shows it.
    void FolderBusy(const std::string&, long pid) override {
        const QString line = QStringLiteral("FEIL: Ei anna køyring skriv alt i mappa ") + s_.display_.backupFolder +
                             QStringLiteral(" (prosess ") + (pid > 0 ? QString::number(pid) : QStringLiteral("?")) +
                             QStringLiteral("). Denne backupen startar ikkje.");
        ReportRunLine(s_.log_, line);
        // A person gets that one message and no run.
        if (!CurrentReporter().Unattended()) CurrentReporter().ShowMessage(line);
    }
    void Started() override {
        s_.log_.Log(QStringLiteral(" Startar backup av databasen ") + database_ + QStringLiteral(" på ") + host_);
    }
    void NonTransactionalTables(const std::vector<std::string>& tables) override {
        QStringList list;
        for (const std::string& t : tables) list.append(FromUtf8(t));
        s_.log_.Log(QStringLiteral("Tabellar utan transaksjonar, ikkje lesne i same augneblink som dei andre: ") +
                    list.join(QStringLiteral(", ")));
    }
    void FallbackToOneConnection(int jobs, const std::string& reason) override {
        ReportRunLine(s_.log_, QStringLiteral("Kan ikkje lese med ") + QString::number(jobs) +
                                   QStringLiteral(" tilkoplingar frå same augneblink (") + EngineReasonText(reason) +
                                   QStringLiteral("); backupen les over éi tilkopling."));
    }
    void Note(const std::string& line) override { s_.log_.Log(FromUtf8(line)); }
    void SnapshotRestarted(const std::string& table) override { Note(SnapshotLostRunLogLine(table)); }
    void DefinitionOnly(const std::string& table, const std::string& engine) override {
        Note(DefinitionOnlyRunLogLine(table, engine));
    }
    void TableSkipped(const std::string& table) override {
        s_.log_.Log(QStringLiteral("Hoppar over ") + FromUtf8(table));
        StepBar();
    }
    bool BeforeTable(const std::string& table) override {
        s_.display_.selectedTable = int(s_.display_.tables.indexOf(FromUtf8(table)));
        s_.Changed(kSelectionChanged);
        busy_.emplace();
        s_.ReturnToShownDatabase();
        return !ProgramExitRequested();
    }
    void TableStarted(const std::string&, const std::string& path) override {
        s_.log_.Log(QStringLiteral(" SQL-dump: ") + FromBytes(path));
    }
    void TableWritten(const std::string&, const std::string&) override {}
    void TableFailed(const std::string& table, const std::string& reason) override {
        s_.RecordTableFailure(FromUtf8(table), EngineReasonWithAdvice(reason));
    }
    void TableStopped(const std::string&) override {}  // "Avbrudd" says so
    void TableEnded(const std::string& table) override {
        busy_.reset();
        // The bar counts the tables; the routines file is no table of the list.
        if (!oneConnection_ && table != kRoutinesFileName) StepBar();
    }
    bool MayGoOn(bool connectionFree) override {
        // No event is let through while the run reads over the shared connection.
        if (connectionFree) CurrentReporter().ProcessOneEvent();
        const bool goOn = !s_.backupStopped_ && !ProgramExitRequested();
        // One by one, the bar steps past a table once the run goes on after it.
        if (goOn && oneConnection_) StepBar();
        return goOn;
    }
    void SnapshotEndFailed(const std::string& reason) override {
        s_.log_.Log(QStringLiteral("FEIL: ") + EngineReasonText(reason));
    }
    void Stopped(int, int) override { s_.log_.Log(QStringLiteral("Avbrudd")); }
    void ManifestFailed(const std::string& reason) override {
        // Counted like a table's failure: without it the files of the folder cannot be checked
        // before they are restored.
        ++s_.lastRun_.failed;
        s_.lastRun_.failedTables << QString::fromUtf8(kManifestFileName);
        ReportRunLine(s_.log_, QStringLiteral("FEIL: Manifestet vart ikkje skrive: ") + EngineReasonWithAdvice(reason) +
                                   QStringLiteral(" Utan manifest kan ikkje filene i mappa kontrollerast når dei "
                                                  "vert henta inn."));
    }
    // Into the run log (and to the reporter) as it comes; the unattended run's mail starts with them.
    void ShrinkWarning(const ShrinkFinding& finding, const std::string& generation) override {
        const QString table = FromUtf8(finding.table);
        const QString line =
            finding.missing
                ? QStringLiteral("ADVARSEL: tabellen ") + table +
                      QStringLiteral(" manglar i denne backupen, men var med i generasjonen ") + FromBytes(generation)
                : QStringLiteral("ADVARSEL: fila til tabellen ") + table + QStringLiteral(" er no ") +
                      SizeText(finding.bytes) + QStringLiteral(", mot ") + SizeText(finding.earlierBytes) +
                      QStringLiteral(" i generasjonen ") + FromBytes(generation);
        s_.lastRun_.warnings << line;
        ReportRunLine(s_.log_, line);
    }
    void ClockLooksWrong(const std::string& newer) override {
        ReportRunLine(s_.log_, QStringLiteral("FEIL: Historikk: klokka ser ut til å gå feil: generasjonen ") +
                                   FromBytes(newer) + QStringLiteral(" er nyare enn denne køyringa, så ingen "
                                                                    "generasjon er fjerna. Sjå til at klokka "
                                                                    "på maskina går rett."));
    }
    // What was kept and removed goes to the program log, so the run log of a good run stays as it
    // was; a failure goes to the run log too and is reported like a table's.
    void History(const std::string& historyFolder, const HistoryOutcome& outcome) override {
        const QString history = FromBytes(historyFolder);
        if (!outcome.generation.empty())
            WriteLog(QStringLiteral("Historikk: filene frå backupen av ") + database_ +
                     QStringLiteral(" er tekne vare på i ") + history + FromBytes(outcome.generation) +
                     (outcome.copied ? QStringLiteral(" (kopierte: filsystemet tek ikkje harde lenkjer)") : QString()));
        for (const std::string& removed : outcome.removed)
            WriteLog(QStringLiteral("Historikk: fjerna den gamle generasjonen ") + history + FromBytes(removed));
        for (const std::string& leftover : outcome.leftovers)
            WriteLog(QStringLiteral("Historikk: fjerna ") + history + FromBytes(leftover) +
                     QStringLiteral(", att etter ein backup som vart avbroten"));
        for (const std::string& error : outcome.errors)
            ReportRunLine(s_.log_, QStringLiteral("FEIL: Historikk: ") + EngineReasonWithAdvice(error));
    }

private:
    void StepBar() {
        ++s_.display_.barPosition;
        s_.Changed(kBarChanged);
    }

    BackupSession& s_;
    QString database_;
    QString host_;
    bool oneConnection_;
    std::optional<BusyPointer> busy_;
};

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
    MySqlConnection* connection = SharedConnection();
    tableDump_.SetConnection(connection);
    // Read now: "Avslutt" during the run makes the settings read empty.
    const BackupRunSettings settings = ReadBackupRunSettings();
    if (settings.triggers)
        tableDump_.Objects.Include(doTriggers);
    else
        tableDump_.Objects.Exclude(doTriggers);
    const QString database = CurrentDatabaseName();
    const QString host = ServerHost();

    BackupRunRequest request;
    request.folder = QFile::encodeName(QFileInfo(display_.backupFolder).absoluteFilePath()).toStdString();
    request.database = database.toStdString();
    request.server = (host + u':' + QString::number(connection->Options().port)).toStdString();
    for (int i = 0; i < display_.tables.size(); ++i)
        request.tables.push_back({display_.tables.at(i).toStdString(), display_.ticks.value(i)});
    request.form = settings.form;
    // The unattended run reads over the connections "SQL_Jobs" asks for; the window's own runs
    // read over the shared one, letting the person's events through after each table.
    request.jobs = automatic ? settings.jobs : 1;
    request.routines = settings.routines;
    request.onCallerThread = true;
    request.ownReaders = true;
    request.keepGenerations = static_cast<unsigned>(std::max(0, settings.keepGenerations));
    request.shrinkWarnPercent = settings.shrinkWarnPercent;

    WindowBackupEvents events(*this, database, host, request.jobs == 1);
    BackupRun run(*connection, connection->ConnectionsLikeThis(), tableDump_, std::move(request), events);
    run_ = &run;
    ScopeExit runEnd([this] { run_ = nullptr; });
    const BackupRunResult result = [&run] {
        try {
            return run.Run();
        } catch (const std::system_error& e) {
            // The folder cannot be opened or locked (or another file error ended the run): the
            // person reads it in nynorsk, with the system's message as the system gives it.
            throw std::runtime_error(EngineReasonWithAdvice(e.what()).toStdString());
        }
    }();
    lastRun_.folderBusy = result.folderBusy;
    lastRun_.ticked = result.chosen;
    lastRun_.written = result.written;
    lastRun_.stopped = result.stopped;
    lastRun_.historyFailed = result.historyFailed;
    if (!result.folderBusy)
        log_.Log(QStringLiteral("Backup av databasen ") + database + QStringLiteral(" på ") + host +
                 QStringLiteral(" er ferdig"));
    EndRun();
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
void BackupSession::RecordTableFailure(const QString& table, const QString& reason) {
    ++lastRun_.failed;
    lastRun_.failedTables << table;
    ReportRunLine(log_, QStringLiteral("FEIL: Backup av ") + table + QStringLiteral(" feila: ") + reason);
}

void BackupSession::LogFailureSummary() {
    if (lastRun_.failed == 0) return;
    const QString line = QStringLiteral("FEIL: ") + QString::number(lastRun_.failed) + QStringLiteral(" av ") +
                         QString::number(lastRun_.ticked) + QStringLiteral(" tabellar feila: ") +
                         lastRun_.failedTables.join(QStringLiteral(", "));
    log_.Log(line);
    CurrentReporter().ShowMessage(line);
}

}  // namespace dumpvakt
