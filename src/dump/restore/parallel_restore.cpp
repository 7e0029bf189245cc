#include "dump/restore/parallel_restore.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "dump/sql/my_parser.h"
#include "dump/sql/packed_script.h"
#include "dump/restore/row_spread_rule.h"
#include "dump/sql/script_encoding.h"
#include "dump/sql/script_ending.h"
#include "dump/restore/script_session_guard.h"
#include "dump/sql/statement_class.h"
#include "dump/sql/statement_scanner.h"

namespace dumpvakt {

struct ParallelRestore::Worker {
    std::unique_ptr<DumpConnection> connection;
    bool lost = false;             // the connection is gone: a new one before the next file
    std::thread thread;
    // Used on the worker's own thread only.
    std::uint64_t file = 0;        // the file it takes part in (0: none)
    std::optional<ScriptSessionGuard> guard;
    std::unique_ptr<TMyScript> script;
    std::size_t applied = 0;       // session statements of the file it has run
    std::uint64_t barrierSeen = 0;
};

ParallelRestore::ParallelRestore(DumpConnection& lead, ConnectionFactory connect, int jobs)
    : lead_(lead), connect_(std::move(connect)) {
    const std::size_t count = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
    queueCapacity_ = count;
    // The workers' groups share one budget, so memory does not grow with the number of them.
    groupBytes_ = std::max<std::size_t>(kMinGroupBytes, kGroupBudget / count);
    for (std::size_t i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
    for (auto& worker : workers_) worker->thread = std::thread([this, w = worker.get()] { WorkerLoop(*w); });
}

ParallelRestore::~ParallelRestore() {
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
    }
    workReady_.notify_all();
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
}

void ParallelRestore::Connect() {
    for (auto& worker : workers_) {
        {
            std::lock_guard lock(mutex_);
            if (worker->connection && !worker->lost) continue;
        }
        std::unique_ptr<DumpConnection> connection = connect_();
        std::lock_guard lock(mutex_);
        worker->connection = std::move(connection);
        worker->lost = false;
    }
}

void ParallelRestore::Reconnect() {
    {
        std::lock_guard lock(mutex_);
        for (auto& worker : workers_) worker->lost = true;
    }
    Connect();
}

void ParallelRestore::BreakExec() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    workReady_.notify_all();
    spaceReady_.notify_all();
}

bool ParallelRestore::Stopping() const {
    std::lock_guard lock(mutex_);
    return StoppingLocked();
}

bool ParallelRestore::RestoreFromSource(FileScriptSource& file) {
    if (file.IsRegular()) {
        // Decoded through once first: a damaged or cut stream is refused before any statement.
        if (const CheckedPackedText packed = OpenCheckedPackedFile(file); packed.text) {
            Connect();
            return RunDecoded(*packed.text, file.Name());
        }
        const std::string missing = MissingScriptEnd(file);
        if (!missing.empty()) throw IncompleteScriptError(file.Name(), missing);
        Connect();
        return RunText(file);
    }
    // A pipe: its first bytes say whether it is compressed, and are run with the rest.
    PrefixedScriptSource raw(ReadUpTo(file, kZstdMagic.size()), file);
    std::unique_ptr<ScriptSource> unpacked;
    if (StartsZstd(raw.Prefix())) unpacked = OpenZstdScript(raw);
    EndWatchingSource watched(unpacked ? *unpacked : static_cast<ScriptSource&>(raw));
    Connect();
    const bool toTheEnd = RunDecoded(watched, file.Name());
    if (toTheEnd) {
        const std::string missing = watched.MissingEnd();
        if (!missing.empty()) throw IncompleteScriptError(file.Name(), missing);
    }
    return toTheEnd;
}

bool ParallelRestore::RunDecoded(ScriptSource& text, const std::string& name) {
    try {
        return RunText(text);
    } catch (const PackedScriptError& e) {
        // A compressed stream that cannot be decoded to its end is a file without its end.
        throw IncompleteScriptError(name, e.what());
    }
}

bool ParallelRestore::RunText(ScriptSource& raw) {
    DetectedEncoding detected = DetectScriptEncoding(raw);
    switch (detected.encoding) {
        case ScriptEncoding::Utf16Le: {
            Utf16LeScriptSource decoded(raw);
            return Run(decoded, PositionUnit::Utf16CodeUnit, true);
        }
        case ScriptEncoding::Utf8:
            return Run(raw, PositionUnit::Byte, true);
        case ScriptEncoding::EightBit: {
            PrefixedScriptSource text(std::move(detected.readAhead), raw);
            return Run(text, PositionUnit::Byte, false);
        }
    }
    return false;
}

