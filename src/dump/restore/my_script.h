// TMyScript: runs one SQL script against a connection, statement by statement. The dump
// component creates one per run (RestoreFromFile and friends), so every script starts with the
// delimiter ";" whatever the previous one left.
//
// Guarantees:
// - Statements reach the server exactly as the scanner cuts them from the script: no macro
//   expansion, no parameter markers. A script without a byte-order mark is sent byte for byte
//   (its own SET NAMES decides how the server reads it); one with a UTF-8 or UTF-16 mark is sent
//   as UTF-8, with the connection's Unicode and UTF-8 modes on for each statement and given back
//   afterwards, whatever the statement's outcome.
// - A statement the server rejects goes to OnError, which chooses what follows (TErrorAction);
//   with no handler the error goes to the program's general error report and the run goes on
//   (raised out of the run when no report is installed).
// - A character the scanner cannot place ends the run with ScannerError; statements before it
//   stay executed.
// - A lost connection (IsConnectionLost) ends the run at once with its DatabaseError, without
//   OnError: every statement after it would fail the same way, so it is one report, not one per
//   remaining statement.
// - Consecutive INSERT statements run in transactions of the runner's own (SET autocommit=0, a
//   COMMIT every InsertGroupBytes of statement text and before the next statement of another
//   kind), when the session is in autocommit mode and outside a transaction: committing every
//   statement is what makes a one-connection restore slow. A COMMIT keeps the file's LOCK TABLES
//   (a BEGIN would release them). A statement the server rejects inside a group loses only its own
//   rows (the server rolls back that statement alone) and is reported as above. A deadlock, or a
//   lock-wait timeout that rolls back the whole transaction, replays the group once; when the
//   replay is rolled back too, its statements run once more each committed on its own, as without
//   groups. A COMMIT the server refuses is reported as a failed statement "COMMIT"; one that
//   rolls back the whole transaction (a deadlock, a cluster's certification) replays the group
//   once first. When the run ends in any way the open group is committed (statements before an
//   end stay executed) and autocommit put back.
// - A file in the dump writer's own format (its header first, no byte-order mark; SetOwnFormat for
//   statements handed over one at a time) is sent faster without a byte of it changing, inside
//   those groups (WireTableFacts). Consecutive rows INSERT statements of two rows or more into one
//   table whose engine has transactions and that has no triggers, written with the same front
//   (table, column list), go as one statement of up to JoinBytes (never more than
//   max_allowed_packet allows); while the table's character columns are all utf8mb4, utf8mb3,
//   ascii or binary and the session reads utf8mb4, they go under the binary client character set,
//   which means the same bytes to such a table; the file's own setting is put back before any other
//   statement, at every COMMIT and before a statement for another table. Those facts are read
//   afresh in each transaction once a statement into the table has succeeded in it, so a table
//   altered by another session between transactions is seen. The first statement of a table in
//   each transaction goes alone and as written. A joined statement the server rejects leaves
//   nothing behind (the engine takes it back whole): its statements are sent again one by one as
//   written, under the file's setting, so the report (the statement, the server's message) and
//   the rows lost are those of a run without joining; one rolled back with its whole group
//   replays the group as above, statement by statement. A joined statement is sent without
//   waiting for its answer (StartExecute), so the next rows are read and joined while the server
//   works; its answer is read before anything else is sent, and rows joined behind a statement
//   that failed go as written.
// - The script is streamed: memory is bounded by the largest statement plus GroupMemoryBytes of
//   the open group (the rest of it is kept in a temporary file for a replay; where no such file
//   can be written, the group is committed at GroupMemoryBytes instead) and, for a file of the
//   writer's format, one joined statement and one of its statements rebuilt. A
//   statement longer than the server's max_allowed_packet (read when the run starts) can never succeed: it is
//   not held whole but read through to its end and reported as a failed statement (its first
//   line and its size), as the server would reject it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dump/core/dump_connection.h"
#include "dump/restore/group_journal.h"
#include "dump/restore/joined_inserts.h"
#include "dump/restore/wire_table_facts.h"
#include "dump/writer/my_dump.h"
#include "dump/sql/script_source.h"
#include "dump/sql/statement_scanner.h"

namespace dumpvakt {

class TMyScript {
public:
    static constexpr std::size_t kInsertGroupBytes = std::size_t{256} << 20;
    static constexpr std::size_t kGroupMemoryBytes = 4 << 20;
    static constexpr std::size_t kJoinBytes = 1 << 20;

    // E, the failing statement with blanks removed at both ends, and the action to take.
    using ErrorHandler = std::function<void(const std::exception& E, const std::string& SQL, TErrorAction& Action)>;
    using ProgressHandler = std::function<void(int percent)>;

    explicit TMyScript(DumpConnection& connection) : connection_(connection) {}
    TMyScript(const TMyScript&) = delete;
    TMyScript& operator=(const TMyScript&) = delete;

    std::string Delimiter = ";";
    // Statement text after which the runner commits its group of INSERT statements, and how much
    // of it a replay after a deadlock keeps in memory (the rest in a temporary file).
    std::size_t InsertGroupBytes = kInsertGroupBytes;
    std::size_t GroupMemoryBytes = kGroupMemoryBytes;
    // The largest statement the runner makes by joining rows INSERT statements of its own format.
    std::size_t JoinBytes = kJoinBytes;
    ErrorHandler OnError;
    ProgressHandler OnProgress;

