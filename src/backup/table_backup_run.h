// What one table backup run of the backup window holds from its first table to its last: one
// consistent snapshot on the shared connection (dump/consistent_snapshot.h) and the file names
// the run has handed out (dump/file_name_component.h). The run log names the tables whose engine
// has no transactions and says when the snapshot was lost and started again.
//
// The run also keeps the list of files it wrote, with their rows, sizes and SHA-256, and writes
// it last as the folder's manifest (integrity/backup_manifest.h); the manifest of an earlier run
// is removed before the run's first file is written, so it never vouches for new files.
//
// After the manifest, the run's files are kept as a generation in the history beside the folder,
// and the oldest generations beyond the number to keep are removed (integrity/backup_history.h).
//
// Created when the run starts and destroyed when it ends on any path (done, failed, stopped,
// quit); the destructor ends the snapshot with COMMIT, so the document export that may follow
// never runs inside it. A run over several connections brings its own snapshots
// (dump/parallel_table_backup.h) and makes the run without one.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "dump/consistent_snapshot.h"
#include "dump/dump_connection.h"
#include "dump/file_name_component.h"
#include "integrity/backup_history.h"
#include "integrity/backup_manifest.h"

namespace dumpvakt {

class RunLog;
struct WrittenTableFile;

class TableBackupRun {
public:
    // Starts the snapshot (unless `ownSnapshot` is false); the server's error is raised. `tables`
    // are the ticked tables.
    TableBackupRun(DumpConnection& connection, RunLog& log, const QString& folder, const QStringList& tables,
                   bool ownSnapshot = true);

    // Before one table is written to `fileName` (a full path): claims the file name and makes
    // sure the snapshot holds. Throws when the table must not be written (the reason in the
    // text).
    void BeforeTable(const QString& table, const QString& fileName);
    // After the table, written or failed.
    void AfterTable() {
        if (snapshot_) snapshot_->AfterTable();
    }
    // True once a table's file has been started (the old manifest is gone then).
    bool TouchedFiles() const { return touched_; }
    // A table's file was written and put in place, with its size and checksum.
    void Written(const QString& table, const QString& fileName, unsigned long long rows, const WrittenTableFile& file);
    // Writes the manifest of the files written so far; throws std::system_error when it cannot.
    void WriteManifest(const QString& database, const QString& server, const QString& serverVersion, int status);
    // Ends the snapshot at once (a stop request: what follows the run must not read inside it);
    // the run may still write its manifest and keep its generation.
    void EndSnapshot();
    // Keeps the files of the manifest written last as a generation and applies retention with
    // `keep` generations of `database`; with no manifest written only retention runs.
    HistoryOutcome KeepInHistory(const QString& database, unsigned keep) const;

private:
    std::string folder_;
    std::string snapshotStart_;
    bool touched_ = false;
    bool manifestWritten_ = false;
    RunLog& log_;
    RunFileNames fileNames_;
    std::optional<ConsistentSnapshot> snapshot_;
    BackupManifest manifest_;
};

// AfterTable() when the scope ends.
class TableBackupScope {
public:
    explicit TableBackupScope(TableBackupRun& run) : run_(run) {}
    ~TableBackupScope() { run_.AfterTable(); }
    TableBackupScope(const TableBackupScope&) = delete;
    TableBackupScope& operator=(const TableBackupScope&) = delete;

private:
    TableBackupRun& run_;
};

}  // namespace dumpvakt
