// What the process tests of "dumpvakt auto" share: the demo administrator's address and running a
// shell command line with its arguments quoted for the shell.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace dumpvakt::testing {

inline const char* const kAdminEmail = "kari@fjordkontor-demo.no";

// The text as one shell word.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell command line; its exit status.
inline int RunShell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dumpvakt::testing
