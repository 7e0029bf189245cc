// What the process tests of "dumpvakt auto" share: the demo administrator's address, running a
// shell command line with its arguments quoted for the shell, loading the demo suite database and
// running the program's unattended run.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "test_server.h"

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

// Loads the demo suite database into `database`, with `user` as the suite's person who logs on and
// the demo administrator; the mariadb client's exit status.
inline int LoadDemoSuite(const TestServer& server, const std::string& database, const std::string& user) {
    const char* source = std::getenv("DUMPVAKT_SOURCE_DIR");
    return RunShell("MYSQL_PWD=" + Quoted(server.password) + " mariadb --no-defaults -h " + server.host + " -P " +
                    std::to_string(server.port) + " -u " + Quoted(server.user) + " --init-command=" +
                    Quoted("SET @logon_user='" + user + "', @admin_email='" + kAdminEmail + "'") + " " +
                    Quoted(database) + " < " +
                    Quoted(std::string(source ? source : ".") + "/scripts/demo-suite-database.sql"));
}

// "dumpvakt auto" without a display, run in `folder` + "work" with the settings under `folder` +
// "appdata" (`folder` ends in "/"), ended after 300 seconds (status 124 then); standard output
// to `folder` + "output.txt", standard error to `folder` + "errors.txt". Its exit status.
inline int RunAutoIn(const std::string& folder) {
    return RunShell("cd " + Quoted(folder + "work") + " && env -u DISPLAY -u WAYLAND_DISPLAY APPDATA=" +
                    Quoted(folder + "appdata") + " HOME=" + Quoted(folder + "work") +
                    " QT_QPA_PLATFORM=offscreen timeout 300 " + Quoted(DUMPVAKT_PATH) + " auto > " +
                    Quoted(folder + "output.txt") + " 2> " + Quoted(folder + "errors.txt"));
}

}  // namespace dumpvakt::testing