    // Runs the script read from `raw` from its first byte, `size` bytes long (0 when unknown:
    // no progress is reported then). The encoding comes from the byte-order mark. True when the
    // script was read to its end (not ended early by eaAbort or a stop request).
    bool ExecuteStream(ScriptSource& raw, std::uint64_t size);
    // Runs a script held as text: no encoding detection, sent as it is; progress in bytes.
    void ExecuteText(std::string_view text);

    // Asks a running script to end after the statement being executed. Safe from another thread.
    void BreakExec();

    // For a caller that cuts the script itself and hands statements over one at a time (a
    // connection of a restore shared among several): runs one statement exactly as a run would,
    // INSERT grouping and error handling included. False when the run is to end quietly
    // (eaAbort; also every call after one). EndGroup sends the rows held for joining, commits the
    // open group and puts autocommit back (the object's end does the last two, dropping held
    // rows); false when the run is to end quietly.
    bool ExecuteOne(std::string_view sql, bool hadByteOrderMark);
    bool EndGroup();
    // Whether the statements handed to ExecuteOne come from a file of the dump writer's own
    // format (the runs of ExecuteStream and ExecuteText find it out themselves).
    void SetOwnFormat(bool on);
    // The server's max_allowed_packet, read once (0 when it cannot be read): no longer statement
    // can succeed, so the scanner is not to hold one.
    std::uint64_t MaxStatementBytes();
    // A statement the scanner found longer than MaxStatementBytes(): reported as a statement the
    // server rejects (its first bytes `head`, its length `bytes`), never sent. False when the run
    // is to end quietly (eaAbort).
    bool RejectTooLong(std::string_view head, std::uint64_t bytes);
    ~TMyScript() { CloseGroup(); }

private:
    bool Run(ScriptSource& text, PositionUnit unit, bool hadByteOrderMark, std::uint64_t size);
    // False when the run is to end quietly (eaAbort).
    std::exception_ptr TryExecute(std::string_view sql, bool hadByteOrderMark);
    bool ExecuteStatement(std::string_view sql, bool hadByteOrderMark);
    bool HandleFailure(const std::exception_ptr& failure, std::string_view sql);
    bool HandleStatementError(const std::exception& e, std::string_view sql);

    // Grouping of INSERT statements into the runner's own transactions. RunGrouped runs one as
    // written; `kept` says it succeeded and is part of the open transaction.
    bool ExecuteGrouped(std::string_view sql, bool hadByteOrderMark);
    bool RunGrouped(std::string_view sql, bool hadByteOrderMark, bool* kept = nullptr);
    bool TryOpenGroup();
    bool CommitGroup();
    // Commits the group, reporting a refused COMMIT, and ends it (autocommit back on).
    bool FinishGroup();
    void CloseGroup();
    bool RolledBackWhole(const DatabaseError& e);
    bool ReplayGroup(bool hadByteOrderMark);
    bool RunGroupSingly(bool hadByteOrderMark);

    // Joining and the binary character set, for files of the writer's own format.
    bool JoinOrRun(std::string_view sql, const RowsInsertParts& parts);
    // Sends the held rows and waits for their outcome (and for what was in flight before them).
    bool FlushJoined();
    // Waits for the joined statement in flight, then sends the held rows without waiting for
    // them, unless `wait` or the group is due to be committed.
    bool SendJoined(bool wait);
    void StartJoined();
    std::exception_ptr AwaitInFlight();
    bool InFlightFailed(const std::exception_ptr& failure);
    bool RunHeldAsWritten();
    std::size_t JoinLimit();
    void ForgetTable();
    void LeaveBinary();

    DumpConnection& connection_;
    bool grouping_ = false;                   // the runner has set autocommit=0
    GroupJournal journal_;                    // the open group's statements, for a replay
    bool groupByteOrderMark_ = false;         // the group's statements came with a byte-order mark
    bool commitReplayed_ = false;             // the group is being run again after its COMMIT failed
    std::optional<bool> rollbackOnTimeout_;   // the server's innodb_rollback_on_timeout, once read
    std::optional<std::uint64_t> maxStatementBytes_;
    std::mutex scannerLock_;                  // held while a statement is assembled
    TMyScriptProcessor* scanner_ = nullptr;   // the running scan, for BreakExec
    bool breakRequested_ = false;
    bool aborted_ = false;                    // a handler chose eaAbort

    bool ownFormat_ = false;
    JoinedInserts joined_;                    // rows INSERT statements held to go as one
    JoinedInserts inFlight_;                  // the joined statement the server is working on
    JoinedInserts settled_;                   // the one before it, kept once the next is sent
    bool inFlightOpen_ = false;
    std::exception_ptr inFlightFailure_;      // its sending failed
    std::string tableFront_;                  // front of the table the facts are for (empty: none)
    WireTableFacts facts_;                    // read in the open transaction
    bool binaryOn_ = false;                   // the session reads statements as bytes
};

}  // namespace dumpvakt
