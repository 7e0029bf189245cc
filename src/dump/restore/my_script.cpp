#include "dump/restore/my_script.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "dump/core/general_error_report.h"
#include "dump/restore/wire_table_facts.h"
#include "dump/sql/script_encoding.h"
#include "dump/sql/script_ending.h"
#include "dump/sql/statement_class.h"
#include "dump/core/scope_exit.h"

namespace dumpvakt {

namespace {

std::string Trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Sets the connection's Unicode and UTF-8 modes for one statement and gives each its own earlier
// value back when it goes.
class StatementModes {
public:
    StatementModes(DumpConnection& connection, bool on)
        : connection_(connection), unicode_(connection.UnicodeMode()), utf8_(connection.Utf8Mode()) {
        if (unicode_ != on) connection_.SetUnicodeMode(on);
        if (utf8_ != on) connection_.SetUtf8Mode(on);
    }
    ~StatementModes() {
        if (connection_.UnicodeMode() != unicode_) connection_.SetUnicodeMode(unicode_);
        if (connection_.Utf8Mode() != utf8_) connection_.SetUtf8Mode(utf8_);
    }
    StatementModes(const StatementModes&) = delete;
    StatementModes& operator=(const StatementModes&) = delete;

private:
    DumpConnection& connection_;
    bool unicode_;
    bool utf8_;
};

// Errors after which InnoDB may have rolled back the whole transaction, not just the statement.
constexpr unsigned kDeadlock = 1213;
constexpr unsigned kLockWaitTimeout = 1205;

}  // namespace

bool TMyScript::ExecuteStream(ScriptSource& raw, std::uint64_t size) {
    DetectedEncoding detected = DetectScriptEncoding(raw);
    const std::uint64_t textBytes = size > detected.textStart ? size - detected.textStart : 0;
    switch (detected.encoding) {
        case ScriptEncoding::Utf16Le: {
            Utf16LeScriptSource decoded(raw);
            return Run(decoded, PositionUnit::Utf16CodeUnit, true, textBytes / 2);
        }
        case ScriptEncoding::Utf8:
            return Run(raw, PositionUnit::Byte, true, textBytes);
        case ScriptEncoding::EightBit:
            break;
    }
    PrefixedScriptSource text(std::move(detected.readAhead), raw);
    return Run(text, PositionUnit::Byte, false, textBytes);
}

void TMyScript::ExecuteText(std::string_view text) {
    MemoryScriptSource source(text);
    Run(source, PositionUnit::Byte, false, text.size());
}

void TMyScript::BreakExec() {
    std::lock_guard lock(scannerLock_);
    breakRequested_ = true;
    if (scanner_) scanner_->Stop();
}

bool TMyScript::Run(ScriptSource& text, PositionUnit unit, bool hadByteOrderMark, std::uint64_t size) {
    aborted_ = false;
    TMyScriptProcessor scanner(text, Delimiter, unit);
    scanner.SetMaxStatementBytes(MaxStatementBytes());
    {
        std::lock_guard lock(scannerLock_);
        scanner_ = &scanner;
        if (breakRequested_) scanner.Stop();
    }
    ScopeExit detach([this] {
        std::lock_guard lock(scannerLock_);
        scanner_ = nullptr;
    });

    // However the run ends, the runner's open group is committed and autocommit put back.
    ScopeExit groupCloser([this] { CloseGroup(); });

    int lastPercent = -1;
    ScannedStatement statement;
    bool toTheEnd = true;
    bool first = true;
    for (;;) {
        try {
            std::lock_guard lock(scannerLock_);
            if (!scanner.NextStatement(statement)) {
                toTheEnd = !breakRequested_;
                break;
            }
        } catch (...) {
            // A stray character, a read error: the statements before it stay executed, the rows
            // held for joining too.
            if (!aborted_) FlushJoined();
            throw;
        }
        if (first) {
            first = false;
            SetOwnFormat(!hadByteOrderMark && ScriptOriginOf(statement.text, false) == ScriptOrigin::OurWriter);
        }
        if (statement.tooLong) {
            if (!RejectTooLong(statement.text, statement.bytes)) {
                toTheEnd = false;
                break;
            }
        } else if (!statement.skip && !ExecuteGrouped(statement.text, hadByteOrderMark)) {
            toTheEnd = false;
            break;
        }
        if (OnProgress && size > 0) {
            lastPercent = static_cast<int>(scanner.StatementStart() * 100 / size);
            OnProgress(lastPercent);
        }
    }
    // Rows still held for joining were read before the end (or the stop): they run as read.
    if (!aborted_ && !FlushJoined()) toTheEnd = false;
    // The last group's COMMIT is a statement like any other: refused, it is reported.
    if (!aborted_ && !FinishGroup()) toTheEnd = false;
    if (OnProgress && size > 0 && lastPercent != 100 && scanner.Position() == size) OnProgress(100);
    return toTheEnd;
}

// Runs one statement under the script's modes (given back before anything else is sent); what
// went wrong is handed back rather than thrown, so the caller decides after the modes are restored.
std::exception_ptr TMyScript::TryExecute(std::string_view sql, bool hadByteOrderMark) {
    StatementModes modes(connection_, hadByteOrderMark);
    try {
        connection_.Execute(sql);
    } catch (const std::exception&) {
        return std::current_exception();
    }
    return nullptr;
}

bool TMyScript::ExecuteStatement(std::string_view sql, bool hadByteOrderMark) {
    const std::exception_ptr failure = TryExecute(sql, hadByteOrderMark);
    return failure ? HandleFailure(failure, sql) : true;
}

bool TMyScript::HandleFailure(const std::exception_ptr& failure, std::string_view sql) {
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& e) {
        if (IsConnectionLost(e.errorNumber())) throw;
        return HandleStatementError(e, sql);
    } catch (const std::exception& e) {
        return HandleStatementError(e, sql);
    }
}

