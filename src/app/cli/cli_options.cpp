/*
 * Turns a subcommand's arguments into its settings and a database logon. ParseOptions checks each
 * "--name" against the command's OptionSpec list and collects the values by name and the other
 * arguments as positional ones in a ParsedOptions. ConnectionArgumentsFrom then merges those
 * values over what the option files give. ReadPassword finds the password, and ToConnectionOptions
 * hands everything to the connection. Each of these functions reports a bad argument by throwing
 * UsageError, which the commands catch and turn into a usage message and a failure status.
 */
#include "app/cli/cli_options.h"

#include <fcntl.h>
#include <pwd.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "dump/client/mysql_option_files.h"

namespace dumpvakt::cli {

// For an option given more than once, the last value wins. A flag is stored as one empty string,
// so for a given flag this returns "" rather than the fallback.
std::string ParsedOptions::Value(std::string_view name, const std::string& fallback) const {
    auto it = values_.find(std::string(name));
    if (it == values_.end() || it->second.empty()) return fallback;
    return it->second.back();
}

// Gives the values in the order they were given on the command line.
std::vector<std::string> ParsedOptions::Values(std::string_view name) const {
    auto it = values_.find(std::string(name));
    return it == values_.end() ? std::vector<std::string>() : it->second;
}

// Walks the arguments once, left to right. Anything not starting with "--", such as "-v", is kept
// as a positional argument.
ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "--" makes every argument after it positional, even ones that look like options.
        if (arg == "--") {
            parsed.positional_.insert(parsed.positional_.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (arg.rfind("--", 0) != 0 || arg.size() == 2) {
            parsed.positional_.push_back(arg);
            continue;
        }
        // The name runs from after "--" up to "=": "--jobs=4" has "=" at index 6, so the name is
        // substr(2, 4) = "jobs" and the value is "4".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        // Refused before the spec lookup, so no command can accept a password on the command line,
        // whatever its specs list.
        if (name == "password")
            throw UsageError("the password is never taken from the command line: set DUMPVAKT_PASSWORD "
                             "or type it at the prompt");
        const OptionSpec* option = nullptr;
        // The specs are searched in full, so if a name appeared twice the later spec would be
        // used.
        for (const OptionSpec& s : specs)
            if (s.name == name) option = &s;
        if (!option) throw UsageError("unknown option --" + name);
        std::string value;
        // A flag takes no "=value"; it stores an empty string so that Has() sees it.
        if (!option->takesValue) {
            if (equals != std::string::npos) throw UsageError("option --" + name + " takes no value");
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            // Without "=", the next argument is taken as the value even when it starts with "--":
            // "--dir --zstd" sets the folder to "--zstd".
            if (i + 1 >= args.size()) throw UsageError("option --" + name + " needs a value");
            value = args[++i];
        }
        auto& values = parsed.values_[name];
        // operator[] creates the entry, so the check fires only on the second occurrence of a
        // non-repeatable option.
        if (!values.empty() && !option->repeatable) throw UsageError("option --" + name + " is given more than once");
        values.push_back(std::move(value));
    }
    return parsed;
}

// The options that every command connecting to a server shares; the entries marked false are
// flags. "help" is here so that each command accepts --help.
std::vector<OptionSpec> ConnectionOptionSpecs() {
    return {{"host"},
            {"port"},
            {"socket"},
            {"user"},
            {"database"},
            {"compress", false},
            {"connect-timeout"},
            {"net-timeout"},
            {"defaults-file"},
            {"defaults-extra-file"},
            {"no-defaults", false},
            {"ssl", false},
            {"ssl-ca"},
            {"ssl-capath"},
            {"ssl-cert"},
            {"ssl-key"},
            {"ssl-verify-server-cert", false},
            {"help", false}};
}

std::string ConnectionOptionsHelp() {
    return "  --host HOST        database server (default localhost: the local socket)\n"
           "  --port PORT        server port (default 3306); with the host localhost, --port\n"
           "                     connects over TCP instead of the socket\n"
           "  --socket PATH      the server's socket when the host is localhost (default: the\n"
           "                     server's default socket)\n"
           "  --user USER        database user (default over the socket: the login name; over TCP\n"
           "                     required unless an option file gives it)\n"
           "  --database DB      database to work on (required)\n"
           "  --compress         compress the traffic with the server\n"
           "  --connect-timeout SECONDS\n"
           "                     give up reaching the server after SECONDS (default 10)\n"
           "  --net-timeout SECONDS\n"
           "                     give up when the server does not answer a read or write for\n"
           "                     SECONDS (default 600; longer than the longest single statement)\n"
           "  --ssl              encrypt the connection with TLS; fail when the server cannot\n"
           "  --ssl-ca FILE      certificate authorities (PEM) the server's certificate must\n"
           "                     verify against (implies --ssl)\n"
           "  --ssl-capath DIR   a folder of such certificates (implies --ssl)\n"
           "  --ssl-cert FILE    client certificate (PEM), for users created REQUIRE X509\n"
           "  --ssl-key FILE     the client certificate's private key (PEM)\n"
           "  --ssl-verify-server-cert\n"
           "                     also check that the server's certificate names the host (the\n"
           "                     system's certificate store when no --ssl-ca is given)\n"
           "  --defaults-file FILE\n"
           "                     read only this option file\n"
           "  --defaults-extra-file FILE\n"
           "                     read this option file after the usual ones\n"
           "  --no-defaults      read no option file\n"
           "  --help             show this text\n"
           "Options take their value as \"--name value\" or \"--name=value\".\n"
           "Option files: as the mariadb client, /etc/my.cnf, /etc/mysql/my.cnf (and what it\n"
           "includes) and ~/.my.cnf, groups [client], [client-server], [client-mariadb] and\n"
           "[dumpvakt-cli]; user, password, host, port, socket and the ssl keys are taken from them.\n"
           "A command-line option wins over a file.\n"
           "The password is read from the environment variable DUMPVAKT_PASSWORD, else from an\n"
           "option file, else, on a terminal, asked for without echo; it is never taken from the\n"
           "command line. Without any of them a logon over the socket goes without a password\n"
           "(e.g. root through unix_socket). An option file with a password that every account\n"
           "may read gets a warning.\n";
}

// from_chars accepts only decimal digits. A sign, empty text, trailing characters ("12abc") or a
// value too large for unsigned all fail, as does a number outside low..high, e.g. --jobs 17 with a
// high of 16. An absent option returns the fallback unchecked.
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

namespace {

// The name of the account the process runs as, the user a socket logon is known by.
std::string LoginName() {
    // Uses the effective user; gives an empty name when the account has no password-database
    // entry.
    if (const passwd* account = getpwuid(geteuid()); account && account->pw_name) return account->pw_name;
    return {};
}

OptionFileChoice OptionFileChoiceFrom(const ParsedOptions& options) {
    OptionFileChoice choice;
    choice.none = options.Has("no-defaults");
    choice.onlyFile = options.Value("defaults-file");
    choice.extraFile = options.Value("defaults-extra-file");
    choice.group = kOptionFileGroup;
    // --no-defaults conflicts with naming an option file, even an empty name.
    if (choice.none && (options.Has("defaults-file") || options.Has("defaults-extra-file")))
        throw UsageError("--no-defaults cannot be given with --defaults-file or --defaults-extra-file");
    // Catches "--defaults-file=" or an empty following argument, which Value would otherwise
    // return as "".
    if ((options.Has("defaults-file") && choice.onlyFile.empty()) ||
        (options.Has("defaults-extra-file") && choice.extraFile.empty()))
        throw UsageError("an option file must be named");
    return choice;
}

}  // namespace

ConnectionArguments ConnectionArgumentsFrom(const ParsedOptions& options) {
    const OptionFileChoice choice = OptionFileChoiceFrom(options);
    OptionFileValues file;
    try {
        file = ReadOptionFiles(choice);
    } catch (const std::runtime_error& e) {
        // Option-file errors become usage errors, so the callers handle a single kind of
        // exception.
        throw UsageError(e.what());
    }
    ConnectionArguments arguments;
    // A command-line value wins over the option file; without either, the struct's own default
    // host stays.
    arguments.host = options.Has("host") ? options.Value("host") : file.host.value_or(arguments.host);
    if (arguments.host.empty()) throw UsageError("--host must not be empty");
    // Only a command-line port is range-checked; the file's port, or the default, is passed as the
    // fallback.
    arguments.port = WholeNumberOption(options, "port", 1, 65535, file.port.value_or(arguments.port));
    arguments.socket = options.Has("socket") ? options.Value("socket") : file.socket.value_or("");
    if (options.Has("socket") && arguments.socket.empty()) throw UsageError("--socket must not be empty");
    // As the mariadb client: localhost is the socket unless a port of the command line asks for
    // TCP; any other host is TCP.
    arguments.tcp = arguments.host != "localhost" || (options.Has("port") && !options.Has("socket"));
    arguments.connectTimeout =
        WholeNumberOption(options, "connect-timeout", 1, kMaxTimeoutSeconds, arguments.connectTimeout);
    arguments.netTimeout = WholeNumberOption(options, "net-timeout", 1, kMaxTimeoutSeconds, arguments.netTimeout);
    arguments.user = options.Has("user") ? options.Value("user") : file.user.value_or("");
    // A socket logon without a user falls back to the login name; over TCP there is no fallback
    // and the next line fails.
    if (arguments.user.empty() && !arguments.tcp) arguments.user = LoginName();
    if (arguments.user.empty()) throw UsageError("--user is required (or a user in an option file)");
    // Kept for ReadPassword, which prefers the environment variable over it.
    arguments.filePassword = file.password;
    arguments.database = options.Value("database");
    if (arguments.database.empty()) throw UsageError("--database is required");
    arguments.compress = options.Has("compress");

    MySqlTlsOptions& tls = arguments.tls;
    // TLS starts from the option files. Each ssl-* value on the command line replaces the file's
    // value, and --ssl and --ssl-verify-server-cert can only turn checks on, never off.
    tls = file.tls;
    auto fileOrOption = [&options](const char* name, std::string& value) {
        if (!options.Has(name)) return;
        value = options.Value(name);
        if (value.empty()) throw UsageError(std::string("--") + name + " must not be empty");
    };
    fileOrOption("ssl-ca", tls.ca);
    fileOrOption("ssl-capath", tls.capath);
    fileOrOption("ssl-cert", tls.cert);
    fileOrOption("ssl-key", tls.key);
    tls.enabled = tls.enabled || options.Has("ssl");
    tls.verifyServerCert = tls.verifyServerCert || options.Has("ssl-verify-server-cert");

    // Only warns: the run goes on with the file's password.
    for (const std::string& exposed : PasswordFilesOthersCanRead(choice))
        std::cerr << "dumpvakt-cli: warning: the option file " << exposed
                  << " holds a password and every account on this machine can read it (chmod 600 " << exposed
                  << ")\n";
    return arguments;
}

namespace {

// Puts the terminal back into echo mode however the prompt ends.
class EchoOff {
public:
    // If the descriptor is not a terminal, tcgetattr fails, nothing is changed and the destructor
    // restores nothing. TCSAFLUSH also drops any input typed before the prompt.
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

// Closes the descriptor on every path out of ReadPassword, including the throws after the open.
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

// The order is: the environment (a variable set to an empty string still counts), then the option
// file, then a prompt on the controlling terminal.
std::string ReadPassword(const ConnectionArguments& arguments) {
    if (const char* fromEnvironment = std::getenv("DUMPVAKT_PASSWORD")) return fromEnvironment;
    if (arguments.filePassword) return *arguments.filePassword;
    const char* noPassword =
        "no password: set the environment variable DUMPVAKT_PASSWORD, put it in an option file or run on a terminal";
    FileDescriptor tty(open("/dev/tty", O_RDWR | O_CLOEXEC));
    if (tty.get() < 0) {
        // With no terminal, a socket logon goes on with no password (e.g. unix_socket
        // authentication); TCP fails.
        if (!arguments.tcp) return {};
        throw UsageError(noPassword);
    }
    const std::string prompt = "Password: ";
    if (write(tty.get(), prompt.data(), prompt.size()) < 0) throw UsageError(noPassword);
    std::string password;
    {
        EchoOff echoOff(tty.get());
        char c;
        for (;;) {
            // Reads one byte at a time, so nothing past the line end is consumed. Input stops at
            // newline, carriage return, end of file or a read error, keeping the bytes read so
            // far.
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

// Only copies the fields; the password is moved in so the caller's string is not duplicated.
MySqlConnectionOptions ToConnectionOptions(const ConnectionArguments& arguments, std::string password) {
    MySqlConnectionOptions options;
    options.host = arguments.host;
    options.port = arguments.port;
    options.tcp = arguments.tcp;
    options.unixSocket = arguments.socket;
    options.tls = arguments.tls;
    options.user = arguments.user;
    options.password = std::move(password);
    options.database = arguments.database;
    options.compress = arguments.compress;
    options.connectTimeout = arguments.connectTimeout;
    options.netTimeout = arguments.netTimeout;
    return options;
}

// Examples: "host:3306" over TCP, "localhost (the server's default socket)", or "localhost (socket
// PATH)" when --socket or an option file names one.
std::string ServerText(const ConnectionArguments& arguments) {
    if (arguments.tcp) return arguments.host + ":" + std::to_string(arguments.port);
    return arguments.host + (arguments.socket.empty() ? " (the server's default socket)" : " (socket " + arguments.socket + ")");
}

// Joins the server text, the user and the exception's message into one line.
std::string ConnectFailureText(const ConnectionArguments& arguments, const std::exception& error) {
    return "cannot connect to " + ServerText(arguments) + " as " + arguments.user + ": " + error.what();
}

}  // namespace dumpvakt::cli
