// One table backup run, the same for dumpvakt-cli backup, the backup window and the unattended
// run ("auto"): the front ends only gather the request (options or settings) and show what the
// run tells them (BackupRunEvents).
//
// The run, in order: the database's backup folder is locked for the whole run (a second run on
// it ends at once, backup_folder_lock.h); one consistent snapshot starts (one connection,
// consistent_snapshot.h, or several lined up on one, parallel_table_backup.h); each chosen table's
// file name is claimed (two tables whose names differ only in letter case never write over each
// other); the folder's old manifest is removed just before the first table file is started, so it
// never vouches for a new file, and a run that starts no file leaves manifest and files as they
// were; every table is written to its file (table_file.h), a failing table ends only itself; the
// routines file follows (routines and events, when asked for); the snapshot ends; the manifest
// of the files written is written last; the run's files are compared with those of the earlier
// good run (integrity/shrink_check.h), and each table that shrank or is gone from the database is
// reported; then the history keeps the run as a generation and applies retention, which removes no
// generation after a run that warned.
//
// The earlier good run: with history, the newest generation in Historikk/ whose run ended with
// status 0; without, the folder's previous manifest, read when the run starts (before the run
// removes it) and taken when its run ended with status 0. A table of the earlier run counts as
// gone only when this run's table list does not name it at all: one left unticked, one that failed
// (already reported) or one a stop never reached is no warning, nor is the routines file (it is
// compared for shrinking like a table). A warning does not change the status.
//
// Status: 0 every chosen table written, manifest and history done; 1 the folder was held by
// another run (nothing was done); 2 a table failed, the run was stopped, the manifest or the
// history failed. A stop is not a failure of any table: a stopped table is reported as stopped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dump/parallel/consistent_snapshot.h"
#include "dump/core/dump_connection.h"
#include "dump/core/file_name_component.h"
#include "dump/writer/my_dump.h"
#include "dump/parallel/parallel_table_backup.h"
#include "integrity/backup_manifest.h"
#include "integrity/shrink_check.h"
#include "integrity/table_file.h"
#include "run/backup_run_events.h"

namespace dumpvakt {

struct BackupRunRequest {
    struct Table {
        std::string name;
        bool chosen = true;  // false: only reported as skipped, in its place
    };
    std::string folder;    // the database's backup folder, existing, as a byte path
    std::string database;  // for the manifest and the history
    std::string server;    // host:port, for the manifest
    std::vector<Table> tables;
    TableFileForm form = TableFileForm::Plain;
    // Reading connections. Above 1, or with `onCallerThread` false, the run reads on worker
    // threads (ParallelTableBackup).
    int jobs = 1;
    // With one connection: every table is read on the calling thread, over the caller's
    // connection, with MayGoOn(true) after each (the window, whose events use that connection).
    bool onCallerThread = false;
    // Over several connections: read over connections of the run's own, so that the caller's stays
    // free for the events let through during the run.
    bool ownReaders = false;
    unsigned keepGenerations = 0;  // 0: no history
    // The database's stored routines and events go to "@routines.sql" (".sql.zst" when the tables'
    // files are compressed), written after the tables on the run's own connection, inside its
    // snapshot, when the run chose a table; its failure counts like a table's.
    bool routines = true;
    // The check for shrunk files: a file smaller than this percentage of the same table's file
    // in the earlier good run (and that was more than 1 MiB) is warned about; 0: no check.
    int shrinkWarnPercent = kDefaultShrinkWarnPercent;
};

struct BackupRunResult {
    bool folderBusy = false;    // another run held the folder: nothing was done
    int chosen = 0;             // chosen tables the run reached
    int written = 0;            // tables' files written and put in place
    bool routinesWritten = false;  // the routines file was written (its failure counts in `failed`)
    int failed = 0;             // tables that failed (a file of the other form left counts too)
    bool stopped = false;       // ended by a stop request
    bool manifestWritten = false;
    bool manifestFailed = false;
    bool historyFailed = false;
    int shrinkWarnings = 0;     // tables that shrank or are gone (no effect on the status)
    std::vector<std::string> failedTables;

    // 0, 1 or 2 as above.
    int Status() const;
};

class BackupRun {
public:
    // `connection` is the caller's, connected to the database; `open` opens one more like it.
    // `dump` carries the caller's options and objects and reads over `connection`.
    BackupRun(DumpConnection& connection, ParallelTableBackup::OpenConnection open, TMyDump& dump,
              BackupRunRequest request, BackupRunEvents& events);
    ~BackupRun();
    BackupRun(const BackupRun&) = delete;
    BackupRun& operator=(const BackupRun&) = delete;

    // The whole run. The server's error when the snapshot cannot start is raised (nothing is
    // written then); every later failure is reported and counted.
    BackupRunResult Run();
    // Ends the snapshot of a run on the caller's thread at once (a stop pressed during the run,
    // before anything else reads over the connection); the run still writes its manifest.
    void EndSnapshot();

private:
    struct Claimed {
        std::string table, fileName, path;
    };
    // Claims the table's file name and removes the old manifest before the first file; throws
    // the reason when the table must not be written.
    Claimed Claim(const std::string& table);
    void RemoveOldManifest();
    void RunOnCallerThread();
    void RunOverConnections();
    void WriteRoutines(DumpConnection& connection);
    void WriteManifest();
    // The earlier good run this run is compared with; nullopt when there is none.
    std::optional<EarlierRun> EarlierGoodRun();
    // Reports what shrank or is gone since the earlier good run; true when anything did.
    bool WarnOfShrinking();
    void KeepHistory(bool removeGenerations);
    void Failed(const std::string& table, const std::string& reason);

    DumpConnection& connection_;
    ParallelTableBackup::OpenConnection open_;
    TMyDump& dump_;
    BackupRunRequest request_;
    BackupRunEvents& events_;
    std::string folder_;  // ends in "/"
    RunFileNames fileNames_;
    bool oldManifestRemoved_ = false;
    // The folder's manifest as the run found it, when it ended with status 0 (history off only).
    std::optional<EarlierRun> previousRun_;
    std::optional<ConsistentSnapshot> snapshot_;
    BackupManifest manifest_;
    BackupRunResult result_;
};

// The table as one identifier of the dump's table list: plain when it needs no quotes, otherwise
// in backticks, so a dot or a quote in the name stays part of it.
std::string ListedTableName(const std::string& table);

}  // namespace dumpvakt
