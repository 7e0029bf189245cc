/*
 * Drives the restore window. Show logs on, reads the saved folders and options, chooses
 * administrator mode and loads the first database. RestoreSQL runs the ticked scripts in restore
 * order, checks each file before it runs, and feeds the results into the display, the lastRun_
 * counters and a RestoreRunReport. Close writes the choices back. Each change to display_ is
 * followed by Changed with the matching groups. restoreStopped_ is toggled by the start/stop click
 * and read after each table. quietTry_ and heldReports_ tie the dump's error handler to
 * view-script retries. Activate runs unattended and turns lastRun_ into the exit status.
 */
#include "backup/restore_session.h"

#include "backup/administrator_addresses.h"
#include "backup/backup_folders.h"
#include "backup/restore_listing.h"
#include "backup/saved_table_marks.h"
#include "backup/window_logon.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "dump/core/general_error_report.h"
#include "dump/sql/script_ending.h"
#include "environment/program_state.h"
#include "environment/reporter.h"
#include "environment/settings.h"
#include "integrity/file_check.h"
#include "run/checked_script.h"
#include "run/restore_order_run.h"
#include "dump/core/scope_exit.h"

#include <QFile>

#include <map>

namespace dumpvakt {

namespace {

const QString kBackupFolderKey = QStringLiteral("SQLBackupFolder");
const QString kStartFolderKey = QStringLiteral("SQLBackupStartFolder");
const QString kNoBlobsKey = QStringLiteral("SQLBackupNoBlobBackup");
const QString kContinueKey = QStringLiteral("BackupContinueBlob");
const QString kAutoCreateFoldersKey = QStringLiteral("SQLBackupAutoCreateFolders");
const QString kRestoreFolderKey = QStringLiteral("SQLRestoreFolder");
const QString kRestoreStartFolderKey = QStringLiteral("SQLRestoreStartFolder");
const QString kMissingFolderMessage = QStringLiteral("Mappe til SQL-filer må velges");

// A start folder is stored as a folder text: ending in "/" unless it is empty, so that the
// backup window joins database names below it and not beside it.
QString AsFolderText(const QString& folder) {
    // "/data/x" is stored as "/data/x/"; an empty text and "/data/x/" stay as they are.
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

}  // namespace

bool IsRestoreAdministrator(const QString& email, const QString& serverHost) {
    // A localhost server makes anyone an administrator, whatever their address.
    return IsAdministratorAddress(email, kRestoreAdministratorCount) || serverHost == QLatin1String("localhost");
}

RestoreSession::RestoreSession() {
    tableDump_.Options.CompleteInsert = true;
    // Counts the rejected statements; the action is left as it is, so each still goes to the
    // program's general error report and the run goes on. A view script's try holds them back
    // instead (RestoreSQL reports those of the last round).
    tableDump_.OnError = [this](TDADump&, const std::exception& e, const std::string&, TErrorAction& action) {
        // During a view script's try, errors are held back and the run goes on. The second
        // callback of RunInRestoreOrder counts and reports them only for the last round.
        if (quietTry_) {
            heldReports_.push_back(e.what());
            action = eaContinue;
            return;
        }
        ++lastRun_.failedStatements;
    };
    // Until a folder is read, the suite's tables are listed, all unticked. ticks is kept the same
    // length as tables.
    display_.tables = SuiteTableNames();
    display_.ticks = QList<bool>(display_.tables.size(), false);
}

bool RestoreSession::Show() {
    if (!LogonWhenNotConnected(kAdministratorLogonTitle)) return false;
    // With a generation folder set, the restore reads that folder, and administrator mode and its
    // database list stay off.
    const bool onGeneration = !generationFolder_.isEmpty();
    if (!onGeneration && IsRestoreAdministrator(LogonUser().Email, SharedServerHost())) {
        restoreAdminMode_ = true;
        display_.adminPanelVisible = true;
        RefreshDatabases();
    }
    display_.restoreFolder = onGeneration ? generationFolder_ : ReadSettingText(kBackupFolderKey);
    display_.startFolder = ReadSettingText(kStartFolderKey);
    display_.documentFolder = ReadSettingText(kDocumentFolderSettingKey);
    display_.noBlobs = ReadSettingBool(kNoBlobsKey);
    Changed(kRestoreFoldersChanged | kRestoreChoicesChanged);
    LoadDatabase();
    // After each step that can switch the database or log on, an exit request stops the rest of
    // Show.
    if (ProgramExitRequested()) return false;
    if (restoreAdminMode_ && !display_.databases.isEmpty()) {
        display_.databaseText = display_.databases.first();
        Changed(kRestoreDatabasesChanged);
        // The first database is loaded as if the person had picked it.
        eDatabaseCloseUp(0);
        if (ProgramExitRequested()) return false;
    }
    return true;
}

bool RestoreSession::Activate() {
    // Any first argument other than "auto" leaves the window to run normally. The automatic run's
    // status becomes the exit request.
    if (ProgramArguments().value(0) != QLatin1String("auto")) return false;
    RequestProgramExit(AutomaticRun());
    return true;
}

void RestoreSession::Close() {
    // Ticks and the document choice are always saved. The start folder and the blob choice are
    // saved only in administrator mode, where their panel is shown.
    WriteSavedTableMarks(display_.tables, display_.ticks);
    WriteSettingBool(kContinueKey, display_.continueWithDocuments);
    if (restoreAdminMode_) {
        WriteSettingText(kStartFolderKey, AsFolderText(display_.startFolder));
        WriteSettingBool(kNoBlobsKey, display_.noBlobs);
    }
}

void RestoreSession::LoadDatabase() {
    const QStringList& names = ServerTableNames();
    SetDocumentLayoutFrom(names);
    display_.continueWithDocuments = ReadSettingBool(kContinueKey);
    display_.databaseText = SharedDatabaseName();
    unsigned changes = kRestoreChoicesChanged | kRestoreDatabasesChanged | kRestoreHeaderChanged;
    // Reading a folder replaces the list and clears every tick and the selection, because
    // positional marks no longer fit. With no folder, the current list stays.
    if (!display_.restoreFolder.isEmpty()) {
        BusyPointer busy;
        display_.tables = RestoreScriptTables(display_.restoreFolder);
        display_.ticks = QList<bool>(display_.tables.size(), false);
        display_.selectedTable = -1;
        changes |= kRestoreTablesChanged | kRestoreSelectionChanged;
    }
    display_.headerText = kRestoreHeaderText + SharedServerHost();
    Changed(changes);
    RequireAdministrator();
}

void RestoreSession::eDatabaseCloseUp(int index) {
    // Outside administrator mode, picking a database only hides the administrator panel.
    if (!restoreAdminMode_) {
        display_.adminPanelVisible = false;
        Changed(kRestoreDatabasesChanged);
        return;
    }
    // An index outside the database list is ignored.
    if (index < 0 || index >= display_.databases.size()) return;
    SwitchSharedDatabase(display_.databases.at(index));
    if (ProgramExitRequested()) return;

    // The backup window names a database's folder the same way.
    ShowDatabaseFolders(display_.startFolder, QStringLiteral("Mappa med backup-filer "), kAutoCreateFoldersKey,
                        display_.restoreFolder);
    LoadDatabase();
    if (ProgramExitRequested()) return;
    // LoadDatabase cleared the ticks; they are set again here from SwitchTicks for the new list
    // and the blob choice.
    SetTicks(SwitchTicks(display_.tables, display_.noBlobs));
}

void RestoreSession::EndRun() {
    display_.barVisible = false;
    display_.restoreCaption = kStartRestoreCaption;
    // restoreStopped_ being true means no run is going, and RestoreDatabaseClick starts one only
    // then.
    restoreStopped_ = true;
    Changed(kRestoreBarChanged | kRestoreButtonChanged);
}

bool RestoreSession::ConfirmRun() const {
    if (CurrentReporter().Unattended()) return true;
    // mid keeps any ticks beyond the table list out of the count. With nothing ticked, no live
    // table is replaced, so no question is asked.
    const int ticked = int(display_.ticks.mid(0, display_.tables.size()).count(true));
    if (ticked == 0) return true;
    return CurrentReporter().AskYesNo(
        RestoreTablesQuestion(ticked, SharedDatabaseName(), SharedServerHost(), display_.restoreFolder), false);
}

void RestoreSession::RestoreSQL(bool askFirst) {
    restoreStopped_ = false;
    lastRun_ = RunResult{};
    display_.restoreCaption = kStopRestoreCaption;
    display_.barVisible = true;
    display_.barMaximum = display_.tables.isEmpty() ? 33 : int(display_.tables.size()) - 1;
    display_.barPosition = 0;
    Changed(kRestoreButtonChanged | kRestoreBarChanged);

    // A missing folder makes the person pick one. If it is still missing, the run ends before
    // anything is recorded.
    if (!FolderExists(display_.restoreFolder)) {
        CurrentReporter().ShowMessage(kMissingFolderMessage);
        RestoreFolderLabelClick();
        // Without a folder nothing is run: scripts relative to the working folder are not the
        // backup anybody chose.
        if (!FolderExists(display_.restoreFolder)) {
            EndRun();
            return;
        }
    }
    // RestoreAllClick passes false, having asked once for all databases.
    if (askFirst && !ConfirmRun()) {
        EndRun();
        return;
    }
    lastRun_.started = true;
    // Every run is recorded in the program log; the record finishes itself if the runner's error
    // ends the run.
    RestoreRunReport report(SharedDatabaseName(), display_.restoreFolder);
    // runReport_ points at this local report. ScopeExit clears it on every way out, including an
    // exception, so RestoreOneTable never reaches a dead report.
    runReport_ = &report;
    ScopeExit reportInUse([this] { runReport_ = nullptr; });

    tableDump_.SetConnection(SharedConnection());
    QList<int> ticked;
    std::vector<std::string> files;
    // ticked holds list positions and files the matching script paths, at the same index, so the
    // runner's index maps back through ticked.
    for (int i = 0; i < display_.tables.size(); ++i) {
        if (!display_.ticks.value(i)) continue;
        ticked << i;
        files.push_back(QFile::encodeName(RestoreScriptFile(display_.restoreFolder, display_.tables.at(i))).toStdString());
    }
    // Table scripts, then the routines file, then view scripts; a failing view script is run again
    // in rounds, and only its last round's rejections are reported (run/restore_order_run.h).
    std::map<std::size_t, std::vector<std::string>> heldBack;
    // counted makes a retried file count once toward lastRun_.ticked and the bar.
    std::vector<bool> counted(files.size(), false);
    const bool stop = !RunInRestoreOrder(
        files,
        [&](std::size_t index, bool viewTry) {
            const bool firstTry = !counted[index];
            if (firstTry) ++lastRun_.ticked;
            counted[index] = true;
            const TableOutcome outcome = RestoreOneTable(ticked.at(int(index)), files[index], viewTry);
            if (outcome == TableOutcome::Stop) return RestoreFileOutcome::Stop;
            if (firstTry) {
                ++display_.barPosition;
                Changed(kRestoreBarChanged);
            }
            if (outcome != TableOutcome::TryAgainLater) return RestoreFileOutcome::Next;
            // Each round overwrites the file's held reports, so only the last round's remain.
            heldBack[index] = heldReports_;
            return RestoreFileOutcome::TryAgainLater;
        },
        [&](std::size_t index) {
            // Reports and counts the rejections held back from a view script's last round.
            lastRun_.failedStatements += int(heldBack[index].size());
            for (const std::string& report : heldBack[index]) ReportGeneralError(report);
        });
    // With 10 tables and 3 ticked, a full run moves the bar 3 steps for the files and then 7 more,
    // reaching 10.
    if (!stop && ticked.size() < display_.tables.size()) {
        // The bar counts the unticked entries as passed over.
        display_.barPosition += int(display_.tables.size() - ticked.size());
        Changed(kRestoreBarChanged);
    }
    lastRun_.stopped = stop;
    EndRun();
    // The report finishes after the window is reset, and a stop is passed on so the summary says
    // the run was cancelled.
    report.Finish(stop);
}

RestoreSession::TableOutcome RestoreSession::RestoreOneTable(int index, const std::string& file, bool viewTry) {
    const QString table = display_.tables.at(index);
    // The table being run becomes the selected one in the list.
    display_.selectedTable = index;
    Changed(kRestoreSelectionChanged);
    bool tryAgain = false;
    {
        BusyPointer busy;
        tableDump_.TableNames.Clear();
        tableDump_.TableNames.Add(table.toStdString());
        // quietTry_ is on only for view tries, and ScopeExit turns it off even when the runner
        // throws.
        quietTry_ = viewTry;
        heldReports_.clear();
        ScopeExit quietEnd([this] { quietTry_ = false; });
        // The file is checked as verify checks it before its first statement drops the live
        // table; one that cannot be read is left to the runner, which ends the run with its error.
        // The run reads the very file that was checked (run/checked_script.h).
        CheckedScript script = OpenCheckedScript(file);
        const BackupFileCheck& check = script.check;
        const QString shownFile = QFile::decodeName(file.c_str());
        const auto reportIncomplete = [&](const std::string& reason) {
            ++lastRun_.incomplete;
            if (runReport_) runReport_->Incomplete(shownFile, reason);
        };
        // Damaged and incomplete files are not run: each is counted and reported, and the run
        // moves on to the next file.
        if (check.state == BackupFileState::Damaged) {
            ++lastRun_.damaged;
            if (runReport_) runReport_->Damaged(shownFile, check.reason);
        } else if (check.state == BackupFileState::Incomplete) {
            reportIncomplete(check.reason);
        } else {
            // For a plain run, the file's rejections are the rise in failedStatements across it.
            // For a view try, they are the held reports.
            const int rejectedBefore = lastRun_.failedStatements;
            try {
                if (script.source)
                    tableDump_.RestoreFromSource(*script.source);
                else
                    tableDump_.RestoreFromFile(file);
                // A view try with any held rejection is tried again later, and a file counts as
                // restored only on a try that is not sent back.
                tryAgain = viewTry && !heldReports_.empty();
                if (!tryAgain) ++lastRun_.restored;
                if (runReport_)
                    runReport_->Restored(shownFile, viewTry ? int(heldReports_.size()) : lastRun_.failedStatements - rejectedBefore);
            } catch (const IncompleteScriptError& e) {
                // A script found short while it runs counts as incomplete rather than as a
                // failure, and the run goes on.
                reportIncomplete(e.Reason());
            } catch (const std::exception& e) {
                if (runReport_) runReport_->Failed(shownFile, e.what());
                // Any other error is recorded and thrown again. That ends the run, and the
                // report's destructor still writes the log.
                throw;
            }
        }
    }
    // One event is handled between tables, so a stop click can set restoreStopped_ before the next
    // file.
    CurrentReporter().ProcessOneEvent();
    if (restoreStopped_) return TableOutcome::Stop;
    return tryAgain ? TableOutcome::TryAgainLater : TableOutcome::Next;
}

void RestoreSession::RestoreDatabaseClick(bool askFirst) {
    // The button toggles: when idle it starts a run, and during a run it asks for a stop at the
    // next table.
    if (restoreStopped_)
        RestoreSQL(askFirst);
    else
        restoreStopped_ = true;
    if (display_.continueWithDocuments) Button4Click();
}

void RestoreSession::RestoreAllClick() {
    // One question for all the databases; each run then goes on without its own.
    if (!CurrentReporter().Unattended() && !display_.databases.isEmpty() &&
        !CurrentReporter().AskYesNo(RestoreAllDatabasesQuestion(int(display_.databases.size()), SharedServerHost()), false))
        return;
    // Each database is loaded as if it had been picked, then run without its own question. An exit
    // request ends the loop.
    for (int i = 0; i < display_.databases.size(); ++i) {
        display_.databaseText = display_.databases.at(i);
        Changed(kRestoreDatabasesChanged);
        eDatabaseCloseUp(i);
        if (ProgramExitRequested()) return;
        RestoreDatabaseClick(false);
        if (ProgramExitRequested()) return;
    }
}

void RestoreSession::Button4Click() {
    // Document restore uses the same toggle, with its own flag.
    if (documentRestoreStopped_)
        RestoreDocuments();
    else
        documentRestoreStopped_ = true;
}

void RestoreSession::RestoreFolderLabelClick() { PickFolderInto(kRestoreFolderKey, display_.restoreFolder); }

void RestoreSession::StartFolderLabelClick() { PickFolderInto(kRestoreStartFolderKey, display_.startFolder); }

int RestoreSession::AutomaticRun() {
    int status = 0;
    try {
        // An error from RestoreSQL is reported, the window is reset, and the status becomes 2.
        RestoreSQL(false);
    } catch (const std::exception& e) {
        CurrentReporter().ReportError(QString::fromUtf8(e.what()));
        EndRun();
        status = 2;
    }
    // Documents are restored even after a failed table run.
    RestoreDocuments();
    // The status is 2 when no run started, nothing was ticked, any statement was rejected, any
    // file was incomplete or damaged, or fewer files were restored than were ticked.
    if (!lastRun_.started || lastRun_.ticked == 0 || lastRun_.failedStatements > 0 || lastRun_.incomplete > 0 ||
        lastRun_.damaged > 0 || lastRun_.restored < lastRun_.ticked)
        status = 2;
    return status;
}

}  // namespace dumpvakt
