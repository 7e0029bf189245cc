// dumpvakt-cli restore: runs SQL script files against a database with the script runner, one after
// the other over one connection. Every file is checked for reading before any statement runs,
// without reading from it (a pipe keeps its first byte, a named pipe is not opened before its
// turn). "-" is standard input. Regular files run table files first, then the routines file
// (@routines.sql), then view files (a view file that fails is tried again after the others, for
// views on views; run/restore_order_run.h); pipes keep their place. At its
// turn a regular file is checked as verify checks it (against its folder's manifest when that
// lists it, for its end always): a damaged or incomplete file is not run at all, since its first
// statements drop the live table, and the next file still runs. A pipe can be read only once: its
// end is checked by the runner once it has been read through. A
// failing statement is reported on standard error (the file, the statement's first line that is
// not a comment, the server's message) and the run goes on, unless --stop-on-error is given. A
// lost connection ends its file with one report; the next file runs on a new connection.
// With --jobs N the INSERT statements of each file are spread over N connections of their own
// (ParallelRestore); files still run one after the other, so every report names its file as on
// one connection. SIGINT, SIGTERM or SIGHUP stops the run after the statements under way.
// On a terminal (or with --progress) a live line shows the file under way and the bytes read of
// its size (cli_progress.h); --quiet prints only failures.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "app/cli/cli_progress.h"
#include "app/cli/cli_stop_signal.h"
#include "dump/client/mysql_connection.h"
#include "integrity/file_check.h"
#include "dump/writer/my_dump.h"
#include "dump/restore/parallel_restore.h"
#include "dump/sql/script_ending.h"
#include "dump/sql/script_source.h"
#include "run/checked_script.h"
#include "run/restore_order_run.h"
#include "run/table_file_forms.h"