// Called inside the handler of the statement's error, so "throw;" raises that error.
bool TMyScript::HandleStatementError(const std::exception& e, std::string_view sql) {
    TErrorAction action = eaException;
    if (OnError) OnError(e, Trimmed(sql), action);
    switch (action) {
        case eaAbort:
            aborted_ = true;
            return false;
        case eaFail:
            throw;
        case eaException:
            if (!ReportGeneralError(e.what())) throw;
            return true;
        case eaContinue:
            return true;
    }
    return true;
}

std::uint64_t TMyScript::MaxStatementBytes() {
    if (!maxStatementBytes_) {
        maxStatementBytes_ = 0;
        try {
            auto row = connection_.OpenQuery("SELECT @@max_allowed_packet", false);
            if (row->Next() && !row->IsNull(0)) maxStatementBytes_ = std::stoull(std::string(row->Value(0)));
        } catch (const DatabaseError& e) {
            if (IsConnectionLost(e.errorNumber())) throw;
        } catch (const std::exception&) {
        }
    }
    return *maxStatementBytes_;
}

bool TMyScript::RejectTooLong(std::string_view head, std::uint64_t bytes) {
    constexpr unsigned kPacketTooLarge = 1153;
    if (!FlushJoined()) return false;  // the statements before it are reported first
    try {
        throw DatabaseError("the statement is " + std::to_string(bytes) +
                                " bytes, longer than the server's max_allowed_packet of " +
                                std::to_string(MaxStatementBytes()) + " bytes; it was not sent",
                            kPacketTooLarge);
    } catch (const DatabaseError& e) {
        return HandleStatementError(e, head);
    }
}

bool TMyScript::ExecuteOne(std::string_view sql, bool hadByteOrderMark) {
    return !aborted_ && ExecuteGrouped(sql, hadByteOrderMark);
}

bool TMyScript::EndGroup() {
    const bool goOn = !aborted_ && FlushJoined() && FinishGroup();
    ForgetTable();
    CloseGroup();
    return goOn && !aborted_;
}

void TMyScript::SetOwnFormat(bool on) {
    ownFormat_ = on;
    if (!on) joined_.Clear();
}

bool TMyScript::ExecuteGrouped(std::string_view sql, bool hadByteOrderMark) {
    groupByteOrderMark_ = hadByteOrderMark;
    if (ownFormat_ && !hadByteOrderMark && IsInsertStatement(sql)) {
        RowsInsertParts parts;
        // A statement of one row is left alone: the server treats some faults in a one-row INSERT
        // as errors that it lets pass with a warning in a statement of several rows.
        if (SplitRowsInsert(sql, parts) && parts.count >= 2) return JoinOrRun(sql, parts);
    }
    if (!FlushJoined()) return false;
    return RunGrouped(sql, hadByteOrderMark);
}

std::size_t TMyScript::JoinLimit() {
    constexpr std::uint64_t kPacketReserve = 1024;  // the packet's own header and the command
    const std::uint64_t packet = MaxStatementBytes();
    if (packet <= 2 * kPacketReserve) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(JoinBytes, packet - kPacketReserve));
}

