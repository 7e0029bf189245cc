// dumpvakt-cli: the command-line front end over the dump engine, for scripts, cron and benchmarks.
// The first argument names the subcommand; the rest are its options.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli_commands.h"
#include "app/cli/cli_options.h"
#include "app/cli/printable_output.h"
#include "compression/zstd_script_source.h"

namespace {

const char* kUsage =
    "Usage: dumpvakt-cli COMMAND [OPTIONS]\n"
    "Commands:\n"
    "  backup    write one SQL dump file per table of a database\n"
    "  restore   run SQL script files against a database\n"
    "  verify    check backup files against their manifest and for their closing lines\n"
    "Run \"dumpvakt-cli COMMAND --help\" for the options of a command.\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace dumpvakt::cli;
    // Restores and checks read zstd-compressed files as well as plain ones.
    dumpvakt::InstallZstdDecoding();
    // Names from the database never steer the terminal.
    const PrintableOutput printable;
    if (argc < 2) {
        std::cerr << kUsage;
        return kExitFailure;
    }
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "help") {
        std::cout << kUsage;
        return kExitSuccess;
    }
    if (command == "backup") return RunBackupCommand(args);
    if (command == "restore") return RunRestoreCommand(args);
    if (command == "verify") return RunVerifyCommand(args);
    std::cerr << "dumpvakt-cli: unknown command \"" << command << "\"\n" << kUsage;
    return kExitFailure;
}
