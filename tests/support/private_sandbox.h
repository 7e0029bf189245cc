// A sandbox server of a test's own, for tests that need a server setting that the shared sandbox
// must not change under the tests running beside it (TLS, a small max_allowed_packet): started by
// scripts/mariadb-sandbox.sh with the given start options and its state in a temporary folder,
// stopped again when the object goes.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

class PrivateSandbox {
public:
    // `startOptions`: further options of "mariadb-sandbox.sh start", already quoted for the shell.
    explicit PrivateSandbox(const std::string& startOptions = "") {
        const char* source = std::getenv("DUMPVAKT_SOURCE_DIR");
        script_ = std::string(source ? source : ".") + "/scripts/mariadb-sandbox.sh";
        const std::string d = "'" + dir_.path().string() + "'";
        if (Shell(Env() + "bash '" + script_ + "' start " + startOptions + " > " + d + "/start.log 2>&1") != 0) {
            error_ = "the private sandbox did not start: " + TempDir::ReadFile(dir_.path() / "start.log");
            return;
        }
        if (Shell(Env() + "bash '" + script_ + "' env > " + d + "/env.txt") != 0) {
            error_ = "no sandbox environment";
            return;
        }
        std::istringstream lines(TempDir::ReadFile(dir_.path() / "env.txt"));
        std::string line;
        TestServer server;
        while (std::getline(lines, line)) {
            // "export NAME=value", the value quoted by printf %q (the sandbox's values have no blanks).
            const std::size_t equals = line.find('=');
            if (!line.starts_with("export ") || equals == std::string::npos) continue;
            const std::string name = line.substr(7, equals - 7), value = line.substr(equals + 1);
            if (name == "DUMPVAKT_DB_HOST") server.host = value;
            if (name == "DUMPVAKT_DB_PORT") server.port = static_cast<unsigned>(std::stoul(value));
            if (name == "DUMPVAKT_DB_USER") server.user = value;
            if (name == "DUMPVAKT_DB_PASSWORD") server.password = value;
            if (name == "DUMPVAKT_DB_SOCKET") server.socket = value;
        }
        server_ = server;
    }
    ~PrivateSandbox() { Shell(Env() + "bash '" + script_ + "' stop >/dev/null 2>&1"); }
    PrivateSandbox(const PrivateSandbox&) = delete;
    PrivateSandbox& operator=(const PrivateSandbox&) = delete;

    // Empty when the server runs; otherwise why it does not.
    const std::string& error() const { return error_; }
    const TestServer& server() const { return *server_; }

    static int Shell(const std::string& command) {
        const int status = std::system(("bash -c '" + Escaped(command) + "'").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static std::string Escaped(const std::string& text) {
        std::string out;
        for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out;
    }
    std::string Env() const { return "DUMPVAKT_SANDBOX_STATE='" + (dir_.path() / "sandbox.env").string() + "' "; }

    TempDir dir_;
    std::string script_;
    std::string error_;
    std::optional<TestServer> server_;
};

}  // namespace dumpvakt::testing