bool TMyScript::JoinOrRun(std::string_view sql, const RowsInsertParts& parts) {
    // A file that runs in a transaction of its own: its statements go as they are. (Nothing is in
    // flight outside the runner's own transaction.)
    if (!grouping_ && !TryOpenGroup()) return ExecuteStatement(sql, false);
    const std::size_t limit = JoinLimit();
    // The common case touches no connection: the rows join those held, or, when those are full,
    // those go to the server and the rows start the next joined statement while it works.
    auto joins = [&] { return tableFront_ == parts.front && facts_.join && joined_.Fits(parts, limit); };
    if (!joins() && !joined_.Empty() && tableFront_ == parts.front && facts_.join && !SendJoined(false)) return false;
    if (joins()) {
        joined_.Add(parts);
        return true;
    }
    // Anything else is sent after the outcome of everything before it.
    if (!FlushJoined()) return false;
    // Held rows are always of the table whose facts are known in the open transaction; a flush
    // that committed the group forgot them.
    if (tableFront_ != parts.front) {
        // Not yet known in this transaction: the statement goes alone, and once it holds the table
        // the table's facts are read.
        ForgetTable();
        bool kept = false;
        if (!RunGrouped(sql, false, &kept)) return false;
        if (kept) {
            RowsInsertTarget target;
            if (ReadRowsInsertTarget(sql, target)) {
                try {
                    facts_ = ReadWireTableFacts(connection_, target);
                    tableFront_.assign(parts.front);
                } catch (const DatabaseError& e) {
                    if (IsConnectionLost(e.errorNumber())) throw;
                }
            }
        }
        return true;
    }
    // The table is known but its rows are not joined, or the statement alone is longer than a
    // joined one may be.
    return RunGrouped(sql, false);
}

bool TMyScript::FlushJoined() { return SendJoined(true); }

bool TMyScript::SendJoined(bool wait) {
    // The statement in flight first: on success its rows are kept for a replay once the next one
    // is on its way, so the server is not left waiting while the runner copies them.
    bool settled = false;
    if (inFlightOpen_) {
        const std::exception_ptr failure = AwaitInFlight();
        if (failure) return InFlightFailed(failure);
        std::swap(inFlight_, settled_);
        settled = true;
    }
    if (!joined_.Empty()) StartJoined();
    if (settled) {
        for (std::size_t i = 0; i < settled_.Count(); ++i) journal_.Add(settled_.Original(i));
        settled_.Clear();
    }
    // A statement after which the group is to be committed is waited for, so that no rows are held
    // across the COMMIT (the table's facts hold only inside one transaction).
    const std::size_t sending = inFlightOpen_ ? inFlight_.Text().size() : 0;
    const bool due = journal_.Full(InsertGroupBytes - std::min(InsertGroupBytes, sending));
    if (!inFlightOpen_) return !due || CommitGroup();
    if (!wait && !due) return true;
    const std::exception_ptr failure = AwaitInFlight();
    if (failure) return InFlightFailed(failure);
    for (std::size_t i = 0; i < inFlight_.Count(); ++i) journal_.Add(inFlight_.Original(i));
    inFlight_.Clear();
    return !journal_.Full(InsertGroupBytes) || CommitGroup();
}

void TMyScript::StartJoined() {
    if (facts_.binary && !binaryOn_) {
        try {
            connection_.Execute(kBinaryWireStatement);
            binaryOn_ = true;
        } catch (const DatabaseError& e) {
            if (IsConnectionLost(e.errorNumber())) throw;
        }
    }
    std::swap(joined_, inFlight_);
    joined_.Clear();
    inFlightOpen_ = true;
    try {
        StatementModes modes(connection_, false);
        connection_.StartExecute(inFlight_.Text());
    } catch (const std::exception&) {
        inFlightFailure_ = std::current_exception();
    }
}

std::exception_ptr TMyScript::AwaitInFlight() {
    inFlightOpen_ = false;
    std::exception_ptr failure = std::exchange(inFlightFailure_, nullptr);
    if (!failure) {
        try {
            connection_.FinishExecute();
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
    }
    return failure;
}

bool TMyScript::InFlightFailed(const std::exception_ptr& failure) {
    ScopeExit clear([this] { inFlight_.Clear(); });
    bool lost = false;
    bool whole = false;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& e) {
        lost = IsConnectionLost(e.errorNumber());
        whole = !lost && RolledBackWhole(e);
    } catch (const std::exception&) {
    }
    if (lost) std::rethrow_exception(failure);
    if (whole) {
        // The group went with it: run the group again, these statements last, each as written;
        // the rows held after them follow as written too.
        ForgetTable();
        for (std::size_t i = 0; i < inFlight_.Count(); ++i) journal_.Add(inFlight_.Original(i));
        return ReplayGroup(false) && RunHeldAsWritten();
    }
    // The server took the joined statement back whole: its statements go one by one, as written
    // and under the file's own settings, so the one it rejects is reported as it would have been.
    LeaveBinary();
    for (std::size_t i = 0; i < inFlight_.Count(); ++i)
        if (!RunGrouped(inFlight_.Original(i), false)) return false;
    return RunHeldAsWritten();
}

