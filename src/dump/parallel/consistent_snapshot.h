// One moment for a whole backup run. A run of table backups (the window's ticked tables, the
// automatic run, dumpvakt-cli backup, each database of the all-databases run) reads every
// transactional table from one consistent snapshot, so files of tables that change together (an
// order and its lines) agree with each other.
//
// Guarantees:
// - From construction to Finish() the connection is inside one REPEATABLE READ transaction
//   started WITH CONSISTENT SNAPSHOT, its session time zone set to the dump files' zone.
// - Each table is read between BeforeTable() and AfterTable(): a savepoint before it, ROLLBACK TO
//   SAVEPOINT after it, which releases the table's metadata lock so other sessions' DDL and the
//   program's own statements do not queue behind a long run.
// - BeforeTable() checks that the snapshot still holds (the same connection, still in the
//   transaction); when it was lost (a reconnect, a statement that ended the transaction) it says
//   so through the callback (with the table; SnapshotLostRunLogLine and SnapshotLostConsoleLine
//   give its text) and starts a new one. A run never goes on without one silently.
// - Finish() (and the destructor, on every other path: failure, stop, quit) ends the transaction
//   with COMMIT and gives the session its own time zone back.
// Tables whose engine has no transactions (MyISAM, Aria, MEMORY, ...) are not part of any
// snapshot; NonTransactionalTables() names them so the run log can say so.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dump/core/dump_connection.h"

namespace dumpvakt {

class ConsistentSnapshot {
public:
    // Called with the table before which the snapshot was lost and started again.
    using Note = std::function<void(const std::string& table)>;

    // Starts the snapshot; errors of the server are raised.
    ConsistentSnapshot(DumpConnection& connection, Note note);
    ~ConsistentSnapshot();
    ConsistentSnapshot(const ConsistentSnapshot&) = delete;
    ConsistentSnapshot& operator=(const ConsistentSnapshot&) = delete;

    // Before a table's backup; restarts a lost snapshot (with a note naming `table`).
    void BeforeTable(const std::string& table);
    // Before reading a part of a table that other connections of the run read too: the same as
    // BeforeTable(), except that a lost snapshot is not started again but raised as an error, as
    // the part would come from another moment than the rest of its file.
    void BeforeTablePart(const std::string& table);
    // After a table's backup, written or failed. Never throws: a connection lost here is found by
    // the next BeforeTable().
    void AfterTable();
    // COMMIT and the session's own time zone back. Further calls do nothing.
    void Finish();

    // How many times the snapshot was lost and started again.
    int Restarts() const { return restarts_; }

    // Those of `tables` (tables of the connection's current database) whose engine has no
    // transactions, in the order given.
    static std::vector<std::string> NonTransactionalTables(DumpConnection& connection,
                                                           const std::vector<std::string>& tables);

private:
    void Start();
    // True while the snapshot started last still holds.
    bool Holds();

    DumpConnection& connection_;
    Note note_;
    std::string ownZone_;
    std::string connectionId_;
    unsigned long sessionId_ = 0;
    bool active_ = false;
    bool savepoint_ = false;
    bool inTransactionKnown_ = true;  // the server has @@in_transaction
    int restarts_ = 0;
};

// The run log's line and the console's line for a snapshot lost before `table` and started again.
std::string SnapshotLostRunLogLine(const std::string& table);
std::string SnapshotLostConsoleLine(const std::string& table);

}  // namespace dumpvakt
