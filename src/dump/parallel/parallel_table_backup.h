// A table backup run over several connections that all read from one consistent snapshot.
//
// Lining up: a control connection takes BACKUP STAGE START and BACKUP STAGE BLOCK_COMMIT (a
// server without BACKUP STAGE: FLUSH TABLES WITH READ LOCK), each with a short lock_wait_timeout;
// while no transaction can commit, every reading connection starts its REPEATABLE READ transaction
// WITH CONSISTENT SNAPSHOT (ConsistentSnapshot); then BACKUP STAGE END (UNLOCK TABLES) lets commits
// go on, a moment later. When that is not possible (the account lacks RELOAD, the lock is not had
// within the timeout, a further connection cannot be opened) the run reads over the caller's one
// connection alone and FallbackReason() says why: the caller tells the user.
//
// The run: worker threads, one per connection, take the tables in list order; a large table is
// read in key ranges by every connection that is free (key_range_reader.h) and still written, in
// key order, into its one file by the worker that took it. The caller's Work runs on a worker
// thread with that worker's TMyDump (its connection, the caller's options, the range reader and the
// stop flag set); Done and the notes are handed to the caller's thread, in Run(), so the caller's
// bookkeeping needs no locks; so is the prototype's OnDefinitionOnly, raised by a worker's dump.
// A failure of one table (on whichever connection) ends that table only. RequestStop() (or Tick returning false) ends every table under way at its next row and
// starts no new one.
//
// Guarantees: no connection is left holding the backup lock or the global read lock (released on
// every path, exceptions included, and the control connection is closed at once); every snapshot
// ends with COMMIT in Finish() or the destructor; the caller's connection gets its own session
// settings back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dump/parallel/consistent_snapshot.h"
#include "dump/core/dump_connection.h"
#include "dump/parallel/key_range_reader.h"
#include "dump/writer/my_dump.h"

namespace dumpvakt {

class ParallelTableBackup {
public:
    // Opens one more connection to the same server and database, as the caller's (connected).
    using OpenConnection = std::function<std::unique_ptr<DumpConnection>()>;
    // A snapshot was lost before the table and started again (ConsistentSnapshot::Note).
    using Note = ConsistentSnapshot::Note;
    // On a worker thread: writes the table `index` with `dump` (its table list is the caller's to
    // set). Errors are the table's failure.
    using Work = std::function<void(TMyDump& dump, std::size_t index)>;
    // On the caller's thread: the table `index` ended, written (no error) or not.
    using Done = std::function<void(std::size_t index, std::exception_ptr error)>;
    // On the caller's thread, several times a second while the run goes on: false asks for a stop.
    using Tick = std::function<bool()>;

    struct Settings {
        int jobs = 1;                        // reading connections wanted
        unsigned lockWaitSeconds = 5;        // how long lining up may wait for the lock
        KeyRangeSplitter::Limits ranges;     // which tables are read in parts (readers is set from jobs)
    };

    // The largest number of connections a run takes.
    static constexpr int kMaxJobs = 16;

    // Starts the snapshot(s). Errors of the caller's own connection are raised; every other
    // failure to line up falls back to that connection alone.
    ParallelTableBackup(DumpConnection& connection, OpenConnection open, Settings settings, Note note);
    ~ParallelTableBackup();
    ParallelTableBackup(const ParallelTableBackup&) = delete;
    ParallelTableBackup& operator=(const ParallelTableBackup&) = delete;

    // Connections reading (1 after a fallback).
    int Connections() const { return static_cast<int>(workers_.size()); }
    // Tables read in key ranges so far.
    int TablesReadInRanges() const { return splitter_ ? splitter_->TablesSplit() : 0; }
    // Why the run reads over one connection although more were asked for; empty otherwise.
    const std::string& FallbackReason() const { return fallbackReason_; }

    // Runs `count` tables; `tableNames[i]` names table i in notes. `prototype` gives the objects
    // and options of every worker's dump. Returns false when a stop ended the run.
    bool Run(const TMyDump& prototype, const std::vector<std::string>& tableNames, const Work& work, const Done& done,
             const Tick& tick = {});
    // Thread-safe.
    void RequestStop();
    // Ends every snapshot with COMMIT (errors are raised; the rest are still ended).
    void Finish();

private:
    struct Worker;
    void LineUp(OpenConnection& open, const Note& note);
    void WorkerLoop(Worker& worker, const std::vector<std::string>& tableNames, const Work& work, const Done& done);
    void Post(std::function<void()> event);
    // After a failure on `worker`: true when its connection is gone and it leaves the run.
    bool Retire(Worker& worker, const std::vector<std::string>& tableNames, const Done& done);

    DumpConnection& connection_;
    Settings settings_;
    std::string fallbackReason_;
    std::string ownNetWriteTimeout_;
    std::vector<std::unique_ptr<DumpConnection>> extra_;
    std::vector<std::unique_ptr<Worker>> workers_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> stop_{false};
    std::optional<KeyRangeSplitter> splitter_;
    // Under mutex_.
    std::deque<std::function<void()>> events_;
    std::size_t nextTable_ = 0;
    int busyTables_ = 0;
    int running_ = 0;
    int alive_ = 0;
};

}  // namespace dumpvakt
