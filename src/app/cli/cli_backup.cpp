// dumpvakt-cli backup: writes one dump file per table, DIR/T.sql, with the program's dump settings
// (complete inserts on, each table's triggers after its rows), over one connection or, with --jobs,
// several. All tables are read from one consistent snapshot (see consistent_snapshot.h and
// parallel_table_backup.h); when several connections cannot be lined up on one, the run says so
// and reads over one. SIGINT, SIGTERM or SIGHUP stops the run: the tables under way end at their
// next row and leave no file, no new table starts, and the manifest lists what was written. A
// table that fails is reported with the server's message and leaves no file behind; the other
// tables are still written. Two tables whose file names differ only in letter case, or a name too
// long for the file system, fail rather than write over each other. Last, the run writes DIR/dumpvakt-manifest.tsv listing
// the files it wrote with their sizes and SHA-256 (integrity/backup_manifest.h); the manifest of
// an earlier run is removed before the first file is replaced, so it never vouches for new files.
// With --zstd each file is DIR/T.sql.zst, a zstd stream (integrity/table_file.h); writing one form
// of a table's file removes the other.
// With --keep-generations N the run's files are also kept as a generation in Historikk/ beside DIR,
// and the oldest generations beyond N are removed (integrity/backup_history.h).
// Each run compares its files with the earlier good run (the newest good generation, or without
// history DIR's previous manifest) and warns on standard error of a table whose file shrank below
// --shrink-warn-percent of its earlier size (default 50, 0: no check) or that is gone from the
// database; a run that warns removes no generation and keeps its exit status.
// The run itself is the one every front end shares (run/backup_run.h); this command only reads its
// options and prints what the run tells it. One run writes DIR at a time: a second one started
// while the first holds DIR ends at once with status 1.
// On a terminal (or with --progress) a live line shows the table under way and the rows written
// of the server's estimate (cli_progress.h); --quiet prints only failures.
#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "app/cli/cli_progress.h"
#include "app/cli/cli_stop_signal.h"
#include "dump/client/mysql_connection.h"
#include "dump/core/dump_format.h"
#include "dump/writer/connection_queries.h"
#include "dump/writer/dump_name_list.h"
#include "dump/writer/my_dump.h"
#include "dump/parallel/parallel_table_backup.h"
#include "integrity/backup_history.h"
#include "integrity/file_size_text.h"
#include "integrity/table_file.h"
#include "run/backup_run.h"

