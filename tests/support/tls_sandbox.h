// A second sandbox server with TLS, for the tests of encrypted connections: a certificate
// authority, a server certificate it signed (for 127.0.0.1 and localhost) and a second authority
// that signed nothing of this server, all made with openssl in a temporary folder; the server is
// started by scripts/mariadb-sandbox.sh --tls-dir and stopped again when the object goes.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

class TlsSandbox {
public:
    TlsSandbox() {
        const char* source = std::getenv("DUMPVAKT_SOURCE_DIR");
        script_ = std::string(source ? source : ".") + "/scripts/mariadb-sandbox.sh";
        const std::string d = "'" + dir_.path().string() + "'";
        const std::string make =
            "set -e; cd " + d + "; exec >openssl.log 2>&1\n"
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=dumpvakt-test-ca -keyout ca-key.pem -out ca.pem\n"
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other-ca -keyout other-key.pem -out other-ca.pem\n"
            "openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server-key.pem -out server.csr\n"
            "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.ext\n"
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 2 "
            "-extfile san.ext -out server-cert.pem\n"
            "chmod 644 server-key.pem\n";
        if (Shell(make) != 0) {
            error_ = "openssl failed: " + TempDir::ReadFile(dir_.path() / "openssl.log");
            return;
        }
        if (Shell(Env() + "bash '" + script_ + "' start --tls-dir " + d + " > " + d + "/start.log 2>&1") != 0) {
            error_ = "the TLS sandbox did not start: " + TempDir::ReadFile(dir_.path() / "start.log");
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
    ~TlsSandbox() { Shell(Env() + "bash '" + script_ + "' stop >/dev/null 2>&1"); }
    TlsSandbox(const TlsSandbox&) = delete;
    TlsSandbox& operator=(const TlsSandbox&) = delete;

    // Empty when the server runs; otherwise why it does not.
    const std::string& error() const { return error_; }
    const TestServer& server() const { return *server_; }
    std::string ca() const { return (dir_.path() / "ca.pem").string(); }
    std::string otherCa() const { return (dir_.path() / "other-ca.pem").string(); }
    const TempDir& dir() const { return dir_; }

private:
    static int Shell(const std::string& command) {
        const int status = std::system(("bash -c '" + Escaped(command) + "'").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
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
