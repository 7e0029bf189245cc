#include "dump/parallel/parallel_table_backup.h"

#include <chrono>
#include <exception>
#include <thread>

#include "dump/writer/connection_queries.h"
#include "dump/core/dump_errors.h"
#include "dump/core/dump_options.h"
#include "dump/core/scope_exit.h"

namespace dumpvakt {

namespace {

constexpr unsigned kParseError = 1064;         // the server has no BACKUP STAGE (MySQL)
constexpr unsigned kUnknownCommand = 1047;
// A reader that waits its turn keeps its query open; the server must not give up on it.
constexpr const char* kWaitingReaderTimeout = "3600";

// Runs `sql` on `connection` when the scope ends, whatever happens; the connection is closed by
// its owner right afterwards, which releases anything this could not.
struct Release {
    DumpConnection* connection = nullptr;
    std::string sql;
    Release() = default;
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;
    ~Release() {
        if (!connection) return;
        try {
            connection->Execute(sql);
        } catch (...) {
        }
    }
};

}  // namespace

struct ParallelTableBackup::Worker {
    DumpConnection* connection = nullptr;
    std::string lockWait;  // the connection's own lock_wait_timeout
    std::optional<ConsistentSnapshot> snapshot;
    TMyDump dump;
    std::thread thread;
};

ParallelTableBackup::ParallelTableBackup(DumpConnection& connection, OpenConnection open, Settings settings, Note note)
    : connection_(connection), settings_(settings) {
    if (settings_.jobs < 1) settings_.jobs = 1;
    if (settings_.jobs > kMaxJobs) settings_.jobs = kMaxJobs;
    connection_.EnsureConnected();
    Note posted = [this, note](const std::string& line) {
        if (note) Post([note, line] { note(line); });
    };
    if (settings_.jobs > 1) {
        try {
            LineUp(open, posted);
        } catch (const std::exception& e) {
            fallbackReason_ = e.what();
            workers_.clear();
            extra_.clear();
        }
    }
    if (workers_.empty()) {
        auto worker = std::make_unique<Worker>();
        worker->connection = &connection_;
        worker->snapshot.emplace(connection_, posted);
        workers_.push_back(std::move(worker));
    }
    settings_.ranges.readers = Connections();
    // Only worth it with someone to share the reading with.
    if (Connections() > 1) splitter_.emplace(mutex_, changed_, settings_.ranges, &stop_);
}

void ParallelTableBackup::LineUp(OpenConnection& open, const Note& note) {
    if (!open) throw DumpError("no further connections can be opened");
    auto control = open();
    for (int i = 1; i < settings_.jobs; ++i) extra_.push_back(open());
    std::vector<DumpConnection*> readers{&connection_};
    std::vector<std::string> lockWaits;  // each reader's own lock_wait_timeout
    for (auto& c : extra_) readers.push_back(c.get());
    // Before the lock, so the moment commits wait stays short.
    ownNetWriteTimeout_ = FirstValueOf(connection_, "SELECT @@SESSION.net_write_timeout");
    for (DumpConnection* c : readers) {
        c->Execute(std::string("SET SESSION net_write_timeout = GREATEST(@@SESSION.net_write_timeout, ") +
                   kWaitingReaderTimeout + ")");
        lockWaits.push_back(FirstValueOf(*c, "SELECT @@SESSION.lock_wait_timeout"));
    }

    control->Execute("SET SESSION lock_wait_timeout = " + std::to_string(settings_.lockWaitSeconds));
    {
        Release release;
        try {
            control->Execute("BACKUP STAGE START");
            release.connection = control.get();
            release.sql = "BACKUP STAGE END";
            control->Execute("BACKUP STAGE BLOCK_COMMIT");
        } catch (const DatabaseError& e) {
            if (e.errorNumber() != kParseError && e.errorNumber() != kUnknownCommand) throw;
            control->Execute("FLUSH TABLES WITH READ LOCK");
            release.connection = control.get();
            release.sql = "UNLOCK TABLES";
        }
        // No transaction commits now: every snapshot started here sees the same data.
        for (std::size_t i = 0; i < readers.size(); ++i) {
            DumpConnection* c = readers[i];
            auto worker = std::make_unique<Worker>();
            worker->connection = c;
            worker->lockWait = lockWaits[i];
            worker->snapshot.emplace(*c, note);
            workers_.push_back(std::move(worker));
        }
    }
    control.reset();
}

ParallelTableBackup::~ParallelTableBackup() {
    RequestStop();
    for (auto& w : workers_)
        if (w->thread.joinable()) w->thread.join();
    try {
        Finish();
    } catch (...) {
    }
}

void ParallelTableBackup::Finish() {
    std::exception_ptr first;
    for (auto& w : workers_) {
        try {
            if (w->snapshot) w->snapshot->Finish();
        } catch (const DatabaseError& e) {
            // A lost connection took its transaction with it.
            if (!IsConnectionLost(e.errorNumber()) && !first) first = std::current_exception();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (!ownNetWriteTimeout_.empty()) {
        const std::string sql = "SET SESSION net_write_timeout = " + ownNetWriteTimeout_;
        ownNetWriteTimeout_.clear();
        try {
            if (connection_.IsConnected()) connection_.Execute(sql);
        } catch (const DatabaseError& e) {
            // A new connection starts with the server's own value anyway.
            if (!IsConnectionLost(e.errorNumber()) && !first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

void ParallelTableBackup::RequestStop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    changed_.notify_all();
}

void ParallelTableBackup::Post(std::function<void()> event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
}

bool ParallelTableBackup::Run(const TMyDump& prototype, const std::vector<std::string>& tableNames, const Work& work,
                              const Done& done, const Tick& tick) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        nextTable_ = 0;
        busyTables_ = 0;
        running_ = static_cast<int>(workers_.size());
        alive_ = running_;
    }
    for (auto& w : workers_) {
        TMyDump& dump = w->dump;
        dump.Objects = prototype.Objects;
        dump.Options = prototype.Options;
        dump.StoredProcNames = prototype.StoredProcNames;
        dump.TriggerNames = prototype.TriggerNames;
        dump.SetConnection(w->connection);
        dump.RowSplitter = splitter_ ? &*splitter_ : nullptr;
        dump.StopRequest = &stop_;
        dump.RowsDone = prototype.RowsDone;
        dump.OnDefinitionOnly = nullptr;
        if (prototype.OnDefinitionOnly)
            dump.OnDefinitionOnly = [this, told = prototype.OnDefinitionOnly, &dump](
                                        TDADump&, const std::string& table, const std::string& engine) {
                Post([told, &dump, table, engine] { told(dump, table, engine); });
            };
    }
    // Threads are started after every connection was opened on this thread: the client library
    // initialises itself on the first connect.
    for (auto& w : workers_) {
        Worker& worker = *w;
        worker.thread = std::thread([this, &worker, &tableNames, &work, &done] {
            WorkerLoop(worker, tableNames, work, done);
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            changed_.notify_all();
        });
    }
    // Whatever ends this call (a Done or Tick that throws included), the workers are stopped and
    // joined before the caller's work and tables go.
    struct JoinAll {
        ParallelTableBackup& backup;
        int exceptions = std::uncaught_exceptions();
        ~JoinAll() {
            if (std::uncaught_exceptions() > exceptions) backup.RequestStop();
            for (auto& w : backup.workers_)
                if (w->thread.joinable()) w->thread.join();
        }
    } joinAll{*this};
    // A stop asked for before the first table got far ends the run at once.
    if (tick && !tick()) RequestStop();
    for (;;) {
        std::deque<std::function<void()>> events;
        bool finished;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !events_.empty() || running_ == 0; });
            events.swap(events_);
            finished = running_ == 0 && events.empty();
        }
        for (auto& event : events) event();
        if (tick && !stop_ && !tick()) RequestStop();
        if (finished) break;
    }
    return !stop_;
}

void ParallelTableBackup::WorkerLoop(Worker& worker, const std::vector<std::string>& tableNames, const Work& work,
                                     const Done& done) {
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] {
                return stop_ || nextTable_ < tableNames.size() || (splitter_ && splitter_->HasRangeLocked()) ||
                       busyTables_ == 0;
            });
            if (stop_) return;
            const bool range = splitter_ && splitter_->HasRangeLocked();
            if (!range) {
                if (nextTable_ >= tableNames.size()) {
                    if (busyTables_ == 0) return;
                    continue;
                }
                index = nextTable_++;
                ++busyTables_;
            }
            if (range) {
                lock.unlock();
                bool failed = false;
                splitter_->HelpWithOneRange(*worker.connection, *worker.snapshot, worker.lockWait, failed);
                if (failed && Retire(worker, tableNames, done)) return;
                continue;
            }
        }
        std::exception_ptr error;
        try {
            worker.snapshot->BeforeTable(tableNames[index]);
            ScopeExit after([&snapshot = *worker.snapshot] { snapshot.AfterTable(); });
            work(worker.dump, index);
        } catch (...) {
            error = std::current_exception();
        }
        const bool failed = static_cast<bool>(error);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busyTables_;
            // The error goes to the caller's thread whole: this thread keeps no share of it.
            events_.push_back([&done, index, error = std::move(error)] { done(index, error); });
            changed_.notify_all();
        }
        if (failed && Retire(worker, tableNames, done)) return;
    }
}

bool ParallelTableBackup::Retire(Worker& worker, const std::vector<std::string>& tableNames, const Done& done) {
    // After a failure: a connection that is gone cannot go on in the run's snapshot.
    std::exception_ptr lost;
    try {
        worker.connection->Execute("DO 0");
        return false;
    } catch (const DatabaseError& e) {
        if (!IsConnectionLost(e.errorNumber())) return false;
        lost = std::current_exception();
    } catch (...) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (--alive_ == 0) {
        // The last connection: the tables nobody took fail with its error.
        for (; nextTable_ < tableNames.size(); ++nextTable_) {
            const std::size_t index = nextTable_;
            events_.push_back([&done, index, lost] { done(index, lost); });
        }
    }
    lost = nullptr;  // let go before the caller's thread can see the copies
    changed_.notify_all();
    return true;
}

}  // namespace dumpvakt
