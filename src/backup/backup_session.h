// The backup window without its widgets: the table list and its marks, the database choice and
// switch of an administrator, the folders of the backup folder layout, the table backup run with
// its stop request, the run log and its day file, the document export, the automatic ("auto") run,
// and the show and close steps. TSQLBackupForm is a thin window over one session: it copies
// Display() into its controls when told what changed and hands the person's clicks and edits back
// to the operations below, which carry the window's handler names.
//
// Everything runs on the user-interface thread. A run lets one pending event through after each
// table (CurrentReporter().ProcessOneEvent()), so a second press of the start/stop button runs its
// whole handler inside the run: the stop request is seen after the current table. Messages and the
// busy pointer go through CurrentReporter(); the folder picker is handed in by the window.
//
// The session works on the program's shared connection (shared_database.h) and settings. New run
// log lines reach the window through Log().SetLineListener.
//
// The table backup run itself is the run core every front end shares (run/backup_run.h); the
// session hands it the ticked tables and settings (backup_run_settings.h) and turns its events
// into run log lines (backup_session_run.cpp). The unattended run and its exit status are in
// backup_session_auto.cpp; failure lines reach people through one reporter (run_reporter.h).
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

#include "backup/backup_display.h"
#include "backup/document_export.h"
#include "backup/run_log.h"
#include "backup/table_choice_session.h"
#include "dump/writer/my_dump.h"
#include "run/backup_run.h"

namespace dumpvakt {

inline const QString kBackupHeaderText = QStringLiteral("Fjordkontor - Sikkerhetskopier Database  11.46-3069 15.04.2024   @");

// Display(), the change and folder picker hooks, RefreshDatabases, the table list's buttons
// (CheckAlButtonClick, Button2Click, Button3Click), Label2Click, SetTicked and SetDocumentFolder
// are the shared ones of TableChoiceSession.
class BackupSession : public TableChoiceSession<BackupDisplay> {
public:
    // What the last table backup run did.
    struct RunResult {
        bool started = false;  // the run got past the folder check
        int ticked = 0;        // ticked tables reached
        int written = 0;       // files written
        int failed = 0;        // tables the dump writer failed on
        bool stopped = false;  // ended by a stop request
        // Its generation could not be kept, or old ones not removed.
        bool historyFailed = false;
        // Another run held the database's backup folder: this one did nothing.
        bool folderBusy = false;
        QStringList failedTables;
        // The run log's lines of the tables whose file shrank or that are gone since the earlier
        // good run (no failure: the status stays).
        QStringList warnings;
    };

    BackupSession();
    BackupSession(const BackupSession&) = delete;
    BackupSession& operator=(const BackupSession&) = delete;

    RunLog& Log() { return log_; }
    TMyDump& TableDump() { return tableDump_; }
    DocumentExport& Documents() { return documents_; }

    bool AdminMode() const { return adminMode_; }
    bool BackupStopped() const { return backupStopped_; }
    bool DocumentSaveStopped() const { return documents_.Stopped(); }
    const RunResult& LastRun() const { return lastRun_; }

    // FormShow after the frame's own step: logon when not connected, administrator mode, rights,
    // folders, the database, and for an administrator the first database of the server. False when
    // the program ends.
    bool Show();
    // FormClose after the frame's own step: the table marks to "SQLBackupTablesMark".
    void Close();

    void LoadDatabase();
    // The database switch (eDatabaseCloseUp) to entry `index` of the database list; nothing
    // without administrator mode.
    void eDatabaseCloseUp(int index);

    // `automatic`: the unattended run, which reads over the connections SQL_Jobs asks for.
    void BackupSQL(bool automatic = false);
    void BackupDatabaseClick();
    void BackupAllClick();
    void Button4Click();
    void SaveDocuments();
    // "Avslutt": a running table backup or document export stops after its current item, then the
    // program-ending flag is set. The run's log still goes to the run's day file.
    void Quit();
    void BackupFolderLabelClick();
    void LogFileButtonClick();

    // Today's run log file of the current database.
    QString LogFileName() const;
    void SaveLog(const QString& fileName);
    void ClearLog();

    // The automatic run of "auto": the table backup, the document export, the run log saved to
    // the day's file. With the setting "SQL_Jobs" above 1 its table backup reads over that many
    // connections lined up on one snapshot (dump/parallel_table_backup.h); the run log says when
    // they cannot be lined up and the run reads over one. The window's own runs keep one. For an administrator the database is the saved logon's (Show chose it), or,
    // with the setting "SQL_AutoAllDatabases", every database of the list in turn, each with its
    // own folders, document export and run log. Never waits and never throws: an error ends the
    // part it happened in, is reported and counts as a failure. The exit status: 0 every ticked
    // table and every document written; 1 another run holds the database's backup folder (this
    // run did nothing but say so); 2 a table or a document failed, no table was ticked, the
    // run's generation could not be kept (or old ones not removed, or the clock looks wrong) or
    // the run log could not be saved. A table whose file shrank or that is gone since the earlier
    // good run is a warning (run log, report mail), not a failure. Over every database it is the worst database's status, a
    // database whose folder another run holds counting as 2.
    int AutomaticRun();
    // Whether the program runs unattended ("auto" as its first argument).
    static bool AutomaticMode();

    // The person's edits.
    void SetBackupFolder(const QString& folder) { display_.backupFolder = folder; }
    void SetDocumentOrder(DocumentOrder order) { display_.order = order; }
    void SetDescending(bool descending) { display_.descending = descending; }

    // The current database and the server host as the header and the log lines name them.
    static QString CurrentDatabaseName() { return SharedDatabaseName(); }
    static QString ServerHost() { return SharedServerHost(); }

private:
    friend class WindowBackupEvents;

    void EndRun();
    void ReturnToShownDatabase();
    void RecordTableFailure(const QString& table, const QString& reason);
    void LogFailureSummary();
    int AutomaticDatabaseRun();

    RunLog log_;
    DocumentExport documents_;
    TMyDump tableDump_;
    bool adminMode_ = false;
    bool backupStopped_ = true;
    RunResult lastRun_;
    // The saved logon's database, which "auto" backs up.
    QString logonDatabase_;
    // The table backup run going on (run/backup_run.h), null between runs.
    BackupRun* run_ = nullptr;
};

}  // namespace dumpvakt
