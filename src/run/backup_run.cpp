#include "run/backup_run.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <exception>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "dump/core/dump_format.h"
#include "dump/writer/dump_header.h"
#include "dump/core/dump_stopped.h"
#include "dump/core/name_quoting.h"
#include "integrity/backup_history.h"
#include "integrity/file_check.h"
#include "integrity/generation_name.h"
#include "run/backup_folder_lock.h"
#include "dump/core/scope_exit.h"

namespace dumpvakt {

int BackupRunResult::Status() const {
    if (folderBusy) return 1;
    const bool whole = !stopped && failed == 0 && written == chosen && !manifestFailed && !historyFailed;
    return whole ? 0 : 2;
}

std::string ListedTableName(const std::string& table) {
    if (!NameNeedsQuoting(table) && !IsQuotedName(table)) return table;
    std::string quoted = "`";
    for (char c : table) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + '`';
}

namespace {
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The manifest in `folder`; nullopt when there is none that reads as one (also one that is not a
// regular file: it is never opened for reading, so a named pipe cannot hold the run).
std::optional<BackupManifest> ManifestIn(const std::string& folder) {
    try {
        return ManifestOfFolder(folder);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace

BackupRun::BackupRun(DumpConnection& connection, ParallelTableBackup::OpenConnection open, TMyDump& dump,
                     BackupRunRequest request, BackupRunEvents& events)
    : connection_(connection),
      open_(std::move(open)),
      dump_(dump),
      request_(std::move(request)),
      events_(events),
      folder_(WithSlash(request_.folder)),
      fileNames_(request_.folder) {}

BackupRun::~BackupRun() = default;

BackupRunResult BackupRun::Run() {
    result_ = BackupRunResult{};
    // Tables written without their rows are told once each, on this thread (the workers' dumps
    // post theirs here).
    struct DefinitionOnly {
        TMyDump& dump;
        TDefinitionOnlyEvent before;
        ~DefinitionOnly() { dump.OnDefinitionOnly = std::move(before); }
    } definitionOnly{dump_, dump_.OnDefinitionOnly};
    dump_.OnDefinitionOnly = [this](TDADump&, const std::string& table, const std::string& engine) {
        events_.DefinitionOnly(table, engine);
    };
    std::optional<BackupFolderLock::Busy> busy;
    const BackupFolderLock lock = BackupFolderLock::TryTake(request_.folder, busy);
    if (busy) {
        result_.folderBusy = true;
        events_.FolderBusy(request_.folder, busy->pid);
        return result_;
    }
    events_.Started();
    // Without history the folder's manifest is the only record of the earlier run, and the run
    // removes it before its first file.
    previousRun_.reset();
    if (request_.keepGenerations == 0 && request_.shrinkWarnPercent > 0) {
        const auto previous = ManifestIn(folder_);
        if (previous && previous->database == request_.database) previousRun_ = GoodRunOf(*previous);
    }
    manifest_ = BackupManifest{};
    manifest_.database = request_.database;
    manifest_.server = request_.server;
    manifest_.programVersion = kDumpProgramVersion;
    manifest_.snapshotStart = IsoLocalTime(std::time(nullptr));
    manifest_.serverVersion = connection_.ServerVersion();
    if (request_.onCallerThread && request_.jobs <= 1)
        RunOnCallerThread();
    else
        RunOverConnections();
    if (result_.stopped) {
        int chosen = 0;
        for (const auto& t : request_.tables) chosen += t.chosen ? 1 : 0;
        events_.Stopped(result_.written, chosen);
    }
    // A run that started no file leaves the folder's manifest as it was: it still vouches for the
    // files, which are those it names.
    bool warned = false;
    if (oldManifestRemoved_) {
        WriteManifest();
        warned = WarnOfShrinking();
    }
    KeepHistory(!warned);
    return result_;
}

BackupRun::Claimed BackupRun::Claim(const std::string& table) {
    Claimed claimed{table, TableFileName(FileNameComponent(table), request_.form), {}};
    claimed.path = folder_ + claimed.fileName;
    const std::string refused = fileNames_.Claim(claimed.fileName, table);
    if (!refused.empty()) throw std::runtime_error(refused);
    RemoveOldManifest();
    return claimed;
}

void BackupRun::RemoveOldManifest() {
    if (oldManifestRemoved_) return;
    const std::string manifest = folder_ + kManifestFileName;
    if (std::remove(manifest.c_str()) != 0 && errno != ENOENT)
        throw std::system_error(errno, std::generic_category(), "cannot remove " + manifest);
    oldManifestRemoved_ = true;
}

void BackupRun::Failed(const std::string& table, const std::string& reason) {
    ++result_.failed;
    result_.failedTables.push_back(table);
    events_.TableFailed(table, reason);
}

void BackupRun::RunOnCallerThread() {
    snapshot_.emplace(connection_, [this](const std::string& table) { events_.SnapshotRestarted(table); });
    std::vector<std::string> chosen;
    for (const auto& t : request_.tables)
        if (t.chosen) chosen.push_back(t.name);
    const std::vector<std::string> without = ConsistentSnapshot::NonTransactionalTables(connection_, chosen);
    if (!without.empty()) events_.NonTransactionalTables(without);
    for (const auto& entry : request_.tables) {
        if (!entry.chosen) {
            events_.TableSkipped(entry.name);
            continue;
        }
        ++result_.chosen;
        if (!events_.BeforeTable(entry.name)) {
            result_.stopped = true;
            break;
        }
        const std::string& table = entry.name;
        events_.TableStarted(table, folder_ + TableFileName(FileNameComponent(table), request_.form));
        try {
            const Claimed claimed = Claim(table);
            if (snapshot_) snapshot_->BeforeTable(table);
            ScopeExit after([this] {
                if (snapshot_) snapshot_->AfterTable();
            });
            dump_.TableNames.Clear();
            dump_.TableNames.Add(ListedTableName(table));
            const WrittenTableFile file = WriteTableFile(dump_, claimed.path, request_.form);
            manifest_.entries.push_back(
                {claimed.fileName, table, dump_.RowsWritten(), file.bytes, file.sha256, file.device, file.inode});
            ++result_.written;
            events_.TableWritten(table, claimed.path);
            if (!file.otherFormLeft.empty()) Failed(table, file.otherFormLeft);
        } catch (const DumpStopped&) {
            events_.TableStopped(table);
        } catch (const std::exception& e) {
            Failed(table, e.what());
        }
        events_.TableEnded(table);
        if (!events_.MayGoOn(true)) {
            result_.stopped = true;
            break;
        }
    }
    if (!result_.stopped) WriteRoutines(connection_);
    EndSnapshot();
}

void BackupRun::WriteRoutines(DumpConnection& connection) {
    // A run that chose no table writes nothing, the routines file included.
    if (!request_.routines || result_.chosen == 0) return;
    const std::string name = kRoutinesFileName;
    const std::string path = folder_ + TableFileName(name.substr(0, name.size() - kPlainScriptExtension.size()),
                                                     request_.form);
    const std::string fileName = path.substr(folder_.size());
    events_.TableStarted(name, path);
    try {
        const std::string refused = fileNames_.Claim(fileName, name);
        if (!refused.empty()) throw std::runtime_error(refused);
        RemoveOldManifest();
        // The caller's dump, over the run's connection for this one file.
        struct OnConnection {
            TMyDump& dump;
            DumpConnection* before;
            ~OnConnection() { dump.SetConnection(before); }
        } on{dump_, dump_.Connection()};
        dump_.SetConnection(&connection);
        const WrittenTableFile file =
            WriteTableFile([this](ByteSink& sink) { dump_.BackupRoutinesToSink(sink); }, path, request_.form);
        manifest_.entries.push_back({fileName, name, 0, file.bytes, file.sha256, file.device, file.inode});
        result_.routinesWritten = true;
        events_.TableWritten(name, path);
        if (!file.otherFormLeft.empty()) Failed(name, file.otherFormLeft);
    } catch (const DumpStopped&) {
        result_.stopped = true;
        events_.TableStopped(name);
    } catch (const std::exception& e) {
        Failed(name, e.what());
    }
    events_.TableEnded(name);
}

void BackupRun::EndSnapshot() {
    if (!snapshot_) return;
    try {
        snapshot_->Finish();
    } catch (const std::exception& e) {
        events_.SnapshotEndFailed(e.what());
    }
}

void BackupRun::RunOverConnections() {
    ParallelTableBackup::Settings settings;
    settings.jobs = request_.jobs;
    // With readers of its own the caller's connection stays free for the events let through
    // during the run; when not even one more can be had, the run reads over the caller's alone
    // and lets no event through.
    std::unique_ptr<DumpConnection> own;
    std::string openFailure;
    if (request_.ownReaders) {
        try {
            own = open_();
        } catch (const std::exception& e) {
            openFailure = e.what();
            settings.jobs = 1;
        }
    }
    ParallelTableBackup backup(own ? *own : connection_, open_, settings,
                               [this](const std::string& table) { events_.SnapshotRestarted(table); });
    const std::string fallback = openFailure.empty() ? backup.FallbackReason() : openFailure;
    if (!fallback.empty()) events_.FallbackToOneConnection(request_.jobs, fallback);
    std::vector<std::string> chosenNames;
    for (const auto& t : request_.tables)
        if (t.chosen) chosenNames.push_back(t.name);
    const std::vector<std::string> without = ConsistentSnapshot::NonTransactionalTables(connection_, chosenNames);
    if (!without.empty()) events_.NonTransactionalTables(without);

    // The file names are claimed and the tables reported in list order first; the connections
    // then take the tables in that order.
    std::vector<Claimed> claimed;
    std::vector<std::string> names;
    for (const auto& entry : request_.tables) {
        if (!entry.chosen) {
            events_.TableSkipped(entry.name);
            continue;
        }
        ++result_.chosen;
        events_.TableStarted(entry.name, folder_ + TableFileName(FileNameComponent(entry.name), request_.form));
        try {
            claimed.push_back(Claim(entry.name));
            names.push_back(entry.name);
        } catch (const std::exception& e) {
            Failed(entry.name, e.what());
            events_.TableEnded(entry.name);
        }
    }
    // Each filled on the worker thread that wrote the table, read here once it is reported done.
    std::vector<WrittenTableFile> written(claimed.size());
    std::vector<unsigned long long> rows(claimed.size(), 0);
    const bool whole = backup.Run(
        dump_, names,
        [&](TMyDump& worker, std::size_t i) {
            worker.TableNames.Clear();
            worker.TableNames.Add(ListedTableName(claimed[i].table));
            written[i] = WriteTableFile(worker, claimed[i].path, request_.form);
            rows[i] = worker.RowsWritten();
        },
        [&](std::size_t i, std::exception_ptr error) {
            const Claimed& c = claimed[i];
            ScopeExit ended([this, &c] { events_.TableEnded(c.table); });
            if (!error) {
                manifest_.entries.push_back({c.fileName, c.table, rows[i], written[i].bytes, written[i].sha256,
                                             written[i].device, written[i].inode});
                ++result_.written;
                events_.TableWritten(c.table, c.path);
                if (!written[i].otherFormLeft.empty()) Failed(c.table, written[i].otherFormLeft);
                return;
            }
            try {
                std::rethrow_exception(error);
            } catch (const DumpStopped&) {
                events_.TableStopped(c.table);
            } catch (const std::exception& e) {
                Failed(c.table, e.what());
            }
        },
        [this, &own] { return events_.MayGoOn(own != nullptr); });
    result_.stopped = !whole;
    // On the run's own connection, still inside its snapshot.
    if (!result_.stopped) WriteRoutines(own ? *own : connection_);
    if (backup.TablesReadInRanges() > 0) events_.TablesReadInRanges(backup.Connections(), backup.TablesReadInRanges());
    try {
        backup.Finish();
    } catch (const std::exception& e) {
        events_.SnapshotEndFailed(e.what());
    }
}

void BackupRun::WriteManifest() {
    manifest_.status = result_.Status();
    manifest_.runEnd = IsoLocalTime(std::time(nullptr));
    try {
        manifest_.WriteInto(folder_);
        result_.manifestWritten = true;
    } catch (const std::exception& e) {
        result_.manifestFailed = true;
        events_.ManifestFailed(e.what());
    }
}

std::optional<EarlierRun> BackupRun::EarlierGoodRun() {
    if (request_.keepGenerations == 0) return previousRun_;
    // Every generation there now was made by an earlier run: this run's is made after the check,
    // and the folder lock keeps other runs out. What cannot be read is only no comparison.
    std::vector<std::string> unread;
    return NewestGoodEarlierRun(ListGenerations(HistoryFolderOf(folder_), request_.database, unread));
}

bool BackupRun::WarnOfShrinking() {
    if (request_.shrinkWarnPercent <= 0) return false;
    const std::optional<EarlierRun> earlier = EarlierGoodRun();
    if (!earlier) return false;
    std::unordered_set<std::string> named;
    for (const BackupRunRequest::Table& t : request_.tables) named.insert(t.name);
    for (const ShrinkFinding& finding : FindShrunkTables(earlier->manifest, manifest_, request_.shrinkWarnPercent)) {
        // Only a table the database no longer has is gone: one left unticked, one that failed
        // (already reported as such) or one a stop never reached is named in the list. The
        // routines file is never a table of it.
        if (finding.missing && (finding.table == kRoutinesFileName || named.count(finding.table))) continue;
        ++result_.shrinkWarnings;
        events_.ShrinkWarning(finding, earlier->generation);
    }
    return result_.shrinkWarnings > 0;
}

namespace {

// The newest generation of `database` in `history` named after the second of `key`, as its name;
// empty when none is. Only folders that hold a manifest of the database count, as retention counts them.
std::string NewerGeneration(const std::string& history, const std::string& database, const GenerationKey& key) {
    std::vector<std::string> unread;
    const std::vector<StoredGeneration> newestFirst = ListGenerations(history, database, unread);
    if (newestFirst.empty()) return {};
    const auto newest = ParseGenerationName(newestFirst.front().name);
    // Runs of the same second ("-2", "-3") are not later runs.
    return newest && newest->utcSeconds > key.utcSeconds ? newestFirst.front().name : std::string();
}

}  // namespace

void BackupRun::KeepHistory(bool removeGenerations) {
    if (request_.keepGenerations == 0) return;
    // Without a manifest of this run only retention runs.
    BackupManifest nothingKept;
    nothingKept.database = request_.database;
    const bool makesGeneration = result_.manifestWritten && !manifest_.entries.empty();
    unsigned keep = request_.keepGenerations;
    // A clock set back (or one run dated years ahead) would make this run's generation the oldest,
    // and retention would remove it at once: then this run removes no generation at all.
    const std::string history = HistoryFolderOf(folder_);
    const auto name = GenerationNameOf(manifest_.snapshotStart);
    const auto key = name ? ParseGenerationName(*name) : std::nullopt;
    if (makesGeneration && key) {
        const std::string newer = NewerGeneration(history, request_.database, *key);
        if (!newer.empty()) {
            result_.historyFailed = true;
            keep = std::numeric_limits<unsigned>::max();
            events_.ClockLooksWrong(history + newer);
        }
    }
    const HistoryOutcome outcome =
        dumpvakt::KeepHistory(folder_, makesGeneration ? manifest_ : nothingKept, keep, removeGenerations);
    if (!outcome.errors.empty()) result_.historyFailed = true;
    events_.History(history, outcome);
}

}  // namespace dumpvakt
