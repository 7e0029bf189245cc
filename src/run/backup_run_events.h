// What a table backup run (backup_run.h) tells the front end that started it, as it happens.
// dumpvakt-cli prints its English lines on standard error; the backup window and the unattended
// run write their nynorsk run log. Every call comes on the thread that called BackupRun::Run();
// a handler may let the user's pending events through only where the call says it may.
#pragma once

#include <string>
#include <vector>

#include "integrity/backup_history.h"
#include "integrity/shrink_check.h"

namespace dumpvakt {

class BackupRunEvents {
public:
    virtual ~BackupRunEvents() = default;

    // Another run holds the folder (process `pid`, 0 when unknown): this run does nothing.
    virtual void FolderBusy(const std::string& folder, long pid) = 0;
    // The folder is this run's: the run starts.
    virtual void Started() {}
    // Tables whose engine has no transactions, read outside the snapshot.
    virtual void NonTransactionalTables(const std::vector<std::string>& tables) = 0;
    // Several connections were asked for and the run reads over one, for `reason`.
    virtual void FallbackToOneConnection(int jobs, const std::string& reason) = 0;
    // A line of the engine.
    virtual void Note(const std::string& line) = 0;
    // The consistent snapshot was lost before `table` and a new one started: the tables before and
    // after it were not read at the same moment.
    virtual void SnapshotRestarted(const std::string& table) = 0;
    // `table` was written without rows: its engine (`engine`) keeps none of its own. Once per table.
    virtual void DefinitionOnly(const std::string& table, const std::string& engine) = 0;

    // A table not chosen for this run, in list order.
    virtual void TableSkipped(const std::string& /*table*/) {}
    // Before a chosen table is read on the caller's thread over the caller's connection (a run on
    // one connection); false stops the run before it.
    virtual bool BeforeTable(const std::string& /*table*/) { return true; }
    // A chosen table is about to be written to `path` (its file name not yet claimed).
    virtual void TableStarted(const std::string& /*table*/, const std::string& /*path*/) {}
    virtual void TableWritten(const std::string& table, const std::string& path) = 0;
    // The table left no new file; `reason` is the server's or the system's message.
    virtual void TableFailed(const std::string& table, const std::string& reason) = 0;
    // A stop request ended the table under way; it left no new file.
    virtual void TableStopped(const std::string& table) = 0;

    // A chosen table ended, whatever came of it.
    virtual void TableEnded(const std::string& /*table*/) {}

    // Between tables and, over several connections, several times a second: false asks the run
    // to stop. `connectionFree`: no table is being read over the caller's connection, so the front
    // end may let pending events through (which may use that connection).
    virtual bool MayGoOn(bool connectionFree) = 0;

    // Tables read in key ranges over `connections` connections (only when some were).
    virtual void TablesReadInRanges(int /*connections*/, int /*tables*/) {}
    // The snapshot could not be ended cleanly (the connection is gone, and the transaction with it).
    virtual void SnapshotEndFailed(const std::string& reason) = 0;
    // The run ended by a stop request: `written` of `chosen` tables written.
    virtual void Stopped(int /*written*/, int /*chosen*/) {}
    // The manifest could not be written.
    virtual void ManifestFailed(const std::string& reason) = 0;
    // A table's file of this run is smaller than the request's `shrinkWarnPercent` % of its file
    // in the earlier good run named `generation` (a generation's name), or the table is gone from
    // the database since (`finding.missing`). After the manifest, before the history; the run then removes no
    // generation.
    virtual void ShrinkWarning(const ShrinkFinding& finding, const std::string& generation) = 0;
    // The generation `newer` (a path) is named after this run's start: the clock looks wrong. The
    // run removes no generation then.
    virtual void ClockLooksWrong(const std::string& newer) = 0;
    // What keeping the history did; `historyFolder` ends in "/".
    virtual void History(const std::string& historyFolder, const HistoryOutcome& outcome) = 0;
};

}  // namespace dumpvakt
