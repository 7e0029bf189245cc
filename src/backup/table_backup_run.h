// What one table backup run of the backup window holds from its first table to its last: one
// consistent snapshot on the shared connection (dump/consistent_snapshot.h) and the file names
// the run has handed out (dump/file_name_component.h). The run log names the tables whose engine
// has no transactions and says when the snapshot was lost and started again.
//
// Created when the run starts and destroyed when it ends on any path (done, failed, stopped,
// quit); the destructor ends the snapshot with COMMIT, so the document export that may follow
// never runs inside it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "dump/consistent_snapshot.h"
#include "dump/dump_connection.h"
#include "dump/file_name_component.h"

namespace dumpvakt {

class RunLog;

class TableBackupRun {
public:
    // Starts the snapshot; the server's error is raised. `tables` are the ticked tables.
    TableBackupRun(DumpConnection& connection, RunLog& log, const QString& folder, const QStringList& tables);

    // Before one table is written to `fileName` (a full path): claims the file name and makes
    // sure the snapshot holds. Throws when the table must not be written (the reason in the
    // text).
    void BeforeTable(const QString& table, const QString& fileName);
    // After the table, written or failed.
    void AfterTable() { snapshot_.AfterTable(); }

private:
    RunLog& log_;
    RunFileNames fileNames_;
    ConsistentSnapshot snapshot_;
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
