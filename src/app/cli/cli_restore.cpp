// dumpvakt-cli restore: runs SQL script files against a database with the script runner, one after
// the other over one connection. Every file is checked for reading before any statement runs. A
// failing statement is reported on standard error (the file, the statement's first line that is
// not a comment, the server's message) and the run goes on, unless --stop-on-error is given.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "database/client/mysql_connection.h"
#include "dump/my_dump.h"
#include "dump/script_source.h"

namespace dumpvakt::cli {

namespace {

const char* kRestoreUsage =
    "Usage: dumpvakt-cli restore --user USER --database DB [--host HOST] [--port PORT]\n"
    "                            [--stop-on-error] [--compress] FILE.sql...\n"
    "Runs each FILE against DB, statement by statement. A failing statement is reported with its\n"
    "file, its first line and the server's message, and the run goes on with the next statement.\n"
    "Exit status: 0 every statement succeeded; 1 usage error, connection or login failed, a file\n"
    "missing or unreadable (nothing is run then); 2 some statement failed or a file holds a\n"
    "character that cannot be read as SQL.\n"
    "Options:\n"
    "  --stop-on-error    end the whole run at the first failing statement\n";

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

}  // namespace

int RunRestoreCommand(const std::vector<std::string>& args) {
    std::vector<OptionSpec> specs = ConnectionOptionSpecs();
    specs.push_back({"stop-on-error", false});
    ConnectionArguments connectionArguments;
    std::vector<std::string> files;
    bool stopOnError = false;
    try {
        const ParsedOptions options = ParseOptions(args, specs);
        if (options.Has("help")) {
            std::cout << kRestoreUsage << ConnectionOptionsHelp();
            return kExitSuccess;
        }
        connectionArguments = ConnectionArgumentsFrom(options);
        files = options.Positional();
        if (files.empty()) throw UsageError("no script file given");
        stopOnError = options.Has("stop-on-error");
    } catch (const UsageError& e) {
        std::cerr << "dumpvakt-cli restore: " << e.what() << "\n" << kRestoreUsage;
        return kExitFailure;
    }

    // Every file must be readable before the first statement runs.
    for (const std::string& file : files) {
        try {
            FileScriptSource source(file);
            char probe;
            source.Read(&probe, 1);
        } catch (const std::exception& e) {
            return Fail("cannot read " + std::string(e.what()));
        }
    }

    std::string password;
    try {
        password = ReadPassword();
    } catch (const UsageError& e) {
        return Fail(e.what());
    }
    MySqlConnection connection(ToConnectionOptions(connectionArguments, std::move(password)));
    try {
        connection.Connect();
    } catch (const DatabaseError& e) {
        return Fail(ConnectFailureText(connectionArguments, e));
    }

    TMyDump dump;
    dump.SetConnection(&connection);
    std::string currentFile;
    int failedStatements = 0;
    int failedFiles = 0;
    bool stopped = false;
    dump.OnError = [&](TDADump&, const std::exception& e, const std::string& sql, TErrorAction& action) {
        ++failedStatements;
        std::cerr << "restore " << currentFile << " FAILED: " << FirstStatementLine(sql) << ": " << e.what() << "\n";
        action = stopOnError ? eaAbort : eaContinue;
        stopped = stopOnError;
    };
    for (const std::string& file : files) {
        currentFile = file;
        const int failedBefore = failedStatements;
        try {
            dump.RestoreFromFile(file);
        } catch (const std::exception& e) {
            // A character the scanner cannot place, or a read error: the file ends here.
            ++failedStatements;
            stopped = stopOnError;
            std::cerr << "restore " << file << " STOPPED: " << e.what() << "\n";
        }
        if (failedStatements == failedBefore)
            std::cerr << "restore " << file << "\n";
        else
            ++failedFiles;
        if (stopped) break;
    }
    if (failedStatements > 0) {
        std::cerr << "dumpvakt-cli restore: " << failedStatements << " failing statement(s) in " << failedFiles
                  << " of " << files.size() << " files" << (stopped ? "; stopped at the first" : "") << "\n";
        return kExitPartial;
    }
    return kExitSuccess;
}

}  // namespace dumpvakt::cli
