// Runs the built dumpvakt-cli as a process for the command-line tests: without a controlling
// terminal (setsid, so no password prompt can wait), standard input from /dev/null unless the test
// gives a file, standard output and error captured together.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "temp_dir.h"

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

// `arguments` is shell text: quote paths that may hold blanks.
inline CliRun RunCli(const std::string& arguments, const std::string& input = "/dev/null") {
    return RunWithCli("\"$CLI\" " + arguments + " < '" + input + "'");
}

}  // namespace dumpvakt::testing