bool ParallelRestore::Run(ScriptSource& text, PositionUnit unit, bool hadByteOrderMark) {
    {
        std::lock_guard lock(mutex_);
        ++fileNumber_;
        sessionStatements_.clear();
        hadByteOrderMark_ = hadByteOrderMark;
        abortRequested_ = false;
        failure_ = nullptr;
    }
    std::exception_ptr own;
    bool toTheEnd = true;
    {
        ScriptSessionGuard guard(lead_);
        TMyScript script(lead_);
        script.OnError = [this](const std::exception& e, const std::string& sql, TErrorAction& action) {
            std::lock_guard lock(errorLock_);
            if (OnError) OnError(e, sql, action);
        };
        TMyScriptProcessor scanner(text, ";", unit);
        scanner.SetMaxStatementBytes(script.MaxStatementBytes());
        ScannedStatement statement;
        RowSpreadRule rule(lead_, script);
        bool rowsPending = false;  // rows sent since the last barrier
        bool first = true;
        try {
            for (;;) {
                if (Stopping()) {
                    toTheEnd = false;
                    break;
                }
                bool more = false;
                try {
                    more = scanner.NextStatement(statement);
                } catch (...) {
                    script.EndGroup();  // the rows held for joining were read before the fault
                    throw;
                }
                if (!more) break;
                if (first) {
                    // Before any row goes to a worker: each takes the file's format with its first row.
                    first = false;
                    const bool own = !hadByteOrderMark && ScriptOriginOf(statement.text, false) == ScriptOrigin::OurWriter;
                    script.SetOwnFormat(own);
                    std::lock_guard lock(mutex_);
                    ownFormat_ = own;
                }
                if (statement.skip || IsTableLockStatement(statement.text)) continue;
                if (statement.tooLong) {
                    if (!script.RejectTooLong(statement.text, statement.bytes)) {
                        Abort();
                        toTheEnd = false;
                        break;
                    }
                    continue;
                }
                if (rule.MaySpread(statement.text)) {
                    // An INSERT this connection ran itself may still hold its locks in the
                    // runner's open group; the rows' connections would wait for them while this
                    // one waits for the rows.
                    if (!script.EndGroup()) {
                        Abort();
                        toTheEnd = false;
                        break;
                    }
                    Push(statement.text);
                    rowsPending = true;
                    continue;
                }
                if (rowsPending) {
                    // Everything that is not spread runs once the rows before it are in (a
                    // trigger must not fire on them, a view or an index sees them all, a setting
                    // changes only what follows).
                    Barrier(BarrierKind::Sync);
                    rowsPending = false;
                    if (Stopping()) {
                        toTheEnd = false;
                        break;
                    }
                }
                if (!script.ExecuteOne(statement.text, hadByteOrderMark)) {
                    Abort();
                    toTheEnd = false;
                    break;
                }
                rule.Ran(statement.text);
                if (IsReplayedSetting(statement.text)) {
                    std::lock_guard lock(mutex_);
                    sessionStatements_.emplace_back(statement.text);
                }
            }
            // Rows this connection holds for joining were read before the end (or the stop).
            if (!script.EndGroup()) {
                Abort();
                toTheEnd = false;
            }
        } catch (...) {
            own = std::current_exception();
            toTheEnd = false;
        }
        Barrier(BarrierKind::EndFile);
    }
    std::lock_guard lock(mutex_);
    if (own) std::rethrow_exception(own);
    if (failure_) std::rethrow_exception(failure_);
    return toTheEnd && !abortRequested_ && !stopRequested_;
}

void ParallelRestore::Push(std::string_view sql) {
    std::unique_lock lock(mutex_);
    // Statements wait in a bounded space: a few at a time, and no more text than the budget,
    // except that one statement larger than the budget goes alone (once nothing else is queued
    // or running): memory holds it once, whatever the number of workers.
    spaceReady_.wait(lock, [&] {
        if (StoppingLocked()) return true;
        if (queue_.size() >= queueCapacity_) return false;
        return inFlightBytes_ == 0 || inFlightBytes_ + sql.size() <= kInFlightBudget;
    });
    if (StoppingLocked()) return;
    inFlightBytes_ += sql.size();
    ++spread_;
    queue_.push_back(Item{std::string(sql), sessionStatements_.size()});
    lock.unlock();
    workReady_.notify_one();
}

