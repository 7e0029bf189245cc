// A second sandbox server with TLS, for the tests of encrypted connections: a certificate
// authority, a server certificate it signed (for 127.0.0.1 and localhost) and a second authority
// that signed nothing of this server, all made with openssl in a temporary folder; the server is
// started as a private sandbox (private_sandbox.h) with --tls-dir and stopped again when the object
// goes.
#pragma once

#include <optional>
#include <string>

#include "private_sandbox.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt::testing {

class TlsSandbox {
public:
    TlsSandbox() {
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
        if (PrivateSandbox::Shell(make) != 0) {
            error_ = "openssl failed: " + TempDir::ReadFile(dir_.path() / "openssl.log");
            return;
        }
        sandbox_.emplace("--tls-dir " + d);
        if (!sandbox_->error().empty()) error_ = "the TLS sandbox did not start: " + sandbox_->error();
    }

    // Empty when the server runs; otherwise why it does not.
    const std::string& error() const { return error_; }
    const TestServer& server() const { return sandbox_->server(); }
    std::string ca() const { return (dir_.path() / "ca.pem").string(); }
    std::string otherCa() const { return (dir_.path() / "other-ca.pem").string(); }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
    std::string error_;
    std::optional<PrivateSandbox> sandbox_;
};

}  // namespace dumpvakt::testing