// Rows held to be joined after a statement that failed: the transaction they were joined for may
// be gone, so they go as written, one by one.
bool TMyScript::RunHeldAsWritten() {
    if (joined_.Empty()) return true;
    JoinedInserts held = std::move(joined_);
    joined_.Clear();
    ForgetTable();
    for (std::size_t i = 0; i < held.Count(); ++i)
        if (!RunGrouped(held.Original(i), false)) return false;
    return true;
}

void TMyScript::ForgetTable() {
    LeaveBinary();
    tableFront_.clear();
    facts_ = WireTableFacts{};
}

void TMyScript::LeaveBinary() {
    if (!binaryOn_) return;
    binaryOn_ = false;
    // A session left reading bytes would store the next table's text unconverted: when the
    // setting cannot be put back, the script ends here (the session guard puts it back).
    connection_.Execute(facts_.restore);
}

bool TMyScript::RunGrouped(std::string_view sql, bool hadByteOrderMark, bool* kept) {
    if (kept) *kept = false;
    LeaveBinary();
    if (!IsInsertStatement(sql)) {
        if (grouping_ && !FinishGroup()) return false;
        return ExecuteStatement(sql, hadByteOrderMark);
    }
    if (!grouping_ && !TryOpenGroup()) return ExecuteStatement(sql, hadByteOrderMark);
    if (sql.size() >= InsertGroupBytes) {
        // A statement as large as a whole group is not copied into it: it is a group of its own,
        // run again from the caller's text when the server rolls it back whole.
        if (!journal_.Empty() && !CommitGroup()) return false;
        std::exception_ptr failure = TryExecute(sql, hadByteOrderMark);
        for (int attempt = 0; failure && attempt < 2; ++attempt) {
            bool whole = false;
            try {
                std::rethrow_exception(failure);
            } catch (const DatabaseError& e) {
                whole = !IsConnectionLost(e.errorNumber()) && RolledBackWhole(e);
            } catch (const std::exception&) {
            }
            if (!whole) break;
            failure = TryExecute(sql, hadByteOrderMark);
        }
        if (failure && !HandleFailure(failure, sql)) return false;
        return CommitGroup();
    }
    const std::exception_ptr failure = TryExecute(sql, hadByteOrderMark);
    if (!failure) {
        journal_.Add(sql);
        if (!journal_.Full(InsertGroupBytes)) {
            if (kept) *kept = true;
            return true;
        }
        return CommitGroup();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& e) {
        if (!IsConnectionLost(e.errorNumber()) && RolledBackWhole(e)) {
            // The group went with the statement: run it again, this statement last.
            journal_.Add(sql);
            return ReplayGroup(hadByteOrderMark);
        }
    } catch (const std::exception&) {
    }
    // Only this statement was rolled back; the group goes on without it.
    return HandleFailure(failure, sql);
}

bool TMyScript::TryOpenGroup() {
    ForgetTable();
    if (connection_.InTransaction().value_or(false)) return false;
    try {
        auto row = connection_.OpenQuery("SELECT @@SESSION.autocommit", false);
        if (!row->Next() || row->IsNull(0) || row->Value(0) != "1") return false;
        row.reset();
        connection_.Execute("SET autocommit=0");
    } catch (const DatabaseError& e) {
        if (IsConnectionLost(e.errorNumber())) throw;
        return false;
    }
    grouping_ = true;
    // The group's statements beyond what memory keeps go to a temporary file, which must have room
    // for the group and for its replay beside it.
    journal_.Clear();
    journal_.SetLimits(std::min(GroupMemoryBytes, InsertGroupBytes), 2 * static_cast<std::uint64_t>(InsertGroupBytes));
    return true;
}

