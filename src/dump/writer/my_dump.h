// The dump component: TDADump, the database-neutral part (connection, table list, the SQL line
// list, progress, the backup and restore operations), and TMyDump, the MySQL component with its
// objects and options. A backup is done by the component's writer engine (dump_processor.h), created
// on first use and kept until the component goes.
//
// The restore members (RestoreFromFile, RestoreFromSource, RestoreFromStream, Restore, BreakRestore)
// are declared here and defined by the script runner (my_dump_restore.cpp): the writer's own code
// refers to nothing of the runner, so the two can be built as separate libraries, and only a caller
// that restores links the runner.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dump/core/dump_connection.h"
#include "dump/writer/dump_name_list.h"
#include "dump/core/dump_errors.h"
#include "dump/core/dump_options.h"

namespace dumpvakt {

class TDADump;
class TDADumpProcessor;
class ByteSink;
class TableRowSplitter;
class FileScriptSource;

// ObjectName as written in the file, ObjectNum from 0, ObjectCount, Percent 0..100.
using TBackupProgressEvent =
    std::function<void(TDADump& sender, const std::string& objectName, int objectNum, int objectCount, int percent)>;

// A table whose engine keeps no rows of its own (MERGE, BLACKHOLE, FEDERATED, CONNECT, SPIDER):
// its definition is written and its rows are not. Table as the file names it; Engine as the server
// names it. Raised once per such table and run.
using TDefinitionOnlyEvent =
    std::function<void(TDADump& sender, const std::string& table, const std::string& engine)>;

enum TErrorAction { eaAbort, eaFail, eaException, eaContinue };
using TRestoreProgressEvent = std::function<void(TDADump& sender, int percent)>;
// E: the error; SQL: the failing statement, trimmed; Action: what the run does next (may be changed).
using TDumpErrorEvent =
    std::function<void(TDADump& sender, const std::exception& E, const std::string& SQL, TErrorAction& Action)>;

class TDADump {
public:
    virtual ~TDADump();
    TDADump(const TDADump&) = delete;
    TDADump& operator=(const TDADump&) = delete;

    DumpConnection* Connection() const { return connection_; }
    void SetConnection(DumpConnection* connection) { connection_ = connection; }

    // Tables and views to dump; empty means every table and view of the current database.
    DumpNameList TableNames;
    // Receives the script of Backup() and BackupQuery().
    std::vector<std::string> SQL;
    TBackupProgressEvent OnBackupProgress;
    // Told of each table written without its rows because its engine holds none (see
    // TDefinitionOnlyEvent; DefinitionOnlyRunLogLine and DefinitionOnlyConsoleLine give its text).
    TDefinitionOnlyEvent OnDefinitionOnly;
    // Reads large tables in parts over other connections (none: the writer reads every table with
    // its own query). Not owned.
    TableRowSplitter* RowSplitter = nullptr;
    // Once it reads true, a backup under way ends with DumpStopped at its next row. Not owned.
    const std::atomic<bool>* StopRequest = nullptr;
    // Every row written is also added here, a block at a time, for a watcher on another thread
    // (a progress display). Not owned; null: not counted.
    std::atomic<unsigned long long>* RowsDone = nullptr;

    // Writes the dump into a file: the file is replaced only when the whole dump succeeded; on an
    // error the old file stays as it was and no partial file is left. An empty query dumps the
    // listed objects.
    void BackupToFile(const std::string& fileName, std::string_view query = {});
    // The same, with every byte written to the file also handed to `observer` (a checksum, for
    // one), in order, before the file is put in place.
    void BackupToFile(const std::string& fileName, ByteSink& observer, std::string_view query = {});
    // Writes the dump into `sink`, which the caller puts in place (a file behind a compressor,
    // for one); the sink has had every byte when this returns.
    void BackupToSink(ByteSink& sink, std::string_view query = {});
    // Rows written by the last backup run (0 before the first).
    unsigned long long RowsWritten() const;
    // Writes the dump into the stream from its current position.
    void BackupToStream(std::ostream& stream, std::string_view query = {});
    // Writes the dump as lines into SQL (cleared first).
    void Backup();
    // Dumps the rows of one query into SQL.
    void BackupQuery(std::string_view query);

    // Restore side (defined with the script runner). Each run ends what the script left open and
    // puts back the session settings it changed. A script file without its end raises
    // IncompleteScriptError (script_ending.h): a regular file (or a seekable stream) before any of
    // its statements runs, anything else after it was read through. A lost connection ends the
    // run with its DatabaseError.
    void RestoreFromFile(const std::string& fileName);
    // The same for a file opened already (standard input, for one).
    void RestoreFromSource(FileScriptSource& file);
    void RestoreFromStream(std::istream& stream);
    void Restore();
    // Asks the restore under way to end after the statement being executed (its session is still
    // put in order); a restore started afterwards ends before its first statement. Safe from
    // another thread.
    void BreakRestore();
    TRestoreProgressEvent OnRestoreProgress;
    TDumpErrorEvent OnError;

protected:
    TDADump() = default;
    virtual std::unique_ptr<TDADumpProcessor> CreateProcessor() = 0;

private:
    // Algorithm of one backup run; `sink` null means lines into SQL.
    void InternalBackup(ByteSink* sink, std::string_view query);

    friend class RunningScript;
    DumpConnection* connection_ = nullptr;
    std::unique_ptr<TDADumpProcessor> processor_;
    std::mutex runningLock_;
    // Asks the restore under way to end (set by the runner while a script runs), for BreakRestore.
    std::function<void()> breakRunning_;
    bool breakRequested_ = false;
};

// The run log's line and the console's line for OnDefinitionOnly.
std::string DefinitionOnlyRunLogLine(const std::string& table, const std::string& engine);
std::string DefinitionOnlyConsoleLine(const std::string& table, const std::string& engine);

class TMyDump : public TDADump {
public:
    TMyDump();
    ~TMyDump() override;

    TMyDumpObjects Objects{doTables, doData, doViews};
    TMyDumpOptions Options;
    DumpNameList StoredProcNames;
    DumpNameList TriggerNames;

    // The routines file of the connection's current database (kRoutinesFileName): its stored
    // routines (StoredProcNames, empty for all), then its events, each created under the settings
    // and definer it was created under. Objects and the table list are left as they are. The file
    // is replaced only when it was written whole, like BackupToFile.
    void BackupRoutinesToFile(const std::string& fileName);
    // The same into a sink the caller puts in place (a compressor, for one).
    void BackupRoutinesToSink(ByteSink& sink);

protected:
    std::unique_ptr<TDADumpProcessor> CreateProcessor() override;
};

}  // namespace dumpvakt