void ParallelRestore::Barrier(BarrierKind kind) {
    std::unique_lock lock(mutex_);
    ++barrierNumber_;
    barrierKind_ = kind;
    barrierDone_ = 0;
    workReady_.notify_all();
    spaceReady_.wait(lock, [&] { return barrierDone_ == workers_.size(); });
}

void ParallelRestore::Abort() {
    {
        std::lock_guard lock(mutex_);
        abortRequested_ = true;
    }
    workReady_.notify_all();
    spaceReady_.notify_all();
}

void ParallelRestore::Fail(Worker* worker, std::exception_ptr failure) {
    bool lost = false;
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError& e) {
        lost = IsConnectionLost(e.errorNumber());
    } catch (...) {
    }
    {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = failure;
        if (worker && lost) worker->lost = true;
    }
    workReady_.notify_all();
    spaceReady_.notify_all();
}

void ParallelRestore::WorkerLoop(Worker& worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [&] { return shutdown_ || !queue_.empty() || worker.barrierSeen != barrierNumber_; });
        if (!queue_.empty()) {
            Item item = std::move(queue_.front());
            queue_.pop_front();
            spaceReady_.notify_one();
            if (StoppingLocked() || worker.lost) {  // the file is being stopped: rows are dropped
                inFlightBytes_ -= item.sql.size();
                spaceReady_.notify_all();
                continue;
            }
            const bool join = worker.file != fileNumber_;
            const bool byteOrderMark = hadByteOrderMark_;
            const bool ownFormat = ownFormat_;
            lock.unlock();
            try {
                if (join) {
                    worker.guard.emplace(*worker.connection);
                    worker.script = std::make_unique<TMyScript>(*worker.connection);
                    worker.script->InsertGroupBytes = groupBytes_;
                    worker.script->SetOwnFormat(ownFormat);
                    worker.script->OnError = [this](const std::exception& e, const std::string& sql, TErrorAction& action) {
                        std::lock_guard errorLock(errorLock_);
                        if (OnError) OnError(e, sql, action);
                    };
                    worker.file = fileNumber_;
                    worker.applied = 0;
                }
                // The settings the lead had when the statement was read.
                Replay(worker, item.sessionCount);
                if (!worker.script->ExecuteOne(item.sql, byteOrderMark)) Abort();
            } catch (...) {
                Fail(&worker, std::current_exception());
            }
            const std::size_t bytes = item.sql.size();
            item = Item{};  // its memory goes before the next statement may come in
            lock.lock();
            inFlightBytes_ -= bytes;
            spaceReady_.notify_all();
            continue;
        }
        if (worker.barrierSeen != barrierNumber_) {
            worker.barrierSeen = barrierNumber_;
            const BarrierKind kind = barrierKind_;
            const bool lost = worker.lost;
            lock.unlock();
            if (worker.file != 0 && !lost) PassBarrier(worker, kind);
            if (kind == BarrierKind::EndFile) {
                worker.script.reset();
                worker.guard.reset();
                worker.file = 0;
            }
            lock.lock();
            ++barrierDone_;
            spaceReady_.notify_all();
            continue;
        }
        if (shutdown_) break;
    }
}

void ParallelRestore::PassBarrier(Worker& worker, BarrierKind kind) {
    try {
        if (!worker.script->EndGroup()) Abort();
        if (!Stopping()) Replay(worker, SIZE_MAX);
    } catch (...) {
        Fail(&worker, std::current_exception());
    }
    if (kind == BarrierKind::EndFile) {
        // Ends what the file left open on this connection and gives its settings back.
        worker.script.reset();
        if (worker.guard) worker.guard->Finish();
    }
}

void ParallelRestore::Replay(Worker& worker, std::size_t upTo) {
    bool ended = false;
    for (;;) {
        std::string sql;
        {
            std::lock_guard lock(mutex_);
            if (worker.applied >= upTo || worker.applied >= sessionStatements_.size()) return;
            sql = sessionStatements_[worker.applied];
        }
        // A setting changes only what follows it: the rows held so far go (and the session's own
        // character set comes back) first.
        if (!ended && worker.script) {
            ended = true;
            if (!worker.script->EndGroup()) Abort();
        }
        ++worker.applied;
        try {
            worker.connection->Execute(sql);
        } catch (const DatabaseError& e) {
            if (IsConnectionLost(e.errorNumber())) throw;
            // Refused on the lead too, and reported there.
        }
    }
}

}  // namespace dumpvakt