namespace dumpvakt::cli {

namespace {

const char* kBackupUsage =
    "Usage: dumpvakt-cli backup --database DB [--user USER] [--host HOST] [--port PORT]\n"
    "                           [--socket PATH] [--ssl-ca FILE] [--defaults-file FILE]\n"
    "                           [--table TABLE]... --dir DIR [--skip-triggers] [--jobs N]\n"
    "                           [--zstd] [--compress] [--keep-generations N]\n"
    "                           [--shrink-warn-percent P] [--skip-routines]\n"
    "                           [--progress | --quiet]\n"
    "Writes DIR/TABLE.sql for each table (every table and view of the database when no --table\n"
    "is given), creating DIR when it is missing, all tables read from one consistent snapshot. In\n"
    "the file name a \"/\" of a table name is written \"@002f\" and an \"@\" \"@0040\".\n"
    "DIR/dumpvakt-manifest.tsv, written last, lists the files with their sizes and SHA-256\n"
    "(see \"dumpvakt-cli verify\"). DIR/@routines.sql, written after the tables from the same\n"
    "snapshot, holds the database's stored functions, procedures and events. With --zstd the\n"
    "files are TABLE.sql.zst (and @routines.sql.zst), compressed with zstd; writing one form of\n"
    "a table's file removes the other. Exit status:\n"
    "0 every table written; 1 usage error, connection or login failed, unknown database, another\n"
    "run is writing DIR (the second run does nothing); 2 some\n"
    "table failed (also two tables whose file names differ only in letter case) or the run was\n"
    "stopped.\n"
    "Options:\n"
    "  --table TABLE      a table or view to write; may be repeated\n"
    "  --dir DIR          the folder for the files (required)\n"
    "  --skip-triggers    leave the tables' triggers out of the files\n"
    "  --skip-routines    write no @routines.sql (the stored routines and events)\n"
    "  --jobs N           read over N connections at once, all from one snapshot (1 to 16,\n"
    "                     default 1); a large table is read in key ranges by all of them.\n"
    "                     Lining them up needs the RELOAD privilege; without it, or when the\n"
    "                     lock is not had within seconds, the run says so and uses one\n"
    "                     connection. SIGINT, SIGTERM or SIGHUP stops the run (exit 2).\n"
    "  --zstd             write each file compressed with zstd, as TABLE.sql.zst\n"
    "  --keep-generations N\n"
    "                     also keep this run's files and manifest as a generation in the folder\n"
    "                     Historikk/ beside DIR (named by the run's start, e.g.\n"
    "                     Historikk/2026-12-13_021500+0100) and remove the oldest generations of\n"
    "                     the database beyond N; the newest whose run ended with status 0 is always\n"
    "                     kept. 0, like leaving the option out, keeps no history. A generation that\n"
    "                     cannot be made or removed makes the exit status 2; so does one named\n"
    "                     after this run's start (the clock looks wrong), and the run then\n"
    "                     removes no generation.\n"
    "  --shrink-warn-percent P\n"
    "                     compare each file with the same table's file of the earlier run that\n"
    "                     ended with status 0 (the newest such generation in Historikk/, or\n"
    "                     without --keep-generations the manifest DIR held) and warn on standard\n"
    "                     error, also with --quiet, of a table whose file is now smaller than P %\n"
    "                     of a file of more than 1 MiB (plain and --zstd files are not compared),\n"
    "                     and of a table of that run the database no longer has. A run that warns\n"
    "                     removes no generation; the exit status stays. 0 to 100, default 50;\n"
    "                     0: no check.\n"
    "  --progress         show the live progress line even when standard error is not a terminal\n"
    "                     (on a terminal it is shown anyway: the table under way, rows written of\n"
    "                     the server's estimate, the rate and the time left)\n"
    "  --quiet            print nothing but failures (and their summary)\n";

constexpr unsigned kMaxKeptGenerations = 100000;

// The run's events as this command's lines on standard error.
class CliBackupEvents : public BackupRunEvents {
public:
    CliBackupEvents(const StopSignal& signals, bool quiet, CliProgress& progress)
        : signals_(signals), quiet_(quiet), progress_(progress) {}

