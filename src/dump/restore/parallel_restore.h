// ParallelRestore: runs script files one after the other, with the INSERT statements of each file
// that bring their rows with them (IsRowsInsertStatement: a dump's rows) spread over several
// connections of their own ("workers") while the file is in a state where the order of its rows
// cannot matter (RowSpreadRule); everything else runs on the lead connection the caller gives, in
// the file's order.
//
// Guarantees:
// - The result is that of a run of the file on one connection: rows are spread only while the
//   lead is in autocommit mode outside a transaction with FOREIGN_KEY_CHECKS=0, no temporary table
//   or value carried from one statement to another (a user variable, a sequence, the last
//   generated id) has come up in the file, and the rows give the table's AUTO_INCREMENT column
//   their own values. Every statement that is not spread runs only after every row sent before it
//   is committed (a trigger, an index, a view, a setting sees them all). The file's LOCK TABLES
//   and UNLOCK TABLES are not sent: a table lock cannot be shared among connections, and would
//   only make the workers wait.
// - Every worker that takes part in a file first runs the file's settings that came before
//   (IsReplayedSetting: USE and the SETs of character set, collation, SQL mode, time zone,
//   UNIQUE_CHECKS and FOREIGN_KEY_CHECKS), so it reads the rows as the lead does; no other
//   statement runs twice. When the file is over, every connection ends what the file left open
//   and gets its settings back (ScriptSessionGuard), whatever the outcome.
// - Each worker groups its INSERT statements into transactions, joins and sends them on the wire
//   for a file of the writer's own format, and handles a statement the server rejects exactly as
//   the one-connection runner does (TMyScript); OnError is called for it on the worker's thread,
//   one call at a time, with the failing statement as the file holds it.
// - A failure that ends the file on any connection (a lost connection, an error the handler
//   raises, eaAbort) stops the lead and every worker after their current statement; the file's
//   call then raises that failure (eaAbort: returns quietly), after every connection has ended its
//   transaction. BreakExec, from any thread, stops the same way and makes the call return false
//   (and every later call, at once).
// - Memory is bounded: a statement is copied once, from the scanner into the queue, and the
//   queued and running statements hold at most 16 MiB of text together (one larger statement
//   goes alone); the workers' transaction groups (which a replay after a deadlock needs) share
//   one budget of 8 MiB (at least 1 MiB each); each connection holds at most one joined statement
//   (TMyScript::JoinBytes) beside its group.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dump/core/dump_connection.h"
#include "dump/restore/my_script.h"
#include "dump/sql/script_source.h"

namespace dumpvakt {

class ParallelRestore {
public:
    using ConnectionFactory = std::function<std::unique_ptr<DumpConnection>()>;

    // `lead` runs everything that is not an INSERT; `connect` makes (and connects) one worker
    // connection; `jobs` workers are made (at least 1).
    ParallelRestore(DumpConnection& lead, ConnectionFactory connect, int jobs);
    ~ParallelRestore();
    ParallelRestore(const ParallelRestore&) = delete;
    ParallelRestore& operator=(const ParallelRestore&) = delete;

    // Called for a statement the server rejects, on whichever connection; calls never overlap.
    TMyScript::ErrorHandler OnError;

    // Connects every worker that has no live connection (all of them at first; after a file
    // ended by a lost connection, those that lost theirs). Throws the connect's DatabaseError.
    void Connect();
    // Replaces every worker's connection with a new one (after a lost connection, when the others
    // may be gone too without having noticed). Throws the connect's DatabaseError.
    void Reconnect();

    // Runs one script file as TDADump::RestoreFromSource does: a regular file must have its end
    // (IncompleteScriptError before anything runs), a pipe is judged once read through. Workers
    // without a connection are connected first. True when the file was read to its end.
    bool RestoreFromSource(FileScriptSource& file);

    // Asks the running file to stop after the statements being executed. Safe from any thread.
    void BreakExec();

    // Statements handed to the workers so far, over all files (what the run could spread).
    std::uint64_t StatementsSpread() const { return spread_; }

private:
    struct Worker;
    struct Item {
        std::string sql;
        std::size_t sessionCount;  // how many of the file's session statements precede it
    };

    // What a worker that took part in the file does at a barrier, after the queue is empty: it
    // always commits its group and runs the file's settings it has not run yet; EndFile also ends
    // the file on the worker (its session guard) and leaves it.
    enum class BarrierKind { Sync, EndFile };

    // The script's text after its encoding is known; a compressed stream that cannot be decoded
    // to its end raises IncompleteScriptError under the file's `name`.
    bool RunDecoded(ScriptSource& text, const std::string& name);
    bool RunText(ScriptSource& raw);
    bool Run(ScriptSource& text, PositionUnit unit, bool hadByteOrderMark);
    void Push(std::string_view sql);
    // Waits until the queue is empty and every worker has passed the barrier. Never throws.
    void Barrier(BarrierKind kind);
    void WorkerLoop(Worker& worker);
    // Runs what the worker must do at a barrier (its own thread, without the lock).
    void PassBarrier(Worker& worker, BarrierKind kind);
    // Runs the file's session statements the worker has not run yet, up to the first `upTo`.
    void Replay(Worker& worker, std::size_t upTo);
    void Fail(Worker* worker, std::exception_ptr failure);
    void Abort();
    bool StoppingLocked() const { return stopRequested_ || abortRequested_ || failure_; }
    bool Stopping() const;

    DumpConnection& lead_;
    ConnectionFactory connect_;
    std::vector<std::unique_ptr<Worker>> workers_;

    mutable std::mutex mutex_;
    std::condition_variable workReady_;   // items, a barrier or the end for the workers
    std::condition_variable spaceReady_;  // room in the queue, or a barrier done, for the lead
    std::deque<Item> queue_;
    std::size_t queueCapacity_ = 4;
    // Text of the statements queued or being run by the workers, and how much of it may be.
    std::size_t inFlightBytes_ = 0;
    std::atomic<std::uint64_t> spread_{0};
    static constexpr std::size_t kInFlightBudget = 16u << 20;
    static constexpr std::size_t kGroupBudget = 2 * TMyScript::kGroupMemoryBytes;
    static constexpr std::size_t kMinGroupBytes = 1 << 20;
    std::size_t groupBytes_ = TMyScript::kGroupMemoryBytes;  // each worker's group
    std::vector<std::string> sessionStatements_;  // the current file's replayed settings, in order
    bool hadByteOrderMark_ = false;
    bool ownFormat_ = false;       // the file is in the dump writer's own format (TMyScript::SetOwnFormat)
    std::uint64_t fileNumber_ = 0;
    std::uint64_t barrierNumber_ = 0;
    BarrierKind barrierKind_ = BarrierKind::Sync;
    std::size_t barrierDone_ = 0;
    bool stopRequested_ = false;   // BreakExec
    bool abortRequested_ = false;  // eaAbort on a worker
    std::exception_ptr failure_;   // the first failure that ends the file
    bool shutdown_ = false;
    std::mutex errorLock_;         // one OnError call at a time
};

}  // namespace dumpvakt
