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
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "app/cli/cli_stop_signal.h"
#include "database/client/mysql_connection.h"
#include "dump/consistent_snapshot.h"
#include "dump/dump_name_list.h"
#include "dump/file_name_component.h"
#include "dump/my_dump.h"
#include "dump/dump_header.h"
#include "dump/name_quoting.h"
#include "integrity/backup_history.h"
#include "dump/parallel_table_backup.h"
#include "integrity/backup_manifest.h"
#include "integrity/table_file.h"

namespace dumpvakt::cli {

namespace {

const char* kBackupUsage =
    "Usage: dumpvakt-cli backup --database DB [--user USER] [--host HOST] [--port PORT]\n"
    "                           [--socket PATH] [--ssl-ca FILE] [--defaults-file FILE]\n"
    "                           [--table TABLE]... --dir DIR [--skip-triggers] [--jobs N]\n"
    "                           [--zstd] [--compress] [--keep-generations N]\n"
    "Writes DIR/TABLE.sql for each table (every table and view of the database when no --table\n"
    "is given), creating DIR when it is missing, all tables read from one consistent snapshot. In\n"
    "the file name a \"/\" of a table name is written \"@002f\" and an \"@\" \"@0040\".\n"
    "DIR/dumpvakt-manifest.tsv, written last, lists the files with their sizes and SHA-256\n"
    "(see \"dumpvakt-cli verify\"). With --zstd the files are TABLE.sql.zst, compressed with zstd;\n"
    "writing one form of a table's file removes the other. Exit status:\n"
    "0 every table written; 1 usage error, connection or login failed, unknown database; 2 some\n"
    "table failed (also two tables whose file names differ only in letter case) or the run was\n"
    "stopped.\n"
    "Options:\n"
    "  --table TABLE      a table or view to write; may be repeated\n"
    "  --dir DIR          the folder for the files (required)\n"
    "  --skip-triggers    leave the tables' triggers out of the files\n"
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
    "                     cannot be made or removed makes the exit status 2.\n";

constexpr unsigned kMaxKeptGenerations = 100000;

// Keeps the run as a generation and applies retention; what happened goes to standard error.
// False when some of it failed.
bool KeepRunHistory(const std::string& dir, const BackupManifest& manifest, unsigned keep) {
    const HistoryOutcome outcome = KeepHistory(dir, manifest, keep);
    const std::string history = HistoryFolderOf(dir);
    if (!outcome.generation.empty())
        std::cerr << "history: kept this run as " << history << outcome.generation
                  << (outcome.copied ? " (copied: the file system takes no hard links here)" : "") << "\n";
    for (const std::string& name : outcome.removed)
        std::cerr << "history: removed the old generation " << history << name << "\n";
    for (const std::string& name : outcome.leftovers)
        std::cerr << "history: removed " << history << name << ", left by a run that ended midway\n";
    for (const std::string& error : outcome.errors) std::cerr << "dumpvakt-cli backup: history: " << error << "\n";
    return outcome.errors.empty();
}

// The table as one identifier for the dump's table list: plain when it needs no quotes, otherwise
// in backticks (so a dot or a quote in the name stays part of it).
std::string ListedName(const std::string& table) {
    if (!NameNeedsQuoting(table) && !IsQuotedName(table)) return table;
    std::string quoted = "`";
    for (char c : table) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + "`";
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
    specs.push_back({"zstd", false});
    specs.push_back({"keep-generations"});
    specs.push_back({"jobs"});
    ConnectionArguments connectionArguments;
    std::vector<std::string> tables;
    std::string dir;
    bool skipTriggers = false;
    TableFileForm form = TableFileForm::Plain;
    unsigned keepGenerations = 0;
    int jobs = 1;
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
        if (options.Has("zstd")) form = TableFileForm::Zstd;
        keepGenerations = WholeNumberOption(options, "keep-generations", 0, kMaxKeptGenerations, 0);
        if (dir.empty()) throw UsageError("--dir is required");
        jobs = static_cast<int>(WholeNumberOption(options, "jobs", 1, ParallelTableBackup::kMaxJobs, 1));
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
    try {
        connection.Connect();
        if (tables.empty()) tables = connection.TableNames();
    } catch (const DatabaseError& e) {
        return Fail(ConnectFailureText(connectionArguments, e));
    }

    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return Fail("cannot create the folder " + dir + ": " + error.message());
    if (dir.back() != '/') dir += '/';

    TMyDump dump;
    dump.Options.CompleteInsert = true;
    if (!skipTriggers) dump.Objects.Include(doTriggers);
    dump.SetConnection(&connection);
    int failed = 0;
    RunFileNames fileNames(dir);
    auto note = [](const std::string& line) { std::cerr << "backup: " << line << "\n"; };
    const std::string manifestPath = dir + kManifestFileName;
    if (std::remove(manifestPath.c_str()) != 0 && errno != ENOENT)
        return Fail("cannot remove the old " + manifestPath + ": " + std::strerror(errno));
    BackupManifest manifest;
    manifest.database = connectionArguments.database;
    manifest.server = connectionArguments.host + ":" + std::to_string(connectionArguments.port);
    manifest.programVersion = kDumpProgramVersion;
    ParallelTableBackup::Settings settings;
    settings.jobs = jobs;
    auto open = connection.ConnectionsLikeThis();
    std::optional<ParallelTableBackup> run;
    try {
        manifest.serverVersion = connection.ServerVersion();
        manifest.snapshotStart = IsoLocalTime(std::time(nullptr));
        run.emplace(connection, open, settings, note);
        if (!run->FallbackReason().empty())
            note("cannot line up " + std::to_string(jobs) + " connections on one snapshot (" + run->FallbackReason() +
                 "); reading over one connection");
        std::string without;
        for (const std::string& t : ConsistentSnapshot::NonTransactionalTables(connection, tables))
            without += (without.empty() ? "" : ", ") + t;
        if (!without.empty()) note("tables without transactions, not read from the snapshot: " + without);
    } catch (const DatabaseError& e) {
        return Fail(e.what());
    }
    // The file names are claimed first, in list order; a refused table is not read at all.
    std::vector<std::string> runTables, runFiles, runFileNames;
    for (const std::string& table : tables) {
        const std::string fileName = TableFileName(FileNameComponent(table), form);
        const std::string refused = fileNames.Claim(fileName, table);
        if (!refused.empty()) {
            ++failed;
            std::cerr << "backup " << table << " FAILED: " << refused << "\n";
            continue;
        }
        runTables.push_back(table);
        runFileNames.push_back(fileName);
        runFiles.push_back(dir + fileName);
    }
    // Filled on the worker threads, each entry by the one that wrote its table; read here once the
    // table is reported done.
    std::vector<std::optional<ManifestEntry>> written(runTables.size());
    bool stopped = false;
    {
        StopSignal signals;
        const bool whole = run->Run(
            dump, runTables,
            [&](TMyDump& worker, std::size_t i) {
                worker.TableNames.Clear();
                worker.TableNames.Add(ListedName(runTables[i]));
                const WrittenTableFile file = WriteTableFile(worker, runFiles[i], form);
                written[i] = ManifestEntry{runFileNames[i], runTables[i], worker.RowsWritten(), file.bytes, file.sha256};
                if (!file.otherFormLeft.empty()) throw std::runtime_error(file.otherFormLeft);
            },
            [&](std::size_t i, std::exception_ptr error) {
                if (!error) {
                    std::cerr << "backup " << runTables[i] << " -> " << runFiles[i] << "\n";
                    return;
                }
                try {
                    std::rethrow_exception(error);
                } catch (const DumpStopped&) {
                    std::cerr << "backup " << runTables[i] << " stopped\n";
                } catch (const std::exception& e) {
                    ++failed;
                    std::cerr << "backup " << runTables[i] << " FAILED: " << e.what() << "\n";
                }
            },
            [&signals] { return signals.Received() == 0; });
        stopped = !whole;
    }
    for (auto& entry : written)
        if (entry) manifest.entries.push_back(std::move(*entry));
    if (run->TablesReadInRanges() > 0)
        note("tables read in key ranges over " + std::to_string(run->Connections()) +
             " connections: " + std::to_string(run->TablesReadInRanges()));
    try {
        run->Finish();
    } catch (const std::exception& e) {
        note(std::string("ending the snapshot: ") + e.what());
    }
    if (stopped)
        std::cerr << "dumpvakt-cli backup: stopped; " << manifest.entries.size() << " of " << tables.size()
                  << " tables written\n";
    if (failed) std::cerr << "dumpvakt-cli backup: " << failed << " of " << tables.size() << " tables failed\n";
    manifest.status = failed || stopped ? kExitPartial : kExitSuccess;
    manifest.runEnd = IsoLocalTime(std::time(nullptr));
    try {
        manifest.WriteInto(dir);
    } catch (const std::exception& e) {
        std::cerr << "dumpvakt-cli backup: cannot write the manifest: " << e.what() << "\n";
        return kExitPartial;
    }
    // The manifest is in place: the run's files can now be kept as a generation. A failure there
    // leaves DIR as it is and makes the status 2.
    if (keepGenerations > 0 && !KeepRunHistory(dir, manifest, keepGenerations)) return kExitPartial;
    return manifest.status;
}

}  // namespace dumpvakt::cli
