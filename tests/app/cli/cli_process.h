// Runs the built dumpvakt-cli as a process for the command-line tests: standard input from
// /dev/null (so no password prompt can wait), standard output and error captured together.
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

// `arguments` is shell text: quote paths that may hold blanks.
inline CliRun RunCli(const std::string& arguments) {
#ifdef DUMPVAKT_CLI_PATH
    const char* cli = DUMPVAKT_CLI_PATH;
#else
    const char* cli = std::getenv("DUMPVAKT_CLI");
    if (!cli) return {-1, "DUMPVAKT_CLI is not set"};
#endif
    TempDir scratch;
    const auto outputFile = scratch.path() / "output.txt";
    const std::string command =
        std::string("'") + cli + "' " + arguments + " < /dev/null > '" + outputFile.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::ReadFile(outputFile)};
}

}  // namespace dumpvakt::testing
