#include "app/cli/cli_options.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace dumpvakt::cli {

std::string ParsedOptions::Value(std::string_view name, const std::string& fallback) const {
    auto it = values_.find(std::string(name));
    if (it == values_.end() || it->second.empty()) return fallback;
    return it->second.back();
}

std::vector<std::string> ParsedOptions::Values(std::string_view name) const {
    auto it = values_.find(std::string(name));
    return it == values_.end() ? std::vector<std::string>() : it->second;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.positional_.insert(parsed.positional_.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            parsed.positional_.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (name == "password")
            throw UsageError("the password is never taken from the command line: set DUMPVAKT_PASSWORD "
                             "or type it at the prompt");
        const OptionSpec* option = nullptr;
        for (const OptionSpec& s : specs)
            if (s.name == name) option = &s;
        if (!option) throw UsageError("unknown option --" + name);
        std::string value;
        if (!option->takesValue) {
            if (equals != std::string::npos) throw UsageError("option --" + name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
            value = args[++i];
        }
        auto& values = parsed.values_[name];
        if (!values.empty() && !option->repeatable) throw UsageError("option --" + name + " is given more than once");
        values.push_back(std::move(value));
    }
    return parsed;
}

std::vector<OptionSpec> ConnectionOptionSpecs() {
    return {{"host"},         {"port"},           {"user"}, {"database"}, {"compress", false}, {"connect-timeout"},
            {"net-timeout"}, {"help", false}};
}

std::string ConnectionOptionsHelp() {
    return "  --host HOST        database server (default 127.0.0.1)\n"
           "  --port PORT        server port (default 3306)\n"
           "  --user USER        database user (required)\n"
           "  --database DB      database to work on (required)\n"
           "  --compress         compress the traffic with the server\n"
           "  --connect-timeout SECONDS\n"
           "                     give up reaching the server after SECONDS (default 10)\n"
           "  --net-timeout SECONDS\n"
           "                     give up when the server does not answer a read or write for\n"
           "                     SECONDS (default 600; longer than the longest single statement)\n"
           "  --help             show this text\n"
           "Options take their value as \"--name value\" or \"--name=value\".\n"
           "The password is read from the environment variable DUMPVAKT_PASSWORD or, on a terminal,\n"
           "asked for without echo; it is never taken from the command line.\n";
}

unsigned WholeNumberOption(const ParsedOptions& options, const std::string& name, unsigned low, unsigned high,
                           unsigned fallback) {
    if (!options.Has(name)) return fallback;
    const std::string text = options.Value(name);
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw UsageError("--" + name + " must be a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

ConnectionArguments ConnectionArgumentsFrom(const ParsedOptions& options) {
    ConnectionArguments arguments;
    arguments.host = options.Value("host", arguments.host);
    if (arguments.host.empty()) throw UsageError("--host must not be empty");
    arguments.port = WholeNumberOption(options, "port", 1, 65535, arguments.port);
    arguments.connectTimeout =
        WholeNumberOption(options, "connect-timeout", 1, kMaxTimeoutSeconds, arguments.connectTimeout);
    arguments.netTimeout = WholeNumberOption(options, "net-timeout", 1, kMaxTimeoutSeconds, arguments.netTimeout);
    arguments.user = options.Value("user");
    if (arguments.user.empty()) throw UsageError("--user is required");
    arguments.database = options.Value("database");
    if (arguments.database.empty()) throw UsageError("--database is required");
    arguments.compress = options.Has("compress");
    return arguments;
}

namespace {

// Puts the terminal back into echo mode however the prompt ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string ReadPassword() {
    if (const char* fromEnvironment = std::getenv("DUMPVAKT_PASSWORD")) return fromEnvironment;
    const char* noPassword = "no password: set the environment variable DUMPVAKT_PASSWORD or run on a terminal";
    FileDescriptor tty(open("/dev/tty", O_RDWR | O_CLOEXEC));
    if (tty.get() < 0) throw UsageError(noPassword);
    const std::string prompt = "Password: ";
    if (write(tty.get(), prompt.data(), prompt.size()) < 0) throw UsageError(noPassword);
    std::string password;
    {
        EchoOff echoOff(tty.get());
        char c;
        for (;;) {
            const ssize_t n = read(tty.get(), &c, 1);
            if (n <= 0 || c == '\n' || c == '\r') break;
            password += c;
        }
    }
    if (write(tty.get(), "\n", 1) < 0) {
        // The line break after the prompt is cosmetic.
    }
    return password;
}

MySqlConnectionOptions ToConnectionOptions(const ConnectionArguments& arguments, std::string password) {
    MySqlConnectionOptions options;
    options.host = arguments.host;
    options.port = arguments.port;
    options.user = arguments.user;
    options.password = std::move(password);
    options.database = arguments.database;
    options.compress = arguments.compress;
    options.connectTimeout = arguments.connectTimeout;
    options.netTimeout = arguments.netTimeout;
    return options;
}

std::string ConnectFailureText(const ConnectionArguments& arguments, const std::exception& error) {
    return "cannot connect to " + arguments.host + ":" + std::to_string(arguments.port) + " as " + arguments.user +
           ": " + error.what();
}

}  // namespace dumpvakt::cli
