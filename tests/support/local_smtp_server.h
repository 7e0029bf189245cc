// A mail server on 127.0.0.1 for one test: smtp_test_server.py (Debian's python3-aiosmtpd) in
// its own process on a free port, stopped by its process id when the object goes. What it
// received is read from its folder: the mails as mail-N.eml, the client's AUTH, MAIL, RCPT and
// DATA commands in events.txt. MakeCertificate makes a self-signed certificate for 127.0.0.1
// with openssl, for the TLS modes.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace dumpvakt::testing {

// A quoted-printable text decoded: "=XX" is the byte XX, "=" at a line end joins two lines.
inline std::string DecodeQuotedPrintable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;
        } else {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

class LocalSmtpServer {
public:
    enum class Tls { None, StartTls, Implicit };
    struct Options {
        Tls tls = Tls::None;
        std::string auth;  // "user:password" offers and requires AUTH
        bool silent = false;
        int port = 0;  // 0: a free port
        std::vector<std::string> refuse;  // recipients answered with 550
        bool dropAtData = false;  // the connection dropped once the message has come
    };
    static Options With(Tls tls, std::string auth = {}, bool silent = false, int port = 0) {
        Options options;
        options.tls = tls;
        options.auth = std::move(auth);
        options.silent = silent;
        options.port = port;
        return options;
    }

    // `folder` is the server's own, made empty; `certificate` the folder MakeCertificate wrote.
    LocalSmtpServer(const std::filesystem::path& folder, const Options& options,
                    const std::filesystem::path& certificate = {})
        : folder_(folder) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const std::filesystem::path ready = folder_ / "port";
        std::vector<std::string> args = {"/usr/bin/python3", Script(), "--dir", folder_.string(), "--ready",
                                         ready.string()};
        if (options.tls != Tls::None) {
            args.insert(args.end(), {"--tls", options.tls == Tls::StartTls ? "starttls" : "implicit", "--cert",
                                     (certificate / "cert.pem").string(), "--key", (certificate / "key.pem").string()});
        }
        if (!options.auth.empty()) args.insert(args.end(), {"--auth", options.auth});
        if (options.silent) args.push_back("--silent");
        if (options.port != 0) args.insert(args.end(), {"--port", std::to_string(options.port)});
        for (const std::string& address : options.refuse) args.insert(args.end(), {"--refuse", address});
        if (options.dropAtData) args.push_back("--drop-at-data");

        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::ifstream in(ready);
        in >> port_;
    }
    ~LocalSmtpServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    LocalSmtpServer(const LocalSmtpServer&) = delete;
    LocalSmtpServer& operator=(const LocalSmtpServer&) = delete;

    // 0 when the server did not start.
    int port() const { return port_; }
    std::string Events() const { return Read(folder_ / "events.txt"); }
    // The received mails in the order they came.
    std::vector<std::string> Mails() const {
        std::vector<std::string> mails;
        for (int i = 1; std::filesystem::exists(folder_ / ("mail-" + std::to_string(i) + ".eml")); ++i)
            mails.push_back(Read(folder_ / ("mail-" + std::to_string(i) + ".eml")));
        return mails;
    }

    // A self-signed certificate and its key for 127.0.0.1 and localhost in `folder` (cert.pem,
    // key.pem); false when openssl failed.
    static bool MakeCertificate(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                                    "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                                    (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() +
                                    "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // Whether Debian's aiosmtpd is there for /usr/bin/python3.
    static bool Available() {
        return std::system("/usr/bin/python3 -c 'import aiosmtpd' > /dev/null 2>&1") == 0;
    }

private:
    static std::string Script() {
        const char* source = std::getenv("DUMPVAKT_SOURCE_DIR");
        return std::string(source ? source : ".") + "/tests/support/smtp_test_server.py";
    }
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::filesystem::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace dumpvakt::testing