    void FolderBusy(const std::string& folder, long pid) override {
        std::cerr << "dumpvakt-cli backup: another run is writing " << folder << " (pid "
                  << (pid > 0 ? std::to_string(pid) : std::string("unknown")) << ")\n";
    }
    void NonTransactionalTables(const std::vector<std::string>& tables) override {
        std::string without;
        for (const std::string& t : tables) without += (without.empty() ? "" : ", ") + t;
        Note("tables without transactions, not read from the snapshot: " + without);
    }
    void FallbackToOneConnection(int jobs, const std::string& reason) override {
        Note("cannot line up " + std::to_string(jobs) + " connections on one snapshot (" + reason +
             "); reading over one connection");
    }
    void Note(const std::string& line) override {
        if (!quiet_) std::cerr << "backup: " << line << "\n";
    }
    void SnapshotRestarted(const std::string& table) override { Note(SnapshotLostConsoleLine(table)); }
    void DefinitionOnly(const std::string& table, const std::string& engine) override {
        Note(DefinitionOnlyConsoleLine(table, engine));
    }
    // Over several connections every table is started at once and taken in list order: the
    // one under way is the first not ended.
    void TableStarted(const std::string& table, const std::string&) override {
        underWay_.push_back(table);
        progress_.SetItem(underWay_.front());
    }
    void TableEnded(const std::string& table) override {
        const auto it = std::find(underWay_.begin(), underWay_.end(), table);
        if (it != underWay_.end()) underWay_.erase(it);
        progress_.SetItem(underWay_.empty() ? std::string() : underWay_.front());
    }
    void TableWritten(const std::string& table, const std::string& path) override {
        if (!quiet_) std::cerr << "backup " << table << " -> " << path << "\n";
    }
    void TableFailed(const std::string& table, const std::string& reason) override {
        std::cerr << "backup " << table << " FAILED: " << reason << "\n";
    }
    void TableStopped(const std::string& table) override { std::cerr << "backup " << table << " stopped\n"; }
    bool MayGoOn(bool) override { return signals_.Received() == 0; }
    void TablesReadInRanges(int connections, int tables) override {
        Note("tables read in key ranges over " + std::to_string(connections) + " connections: " + std::to_string(tables));
    }
    void SnapshotEndFailed(const std::string& reason) override {
        std::cerr << "backup: ending the snapshot: " << reason << "\n";
    }
    void Stopped(int written, int chosen) override {
        std::cerr << "dumpvakt-cli backup: stopped; " << written << " of " << chosen << " tables written\n";
    }
    void ManifestFailed(const std::string& reason) override {
        std::cerr << "dumpvakt-cli backup: cannot write the manifest: " << reason << "\n";
    }
    // Also with --quiet: a table that lost most of its rows is what nobody must miss.
    void ShrinkWarning(const ShrinkFinding& finding, const std::string& generation) override {
        const std::string table = PrintableText(finding.table);
        if (finding.missing)
            std::cerr << "warning: table " << table << " is missing from this backup but was in generation "
                      << generation << "\n";
        else
            std::cerr << "warning: the file of table " << table << " is now " << FileSizeText(finding.bytes)
                      << ", against " << FileSizeText(finding.earlierBytes) << " in generation " << generation << "\n";
    }
    void ClockLooksWrong(const std::string& newer) override {
        std::cerr << "dumpvakt-cli backup: history: the clock looks wrong: " << newer << " is newer than this run\n";
    }
    void History(const std::string& history, const HistoryOutcome& outcome) override {
        if (!outcome.generation.empty() && !quiet_)
            std::cerr << "history: kept this run as " << history << outcome.generation
                      << (outcome.copied ? " (copied: the file system takes no hard links here)" : "") << "\n";
        for (const std::string& name : outcome.removed)
            if (!quiet_) std::cerr << "history: removed the old generation " << history << name << "\n";
        for (const std::string& name : outcome.leftovers)
            if (!quiet_) std::cerr << "history: removed " << history << name << ", left by a run that ended midway\n";
        for (const std::string& error : outcome.errors) std::cerr << "dumpvakt-cli backup: history: " << error << "\n";
    }

private:
    const StopSignal& signals_;
    bool quiet_;
    CliProgress& progress_;
    std::deque<std::string> underWay_;
};

// The server's estimate of the rows of `tables` (InnoDB's is a guess); 0 when it has none.
std::uint64_t EstimatedRows(MySqlConnection& connection, const std::vector<std::string>& tables) {
    std::string names;
    for (const std::string& t : tables) names += (names.empty() ? "" : ",") + SqlStringFor(connection, t);
    if (names.empty()) return 0;
    try {
        const std::string rows = FirstValueOf(
            connection, "SELECT SUM(TABLE_ROWS) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
                        " AND TABLE_NAME IN (" + names + ")");
        return rows.empty() ? 0 : std::stoull(rows);
    } catch (const std::exception&) {
        return 0;  // only the display goes without it
    }
}

int Fail(const std::string& message) {
    std::cerr << "dumpvakt-cli backup: " << message << "\n";
    return kExitFailure;
}

}  // namespace

int RunBackupCommand(const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = ConnectionOptionSpecs();
    specs.push_back({"table", true, true});
    specs.push_back({"dir"});
    specs.push_back({"skip-triggers", false});
    specs.push_back({"skip-routines", false});
    specs.push_back({"zstd", false});
    specs.push_back({"keep-generations"});
    specs.push_back({"shrink-warn-percent"});
    specs.push_back({"jobs"});
    specs.push_back({"progress", false});
    specs.push_back({"quiet", false});
    ConnectionArguments connectionArguments;
    std::vector<std::string> tables;
    std::string dir;
    bool skipTriggers = false;
    bool skipRoutines = false;
    TableFileForm form = TableFileForm::Plain;
    unsigned keepGenerations = 0;
    int shrinkWarnPercent = kDefaultShrinkWarnPercent;
    int jobs = 1;
    bool progressForced = false;
    bool quiet = false;
    try {
        const ParsedOptions options = ParseOptions(args, specs);
        if (options.Has("help")) {
            std::cout << kBackupUsage << ConnectionOptionsHelp();
            return kExitSuccess;
        }
        if (!options.Positional().empty()) throw UsageError("unexpected argument \"" + options.Positional()[0] + "\"");
        connectionArguments = ConnectionArgumentsFrom(options);
        tables = DistinctNames(options.Values("table"));
        for (const std::string& t : tables)
            if (t.empty()) throw UsageError("--table must not be empty");
        dir = options.Value("dir");
        skipTriggers = options.Has("skip-triggers");
        skipRoutines = options.Has("skip-routines");
        if (options.Has("zstd")) form = TableFileForm::Zstd;
        keepGenerations = WholeNumberOption(options, "keep-generations", 0, kMaxKeptGenerations, 0);
        shrinkWarnPercent = static_cast<int>(
            WholeNumberOption(options, "shrink-warn-percent", 0, 100, kDefaultShrinkWarnPercent));
        if (dir.empty()) throw UsageError("--dir is required");
        jobs = static_cast<int>(WholeNumberOption(options, "jobs", 1, ParallelTableBackup::kMaxJobs, 1));
        progressForced = options.Has("progress");
        quiet = options.Has("quiet");
    } catch (const UsageError& e) {
        std::cerr << "dumpvakt-cli backup: " << e.what() << "\n" << kBackupUsage;
        return kExitFailure;
    }

    std::string password;
    try {
        password = ReadPassword(connectionArguments);
    } catch (const UsageError& e) {
        return Fail(e.what());
    }

    MySqlConnection connection(ToConnectionOptions(connectionArguments, std::move(password)));
    // The database's tables: every one is named in the run's list, those not asked for as not
    // chosen, so that the shrink check tells a table left out from one that is gone.
    std::vector<std::string> databaseTables;
    try {
        connection.Connect();
        databaseTables = connection.TableNames();
        if (tables.empty()) tables = databaseTables;
    } catch (const DatabaseError& e) {
        return Fail(ConnectFailureText(connectionArguments, e));
    }

    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return Fail("cannot create the folder " + dir + ": " + error.message());

    TMyDump dump;
    dump.Options.CompleteInsert = true;
    if (!skipTriggers) dump.Objects.Include(doTriggers);
    dump.SetConnection(&connection);
    BackupRunRequest request;
    request.folder = dir;
    request.database = connectionArguments.database;
    // The server as the manifest names it: host:port over TCP, the local socket otherwise.
    request.server = connectionArguments.tcp ? connectionArguments.host + ":" + std::to_string(connectionArguments.port)
                     : connectionArguments.socket.empty() ? std::string("localhost")
                                                          : "localhost:" + connectionArguments.socket;
    for (const std::string& t : tables) request.tables.push_back({t, true});
    const std::unordered_set<std::string> asked(tables.begin(), tables.end());
    for (const std::string& t : databaseTables)
        if (!asked.count(t)) request.tables.push_back({t, false});
    request.form = form;
    request.jobs = jobs;
    request.keepGenerations = keepGenerations;
    request.shrinkWarnPercent = shrinkWarnPercent;
    request.routines = !skipRoutines;
    StopSignal signals;
    // Before the display, which reads it until it goes.
    std::atomic<unsigned long long> rowsDone{0};
    CliProgress progress(CliProgress::Wanted(progressForced, quiet), "backup");
    if (progress.Enabled()) {
        dump.RowsDone = &rowsDone;
        progress.Follow(CliProgress::Unit::Rows, EstimatedRows(connection, tables),
                        [&rowsDone] { return rowsDone.load(std::memory_order_relaxed); });
    }
    CliBackupEvents events(signals, quiet, progress);
    BackupRun run(connection, connection.ConnectionsLikeThis(), dump, std::move(request), events);
    BackupRunResult result;
    try {
        result = run.Run();
    } catch (const std::exception& e) {
        // The folder could not be locked or the snapshot not started: nothing was written.
        return Fail(e.what());
    }
    if (result.failed) {
        // The routines file's failure has its own line; the count is of the tables.
        const auto tablesFailed = std::count_if(result.failedTables.begin(), result.failedTables.end(),
                                                [](const std::string& t) { return t != kRoutinesFileName; });
        std::cerr << "dumpvakt-cli backup: " << tablesFailed << " of " << tables.size() << " tables failed\n";
    }
    return result.Status();
}

}  // namespace dumpvakt::cli
