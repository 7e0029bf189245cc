// The subcommands of dumpvakt-cli. Each takes the arguments after its own name and returns the
// process exit status (cli_options.h: kExitSuccess, kExitFailure, kExitPartial).
#pragma once

#include <string>
#include <vector>

namespace dumpvakt::cli {

int RunBackupCommand(const std::vector<std::string>& args);
int RunRestoreCommand(const std::vector<std::string>& args);
int RunVerifyCommand(const std::vector<std::string>& args);

}  // namespace dumpvakt::cli
