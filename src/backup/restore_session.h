// The restore window without its widgets: the script list of a backup folder and its ticks, the
// database choice and switch of an administrator, the three folder fields, the table restore run
// with its stop request, the restore of every database from its own backup folder, the inert
// document import, the automatic ("auto") run, and the show and close steps. TSQLRestoreForm is a
// thin window over one session: it copies Display() into its controls when told what changed and
// hands the person's clicks and edits back to the operations below, which carry the window's
// handler names.
//
// Everything runs on the user-interface thread. A run lets one pending event through after each
// table (CurrentReporter().ProcessOneEvent()), so a second press of the start/stop button runs its
// handler inside the run: the stop request is seen after the current table. The ticked scripts
// run table scripts first and view scripts after them (judged by content); a view script whose
// statements fail is run again after all the others (views on views), round after round while
// a round brings one back, and only the last round's rejections are reported. A statement the server rejects goes to the program's general
// error report and the run goes on. Each script is checked before it runs, as verify checks it: a
// script that its folder's manifest lists with another size or checksum, or that is gone, or whose
// folder's manifest cannot be read ("Skadd fil"), and a script without its end ("Ufullstendig
// fil"), is not run and the run goes on with the next table; the refused files of a run are shown
// in one message at its end. Every run writes its database, folder, files and summary to the
// program log (restore_run_report.h). A run with a person at the screen asks before it replaces
// the ticked tables. An error the script
// runner raises (a file that cannot be read, a character the scanner cannot place, a lost connection) ends the run at
// that table and leaves the session in its running state, so the next press is a stop request. Messages and the busy pointer go through CurrentReporter(); the folder picker is handed
// in by the window.
//
// The session works on the program's shared connection (shared_database.h) and settings; it reads
// the backup folder layout that the backup window writes (backup_folders.h).
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "backup/restore_display.h"
#include "backup/restore_run_report.h"
#include "backup/table_choice_session.h"
#include "dump/writer/my_dump.h"

namespace dumpvakt {

// Administrator mode of the restore window: the person's address is one of the first four
// administrator addresses, or the server host is exactly "localhost".
bool IsRestoreAdministrator(const QString& email, const QString& serverHost);

// Display(), the change and folder picker hooks, RefreshDatabases, the table list's buttons
// (CheckAlButtonClick, Button2Click, Button3Click), Label2Click, SetTicked and SetDocumentFolder
// are the shared ones of TableChoiceSession.
class RestoreSession : public TableChoiceSession<RestoreDisplay> {
public:
    // What the last table restore run did.
    struct RunResult {
        bool started = false;      // the run got past the folder check
        int ticked = 0;            // ticked tables reached
        int restored = 0;          // scripts run to their end
        int incomplete = 0;        // scripts not run because they lack their end
        int damaged = 0;           // scripts not run because they differ from their folder's manifest
        int failedStatements = 0;  // statements the server rejected (a view script: its last try)
        bool stopped = false;      // ended by a stop request
    };

    RestoreSession();
    RestoreSession(const RestoreSession&) = delete;
    RestoreSession& operator=(const RestoreSession&) = delete;

    TMyDump& TableDump() { return tableDump_; }

    bool RestoreAdminMode() const { return restoreAdminMode_; }
    bool RestoreStopped() const { return restoreStopped_; }
    bool DocumentRestoreStopped() const { return documentRestoreStopped_; }
    const RunResult& LastRun() const { return lastRun_; }

    // FormShow after the frame's own step: logon when not connected, administrator mode, the
    // folders from the settings, the database, and for an administrator the first database of the
    // server. False when the program ends.
    bool Show();
    // FormActivate after the frame's own step: with "auto" as the first program argument the
    // automatic run, then the program is told to end with its status. True when that happened.
    bool Activate();
    // FormClose after the frame's own step: the ticks to "SQLBackupTablesMark" and the document
    // choice; for an administrator also the start folder and the "_blob" choice.
    void Close();

    void LoadDatabase();
    // The database switch (eDatabaseCloseUp) to entry `index` of the database list; without
    // administrator mode it only hides the administrator panel.
    void eDatabaseCloseUp(int index);

    // A run with a person at the screen asks first (RestoreTablesQuestion, default No) unless
    // `askFirst` is false: the automatic run and the runs of RestoreAllClick, which asked once for
    // all. A "No" runs nothing.
    void RestoreSQL(bool askFirst = true);
    void RestoreDatabaseClick(bool askFirst = true);
    void RestoreAllClick();
    void Button4Click();
    // The document import: there is nothing to import, and the flag stays set.
    void RestoreDocuments() { documentRestoreStopped_ = true; }
    void RestoreFolderLabelClick();
    void StartFolderLabelClick();

    // The automatic run of "auto": the table restore and the (inert) document import. Never
    // throws: an error the runner raises is reported and ends the run. 0 every ticked script ran
    // without a rejected statement; 2 otherwise, or when the run did not start or nothing was
    // ticked.
    int AutomaticRun();

    // Opens the session on `folder` (a generation of the backup history) in place of the folder the
    // settings name; set before Show(). The folder is not written to any setting, and the database
    // stays the current one: no administrator mode, so no switch to the server's first database.
    void SetGenerationFolder(const QString& folder) { generationFolder_ = folder; }

    // The person's edits.
    void SetRestoreFolder(const QString& folder) { display_.restoreFolder = folder; }
    void SetStartFolder(const QString& folder) { display_.startFolder = folder; }
    void SetNoBlobs(bool noBlobs) { display_.noBlobs = noBlobs; }
    void SetContinueWithDocuments(bool on) { display_.continueWithDocuments = on; }

private:
    void EndRun();
    // The question before a run replaces the ticked tables; true without a person or a ticked table.
    bool ConfirmRun() const;
    enum class TableOutcome { Next, TryAgainLater, Stop };
    // `viewTry`: a view script's try, whose rejections are held in heldReports_, not reported.
    TableOutcome RestoreOneTable(int index, const std::string& file, bool viewTry);

    TMyDump tableDump_;
    bool restoreAdminMode_ = false;
    bool restoreStopped_ = true;
    bool documentRestoreStopped_ = true;
    RunResult lastRun_;
    bool quietTry_ = false;                 // a view's try: rejections are held, not reported
    std::vector<std::string> heldReports_;  // the rejections of the last view try
    RestoreRunReport* runReport_ = nullptr;  // the record of the run under way
    QString generationFolder_;               // the folder the session was opened on; empty: the settings'
};

}  // namespace dumpvakt