namespace dumpvakt::cli {

namespace {

const char* kRestoreUsage =
    "Usage: dumpvakt-cli restore --database DB [--user USER] [--host HOST] [--port PORT]\n"
    "                            [--socket PATH] [--ssl-ca FILE] [--defaults-file FILE]\n"
    "                            [--stop-on-error] [--compress] [--connect-timeout SECONDS]\n"
    "                            [--net-timeout SECONDS] [--jobs N] [--progress | --quiet]\n"
    "                            FILE.sql...\n"
    "Runs each FILE against DB, statement by statement; \"-\" is standard input (the password\n"
    "prompt then reads the terminal). Pipes and process substitutions are read once, front to back.\n"
    "Regular files that make tables run before those that make views, and a routines file\n"
    "(@routines.sql) between them; a view file that fails is tried again after the others. A\n"
    "regular file is checked as verify checks it before it runs: when its folder's\n"
    "dumpvakt-manifest.tsv lists it, its size and SHA-256 must be as listed,\n"
    "and a dump file (ours, mariadb-dump's or mysqldump's) must have its last line. A damaged or\n"
    "incomplete file is not run at all; a pipe is read once and reported at its end.\n"
    "A file compressed with zstd (TABLE.sql.zst) is recognised by its first bytes and decoded as\n"
    "it is read; a regular one is decoded through first, and a damaged or cut one is not run.\n"
    "Given both forms of one table's file from one folder (TABLE.sql and TABLE.sql.zst), only the\n"
    "one its folder's manifest lists runs (without one: the one written later); the other is\n"
    "reported as skipped.\n"
    "A failing statement is reported with its file, its first line and the server's message, and\n"
    "the run goes on with the next statement. A stop signal (Ctrl-C, SIGTERM) ends the run after\n"
    "the statements under way; the file it was in counts as stopped.\n"
    "Exit status: 0 every file ran without a failing statement; 1 usage error, connection or login\n"
    "failed (also a new connection after a lost one), a file missing or unreadable (nothing is run\n"
    "then); 2 some statement failed, a file was damaged or incomplete or held a character that\n"
    "cannot be read as SQL, the connection was lost in a file (the next file runs on a new\n"
    "connection), or the run was stopped by a signal.\n"
    "Options:\n"
    "  --stop-on-error    end the whole run at the first failing statement or file\n"
    "  --jobs N           1 to 8 (default 1); above 1, a file's plain INSERT ... VALUES statements go\n"
    "                     to N connections beside the first while their order cannot change the\n"
    "                     result (autocommit on, no open transaction, FOREIGN_KEY_CHECKS=0, no\n"
    "                     temporary table, user variable or server-made AUTO_INCREMENT id in play);\n"
    "                     everything else runs on the first in file order; the file's LOCK TABLES\n"
    "                     is then not sent\n"
    "  --progress         show the live progress line even when standard error is not a terminal\n"
    "                     (on a terminal it is shown anyway: the file under way, bytes read of its\n"
    "                     size, the rate and the time left; of a pipe, bytes read and the rate)\n"
    "  --quiet            print nothing but failures (and their summary)\n";

// Each connection holds a statement, its group and its client buffers: eight keep a restore of
// 1 MB statements (mariadb-dump's) well inside 64 MB.
constexpr int kMaxJobs = 8;

constexpr const char* kStandardInputName = "standard input";

constexpr std::size_t kShownLineLength = 200;

bool IsPlainComment(std::string_view line) {
    if (line.starts_with("#") || line.starts_with("--")) return true;
    // A block comment on a line of its own; a versioned comment is a statement the server runs.
    return line.starts_with("/*") && !line.starts_with("/*!") && !line.starts_with("/*M!") && line.ends_with("*/");
}

// The statement's first line that is not blank or a comment, shortened for the report.
std::string FirstStatementLine(std::string_view sql) {
    std::string_view shown = sql;
    while (!sql.empty()) {
        const std::size_t end = sql.find_first_of("\r\n");
        std::string_view line = sql.substr(0, end);
        sql = end == std::string_view::npos ? std::string_view() : sql.substr(end + 1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (IsPlainComment(line)) continue;
        shown = line;
        break;
    }
    if (shown.size() <= kShownLineLength) return std::string(shown);
    return std::string(shown.substr(0, kShownLineLength)) + "...";
}

int Fail(const std::string& message) {
    std::cerr << "dumpvakt-cli restore: " << message << "\n";
    return kExitFailure;
}

// Throws std::system_error when `file` cannot be read. Reads nothing from it: opening a regular
// file proves it can be read; anything else (a pipe, a named pipe, a device) is only asked about,
// since opening a named pipe waits for its writer and reading a pipe would take its first byte.
void CheckReadable(const std::string& file) {
    if (file == "-") return;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) throw std::system_error(errno, std::generic_category(), file);
    if (S_ISDIR(st.st_mode)) throw std::system_error(EISDIR, std::generic_category(), file);
    if (S_ISREG(st.st_mode)) {
        FileScriptSource probe(file);
        return;
    }
    if (::access(file.c_str(), R_OK) != 0) throw std::system_error(errno, std::generic_category(), file);
}

// Whether a file can be read once for its check and again for its run: not standard input or a
// pipe, named pipe or device (a file gone since the start is checked, and found missing).
bool CheckedAhead(const std::string& file) {
    if (file == "-") return false;
    struct stat st {};
    return ::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

std::unique_ptr<FileScriptSource> OpenScript(const std::string& file) {
    if (file == "-") return std::make_unique<FileScriptSource>(STDIN_FILENO, kStandardInputName);
    return std::make_unique<FileScriptSource>(file);
}

// One run over the listed files, with its counts and reports.
class RestoreRun {
public:
    RestoreRun(MySqlConnection& connection, const ConnectionArguments& arguments, bool stopOnError, int jobs,
               bool quiet, CliProgress& progress)
        : connection_(connection), arguments_(arguments), stopOnError_(stopOnError), quietRun_(quiet),
          progress_(progress) {
        dump_.SetConnection(&connection_);
        dump_.OnError = [this](TDADump&, const std::exception& e, const std::string& sql, TErrorAction& action) {
            Report(e, sql, action);
        };
        if (jobs > 1) {
            parallel_ = std::make_unique<ParallelRestore>(
                connection_, connection_.ConnectionsLikeThis(), jobs);
            // Called one at a time, from whichever connection's thread.
            parallel_->OnError = [this](const std::exception& e, const std::string& sql, TErrorAction& action) {
                Report(e, sql, action);
            };
        }
    }

    // Connects the extra connections of --jobs; throws the connect's DatabaseError.
    void ConnectWorkers() {
        if (parallel_) parallel_->Connect();
    }

    // A stop request (from the signal thread): the file under way ends after its statements under
    // way and no further file starts.
    void RequestStop() {
        stopRequested_ = true;
        dump_.BreakRestore();
        if (parallel_) parallel_->BreakExec();
    }

    // Runs the files in restore order (run/restore_order_run.h); the exit status.
    int Run(const std::vector<std::string>& files) {
        std::map<std::size_t, FileResult> heldBack;  // view files failing this round
        bool noConnection = false;
        RunInRestoreOrder(
            files,
            [&](std::size_t index, bool viewTry) {
                FileResult result = RunFile(files[index], viewTry);
                if (viewTry && result.outcome == Outcome::StatementsFailed) {
                    heldBack[index] = std::move(result);
                    return RestoreFileOutcome::TryAgainLater;
                }
                if (!Account(result)) {
                    noConnection = true;
                    return RestoreFileOutcome::Stop;
                }
                return stopped_ ? RestoreFileOutcome::Stop : RestoreFileOutcome::Next;
            },
            [&](std::size_t index) { Account(heldBack[index]); });
        if (noConnection) return Summary(files.size(), kExitFailure);
        return Summary(files.size(), failedFiles_ > 0 || stopped_ ? kExitPartial : kExitSuccess);
    }

private:
    // ConnectionLost: the file ended with its connection (the next file connects again);
    // NoConnection: that new connect failed, and the run ends.
    // Interrupted: a stop request ended the file.
    enum class Outcome { Done, StatementsFailed, Damaged, Incomplete, Stopped, ConnectionLost, NoConnection, Interrupted };
    struct FileResult {
        Outcome outcome = Outcome::Done;
        std::string name;               // the file as reported
        int failures = 0;               // statements the server rejected
        std::vector<std::string> held;  // their reports, when held back
    };

    void Report(const std::exception& e, const std::string& sql, TErrorAction& action) {
        ++current_.failures;
        const std::string line = "restore " + current_.name + " FAILED: " + FirstStatementLine(sql) + ": " + e.what();
        if (quiet_) current_.held.push_back(line);
        else std::cerr << line << "\n";
        action = stopOnError_ ? eaAbort : eaContinue;
    }

    // Runs one file; `quiet` holds the reports of rejected statements back in the result.
    FileResult RunFile(const std::string& file, bool quiet) {
        current_ = FileResult{};
        current_.name = file == "-" ? kStandardInputName : file;
        quiet_ = quiet;
        current_.outcome = RunCurrent(file);
        if (current_.outcome == Outcome::Done && current_.failures > 0) current_.outcome = Outcome::StatementsFailed;
        return std::move(current_);
    }

    Outcome RunCurrent(const std::string& file) {
        const std::string& name = current_.name;
        std::unique_ptr<FileScriptSource> checked;
        if (CheckedAhead(file)) {
            // Unreadable files are left to the runner, which ends them with the system's message.
            // The run reads the very file that was checked (run/checked_script.h).
            CheckedScript script = OpenCheckedScript(file);
            const BackupFileCheck& check = script.check;
            if (check.state == BackupFileState::Damaged) {
                std::cerr << "restore " << name << " DAMAGED: " << check.reason << "\n";
                return Outcome::Damaged;
            }
            if (check.state == BackupFileState::Incomplete) {
                std::cerr << "restore " << name << " INCOMPLETE: " << check.reason << "\n";
                return Outcome::Incomplete;
            }
            checked = std::move(script.source);
        }
        try {
            if (reconnect_) {
                connection_.Connect();
                if (parallel_) parallel_->Reconnect();
                reconnect_ = false;
            }
            if (stopRequested_) throw Interruption();
            std::unique_ptr<FileScriptSource> source = checked ? std::move(checked) : OpenScript(file);
            // The display reads the source's count until the source goes.
            struct Shown {
                CliProgress& progress;
                ~Shown() { progress.Unfollow(); }
            } shown{progress_};
            progress_.SetItem(name);
            progress_.Follow(CliProgress::Unit::Bytes, source->Size(),
                             [read = source.get()] { return read->BytesRead(); });
            if (parallel_) parallel_->RestoreFromSource(*source);
            else dump_.RestoreFromSource(*source);
            if (stopRequested_) throw Interruption();
        } catch (const Interruption&) {
            std::cerr << "restore " << name << " STOPPED: stop requested\n";
            return Outcome::Interrupted;
        } catch (const IncompleteScriptError& e) {
            std::cerr << "restore " << name << " INCOMPLETE: " << e.Reason() << "\n";
            return Outcome::Incomplete;
        } catch (const DatabaseError& e) {
            if (reconnect_) {
                std::cerr << "dumpvakt-cli restore: " << ConnectFailureText(arguments_, e) << "\n";
                return Outcome::NoConnection;
            }
            std::cerr << "restore " << name << " STOPPED: " << e.what() << "\n";
            return IsConnectionLost(e.errorNumber()) ? Outcome::ConnectionLost : Outcome::Stopped;
        } catch (const std::exception& e) {
            // A character the scanner cannot place, or a read error: the file ends here.
            std::cerr << "restore " << name << " STOPPED: " << e.what() << "\n";
            return Outcome::Stopped;
        }
        return Outcome::Done;
    }

    // Counts a file's outcome and prints its held reports; false when the run cannot go on (no
    // connection).
    bool Account(const FileResult& result) {
        if (result.outcome == Outcome::NoConnection) return false;
        for (const std::string& line : result.held) std::cerr << line << "\n";
        if (result.outcome == Outcome::Done) {
            if (!quietRun_) std::cerr << "restore " << result.name << "\n";
            return true;
        }
        ++failedFiles_;
        failedStatements_ += result.failures;
        if (result.outcome == Outcome::Incomplete) ++incompleteFiles_;
        if (result.outcome == Outcome::Damaged) ++damagedFiles_;
        if (result.outcome == Outcome::Stopped || result.outcome == Outcome::ConnectionLost) ++failedStatements_;
        if (result.outcome == Outcome::Interrupted) interrupted_ = true;
        stopped_ = stopOnError_ || interrupted_;
        reconnect_ = result.outcome == Outcome::ConnectionLost;
        return true;
    }

    int Summary(std::size_t fileCount, int status) const {
        if (failedFiles_ > 0)
            std::cerr << "dumpvakt-cli restore: " << failedStatements_ << " failing statement(s) in " << failedFiles_
                      << " of " << fileCount << " files"
                      << (incompleteFiles_ > 0 ? ", " + std::to_string(incompleteFiles_) + " incomplete" : "")
                      << (damagedFiles_ > 0 ? ", " + std::to_string(damagedFiles_) + " damaged" : "")
                      << (interrupted_ ? "; stopped on request" : stopped_ ? "; stopped at the first" : "") << "\n";
        return status;
    }

    MySqlConnection& connection_;
    const ConnectionArguments& arguments_;
    bool stopOnError_;
    bool quietRun_;  // --quiet: no line for a file that ran cleanly
    CliProgress& progress_;
    struct Interruption {};

    TMyDump dump_;
    std::unique_ptr<ParallelRestore> parallel_;  // --jobs above 1
    std::atomic<bool> stopRequested_{false};
    bool interrupted_ = false;
    FileResult current_;     // the file being run
    bool quiet_ = false;     // hold the current file's reports back
    bool reconnect_ = false; // the last file lost the connection
    int failedStatements_ = 0;
    int failedFiles_ = 0;
    int incompleteFiles_ = 0;
    int damagedFiles_ = 0;
    bool stopped_ = false;
};

}  // namespace

int RunRestoreCommand(const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = ConnectionOptionSpecs();
    specs.push_back({"stop-on-error", false});
    specs.push_back({"jobs", true});
    specs.push_back({"progress", false});
    specs.push_back({"quiet", false});
    ConnectionArguments connectionArguments;
    std::vector<std::string> files;
    bool stopOnError = false;
    int jobs = 1;
    bool progressForced = false;
    bool quiet = false;
    try {
        const ParsedOptions options = ParseOptions(args, specs);
        if (options.Has("help")) {
            std::cout << kRestoreUsage << ConnectionOptionsHelp();
            return kExitSuccess;
        }
        connectionArguments = ConnectionArgumentsFrom(options);
        files = options.Positional();
        if (files.empty()) throw UsageError("no script file given");
        if (std::count(files.begin(), files.end(), "-") > 1) throw UsageError("standard input (-) can be read only once");
        stopOnError = options.Has("stop-on-error");
        jobs = static_cast<int>(WholeNumberOption(options, "jobs", 1, kMaxJobs, 1));
        progressForced = options.Has("progress");
        quiet = options.Has("quiet");
    } catch (const UsageError& e) {
        std::cerr << "dumpvakt-cli restore: " << e.what() << "\n" << kRestoreUsage;
        return kExitFailure;
    }

    // Every file must be readable before the first statement runs.
    for (const std::string& file : files) {
        try {
            CheckReadable(file);
        } catch (const std::exception& e) {
            return Fail("cannot read " + std::string(e.what()));
        }
    }

    // Both forms of one table's file: only one runs (run/table_file_forms.h).
    for (const SkippedTableFileForm& s : DropOtherTableFileForms(files))
        if (!quiet)
            std::cerr << "restore " << s.skipped << " SKIPPED: " << s.chosen << " is the same table's file and runs ("
                  << (s.listed ? "its folder's manifest lists it" : "it was written later") << ")\n";

    std::string password;
    try {
        password = ReadPassword(connectionArguments);
    } catch (const UsageError& e) {
        return Fail(e.what());
    }
    // Before any thread starts, so that every thread leaves the stop signals to it.
    StopSignal stopSignal;
    MySqlConnection connection(ToConnectionOptions(connectionArguments, std::move(password)));
    try {
        connection.Connect();
    } catch (const DatabaseError& e) {
        return Fail(ConnectFailureText(connectionArguments, e));
    }
    // After the stop signal's set-up, so that its thread leaves the signals to it too.
    CliProgress progress(CliProgress::Wanted(progressForced, quiet), "restore");
    RestoreRun run(connection, connectionArguments, stopOnError, jobs, quiet, progress);
    try {
        run.ConnectWorkers();
    } catch (const DatabaseError& e) {
        return Fail(ConnectFailureText(connectionArguments, e));
    }
    stopSignal.OnStop([&run] { run.RequestStop(); });
    const int status = run.Run(files);
    stopSignal.OnStop(nullptr);
    return status;
}

}  // namespace dumpvakt::cli
