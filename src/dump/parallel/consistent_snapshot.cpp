/*
 * Keeps a backup run inside one consistent-snapshot transaction on one connection. Start sets the
 * file time zone, REPEATABLE READ and the snapshot, and records how the session is recognised
 * later. Holds checks that record before each table. BeforeTable restarts a lost snapshot,
 * BeforeTablePart raises instead, and both set a savepoint that AfterTable rolls back to. Finish
 * commits and restores the time zone the session had at construction.
 */
#include "dump/parallel/consistent_snapshot.h"

#include <set>

#include "dump/writer/connection_queries.h"
#include "dump/core/dump_errors.h"
#include "dump/core/dump_format.h"

namespace dumpvakt {

namespace {

constexpr unsigned kUnknownSystemVariable = 1193;

}  // namespace

std::string SnapshotLostRunLogLine(const std::string& table) {
    return "Det felles augneblinket for backupen gjekk tapt før tabellen " + table +
           "; startar eit nytt. Tabellane før og etter er ikkje lesne i same augneblink.";
}

std::string SnapshotLostConsoleLine(const std::string& table) {
    return "the snapshot was lost before table " + table +
           "; a new one was started: the tables before and after it were not read at the same moment";
}

ConsistentSnapshot::ConsistentSnapshot(DumpConnection& connection, Note note)
    : connection_(connection), note_(std::move(note)) {
    connection_.EnsureConnected();
    // Read before Start changes it, so Finish can set it back.
    ownZone_ = FirstValueOf(connection_, "SELECT @@SESSION.time_zone");
    Start();
}

ConsistentSnapshot::~ConsistentSnapshot() {
    try {
        Finish();
    } catch (...) {
        // The connection is gone: the server ended the transaction with it.
    }
}

void ConsistentSnapshot::Start() {
    connection_.Execute(std::string("SET time_zone = '") + kFileTimeZone + "'");
    connection_.Execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    connection_.Execute("START TRANSACTION WITH CONSISTENT SNAPSHOT");
    sessionId_ = connection_.SessionId();
    // With a session id of 0 or an unknown transaction state, Holds has to compare
    // CONNECTION_ID(), so that value is read now.
    if (!sessionId_ || !connection_.InTransaction()) connectionId_ = FirstValueOf(connection_, "SELECT CONNECTION_ID()");
    active_ = true;
    // A new transaction has no savepoint yet.
    savepoint_ = false;
}

bool ConsistentSnapshot::Holds() {
    if (!connection_.IsConnected()) return false;
    // The server's last answer already says both, without a round trip.
    const std::optional<bool> inTransaction = connection_.InTransaction();
    // Both facts come from the server's last answer: the snapshot holds while the session is still
    // in a transaction and its session id is unchanged.
    if (sessionId_ && inTransaction) return *inTransaction && connection_.SessionId() == sessionId_;
    if (inTransactionKnown_) {
        try {
            auto cursor = connection_.OpenQuery("SELECT @@in_transaction, CONNECTION_ID()", false);
            if (!cursor->Next()) return false;
            // Holds only while still in a transaction and on the same connection id.
            return cursor->Value(0) == "1" && cursor->Value(1) == connectionId_;
        } catch (const DatabaseError& e) {
            // Only an unknown-variable error switches to the weaker check, and it does so for
            // good; any other error is raised.
            if (e.errorNumber() != kUnknownSystemVariable) throw;
            inTransactionKnown_ = false;  // MySQL: only the connection can be checked
        }
    }
    // Without @@in_transaction, only the connection id is compared.
    return FirstValueOf(connection_, "SELECT CONNECTION_ID()") == connectionId_;
}

void ConsistentSnapshot::BeforeTable(const std::string& table) {
    connection_.EnsureConnected();
    if (!active_ || !Holds()) {
        // Counted and noted before the new snapshot starts, so the note names the first table read
        // in the new moment.
        ++restarts_;
        if (note_) note_(table);
        Start();
    }
    // The savepoint name is reused; in MySQL, a SAVEPOINT with an existing name replaces the older
    // one.
    connection_.Execute("SAVEPOINT dumpvakt_table");
    savepoint_ = true;
}

void ConsistentSnapshot::BeforeTablePart(const std::string& table) {
    connection_.EnsureConnected();
    if (!active_ || !Holds())
        throw DumpError("the snapshot of a connection reading " + table + " was lost; the table is not written");
    connection_.Execute("SAVEPOINT dumpvakt_table");
    savepoint_ = true;
}

void ConsistentSnapshot::AfterTable() {
    // Runs only after a savepoint was set; errors are swallowed so that cleanup paths can call it.
    if (!savepoint_) return;
    savepoint_ = false;
    try {
        connection_.Execute("ROLLBACK TO SAVEPOINT dumpvakt_table");
    } catch (...) {
        // Found by the next BeforeTable().
    }
}

void ConsistentSnapshot::Finish() {
    if (!active_) return;
    // The flags are cleared first, so further calls do nothing even if COMMIT throws.
    active_ = false;
    savepoint_ = false;
    if (!connection_.IsConnected()) return;
    connection_.Execute("COMMIT");
    // ownZone_ is quoted as an SQL string literal.
    connection_.Execute("SET time_zone = " + SqlStringFor(connection_, ownZone_));
}

std::vector<std::string> ConsistentSnapshot::NonTransactionalTables(DumpConnection& connection,
                                                                    const std::vector<std::string>& tables) {
    std::set<std::string> without;
    {
        // Tables of the current database whose engine's TRANSACTIONS column is not YES; the set
        // lets each given table be looked up.
        auto rows = connection.OpenQuery(
            "SELECT t.TABLE_NAME FROM information_schema.TABLES t JOIN information_schema.ENGINES e "
            "ON e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE() AND e.TRANSACTIONS <> 'YES'",
            false);
        while (rows->Next()) without.emplace(rows->Value(0));
    }
    // Keeps the order of `tables`, not of the query; names the query did not return are dropped.
    std::vector<std::string> named;
    for (const std::string& table : tables)
        if (without.count(table)) named.push_back(table);
    return named;
}

}  // namespace dumpvakt
