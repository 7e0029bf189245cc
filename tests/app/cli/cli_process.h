// Runs the built dumpvakt-cli as a process for the command-line tests: without a controlling
// terminal (setsid, so no password prompt can wait), standard input from /dev/null unless the test
// gives a file, standard output and error captured together.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dump/client/mysql_connection.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

struct CliRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

inline const char* CliPath() {
#ifdef DUMPVAKT_CLI_PATH
    return DUMPVAKT_CLI_PATH;
#else
    return std::getenv("DUMPVAKT_CLI");
#endif
}

// Runs `script` with bash, $CLI naming the built dumpvakt-cli.
inline CliRun RunWithCli(const std::string& script) {
    if (!CliPath()) return {-1, "DUMPVAKT_CLI is not set"};
    TempDir scratch;
    const auto scriptFile = scratch.WriteFile("run.sh", "CLI='" + std::string(CliPath()) + "'\n" + script + "\n");
    const auto outputFile = scratch.path() / "output.txt";
    const std::string command = "setsid --wait bash '" + scriptFile.string() + "' > '" + outputFile.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::ReadFile(outputFile)};
}

// Runs dumpvakt-cli with `arguments` (shell text) as a child of this process and reads its peak
// resident memory from the child's own resource usage (wait4), in KiB.
struct MeasuredCliRun {
    CliRun run;
    long peakKiB = -1;
};
inline MeasuredCliRun RunCliMeasured(const std::string& arguments) {
    if (!CliPath()) return {{-1, "DUMPVAKT_CLI is not set"}, -1};
    TempDir scratch;
    const std::string outputFile = (scratch.path() / "output.txt").string();
    const std::string command = "exec '" + std::string(CliPath()) + "' " + arguments + " < /dev/null > '" + outputFile +
                                "' 2>&1";
    const pid_t child = fork();
    if (child == 0) {
        setsid();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return {{-1, "cannot run dumpvakt-cli"}, -1};
    return {{WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::ReadFile(outputFile)}, usage.ru_maxrss};
}

// `arguments` is shell text: quote paths that may hold blanks.
inline CliRun RunCli(const std::string& arguments, const std::string& input = "/dev/null") {
    return RunWithCli("\"$CLI\" " + arguments + " < '" + input + "'");
}

// The connection options of a CLI command line for `database` on the test server (or on `port`,
// a proxy in front of it).
inline std::string Connection(const TestServer& server, const std::string& database, unsigned port = 0) {
    return "--host " + server.host + " --port " + std::to_string(port ? port : server.port) + " --user " + server.user +
           " --database " + database;
}

// The names in a folder.
inline std::set<std::string> FilesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// The rows of a query, each row's values joined with "|", NULL as "NULL".
inline std::vector<std::string> Column(MySqlConnection& c, const std::string& sql) {
    std::vector<std::string> values;
    auto rows = c.OpenQuery(sql, false);
    while (rows->Next()) {
        std::string row;
        for (std::size_t i = 0; i < rows->Columns().size(); ++i)
            row += (i ? "|" : "") + (rows->IsNull(i) ? std::string("NULL") : std::string(rows->Value(i)));
        values.push_back(row);
    }
    return values;
}

}  // namespace dumpvakt::testing