// Commits what the group holds so far; the group stays open. False when the run is to end
// quietly (eaAbort on a refused COMMIT).
bool TMyScript::CommitGroup() {
    // The table's facts hold while this transaction holds the table, no longer.
    ForgetTable();
    try {
        connection_.Execute("COMMIT");
    } catch (const DatabaseError& e) {
        if (IsConnectionLost(e.errorNumber())) throw;
        // A transaction rolled back as it ends (a deadlock, a cluster's certification) lost every
        // statement of the group: they run again, once.
        if (!journal_.Empty() && !commitReplayed_ && RolledBackWhole(e)) {
            commitReplayed_ = true;
            ScopeExit reset([this] { commitReplayed_ = false; });
            return ReplayGroup(groupByteOrderMark_) && CommitGroup();
        }
        journal_.Clear();
        return HandleStatementError(e, "COMMIT");
    }
    journal_.Clear();
    return true;
}

bool TMyScript::FinishGroup() {
    if (!grouping_) return true;
    const bool goOn = CommitGroup();
    CloseGroup();
    return goOn;
}

// Ends the group: COMMIT and autocommit back on. Never throws (it also runs while an error leaves
// the run); a refused statement here is passed over, as the session guard that follows ends any
// transaction left open.
void TMyScript::CloseGroup() {
    joined_.Clear();
    if (inFlightOpen_) {
        // Only when the run is already ending with an error: the statement's outcome is not
        // reported (its rows may or may not be in), the connection is freed for what follows.
        inFlightOpen_ = false;
        inFlight_.Clear();
        settled_.Clear();
        try {
            if (!std::exchange(inFlightFailure_, nullptr)) connection_.FinishExecute();
        } catch (const std::exception&) {
        }
    }
    try {
        ForgetTable();
    } catch (const std::exception&) {
        // Only when the connection is gone or refuses the setting; the session guard that
        // follows every script puts the character sets back.
    }
    if (!grouping_) return;
    grouping_ = false;
    journal_.Clear();
    for (const char* sql : {"COMMIT", "SET autocommit=1"}) {
        try {
            connection_.Execute(sql);
        } catch (const DatabaseError& e) {
            if (IsConnectionLost(e.errorNumber())) return;
        } catch (const std::exception&) {
        }
    }
}

// A deadlock always rolls back the whole transaction; a lock-wait timeout only when the server
// runs with innodb_rollback_on_timeout (otherwise only the statement).
bool TMyScript::RolledBackWhole(const DatabaseError& e) {
    if (e.errorNumber() == kDeadlock) return true;
    if (e.errorNumber() != kLockWaitTimeout) return false;
    if (!rollbackOnTimeout_) {
        rollbackOnTimeout_ = false;
        try {
            auto row = connection_.OpenQuery("SELECT @@GLOBAL.innodb_rollback_on_timeout", false);
            rollbackOnTimeout_ = row->Next() && !row->IsNull(0) && row->Value(0) == "1";
        } catch (const DatabaseError& failure) {
            if (IsConnectionLost(failure.errorNumber())) throw;
        }
    }
    return *rollbackOnTimeout_;
}

// Runs the rolled-back group once more in a new transaction. A statement that fails in the replay
// for its own reason is reported and left out; when the replay is rolled back as a whole again,
// the group's statements run each on its own.
bool TMyScript::ReplayGroup(bool hadByteOrderMark) {
    ForgetTable();
    const GroupJournal previous = journal_.Take();
    GroupJournal::Reader statements(previous);
    std::string_view sql;
    while (statements.Next(sql)) {
        const std::exception_ptr failure = TryExecute(sql, hadByteOrderMark);
        if (!failure) {
            journal_.Add(sql);
            continue;
        }
        bool wholeAgain = false;
        try {
            std::rethrow_exception(failure);
        } catch (const DatabaseError& e) {
            wholeAgain = !IsConnectionLost(e.errorNumber()) && RolledBackWhole(e);
        } catch (const std::exception&) {
        }
        if (!wholeAgain) {
            if (!HandleFailure(failure, sql)) return false;
            continue;
        }
        // Rolled back twice: what the group held, and the rest of it, one statement at a time.
        journal_.Add(sql);
        while (statements.Next(sql)) journal_.Add(sql);
        return RunGroupSingly(hadByteOrderMark);
    }
    return !journal_.Full(InsertGroupBytes) || CommitGroup();
}

// The group's statements each committed on its own, errors reported as for any statement.
bool TMyScript::RunGroupSingly(bool hadByteOrderMark) {
    ForgetTable();
    const GroupJournal group = journal_.Take();
    GroupJournal::Reader statements(group);
    std::string_view sql;
    while (statements.Next(sql)) {
        if (!ExecuteStatement(sql, hadByteOrderMark)) return false;
        connection_.Execute("COMMIT");
    }
    return true;
}

}  // namespace dumpvakt
