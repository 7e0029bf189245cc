// Command-line handling shared by the subcommands of dumpvakt-cli: options written "--name value"
// or "--name=value", the connection options every subcommand takes (also from the client option
// files, as the MariaDB clients read them), and the password, which comes from the environment
// variable DUMPVAKT_PASSWORD, an option file or a prompt without echo on the terminal and never
// from the command line.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dump/client/mysql_connection.h"

namespace dumpvakt::cli {

// Exit statuses of every subcommand.
constexpr int kExitSuccess = 0;   // everything was done
constexpr int kExitFailure = 1;   // usage error, connection or login failed, unknown database
constexpr int kExitPartial = 2;   // some items failed, the others were done

// A command line the subcommand cannot run with; the message says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OptionSpec {
    std::string name;          // without the leading "--"
    bool takesValue = true;    // false for a switch such as --compress
    bool repeatable = false;   // may be given more than once (values are kept in order)
};

class ParsedOptions {
public:
    bool Has(std::string_view name) const { return values_.find(std::string(name)) != values_.end(); }
    // The option's value, or `fallback` when it was not given.
    std::string Value(std::string_view name, const std::string& fallback = "") const;
    // Every value of a repeatable option, in command-line order.
    std::vector<std::string> Values(std::string_view name) const;
    const std::vector<std::string>& Positional() const { return positional_; }

private:
    friend ParsedOptions ParseOptions(const std::vector<std::string>&, const std::vector<OptionSpec>&);
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> positional_;
};

// Parses `args` (the arguments after the subcommand's name) against `specs`. Throws UsageError for
// an unknown option, a missing value, a value given to a switch, or a single option given twice.
// "--" ends the options; everything after it is positional.
ParsedOptions ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs);

// --host, --port, --socket, --user, --database, --compress, --connect-timeout, --net-timeout,
// the option-file choice (--defaults-file, --defaults-extra-file, --no-defaults), the TLS options
// (--ssl, --ssl-ca, --ssl-capath, --ssl-cert, --ssl-key, --ssl-verify-server-cert) and --help.
std::vector<OptionSpec> ConnectionOptionSpecs();
// Help lines for those options, ready to print under a subcommand's usage line.
std::string ConnectionOptionsHelp();

// The group of the option files read for dumpvakt-cli besides the client groups.
inline constexpr const char* kOptionFileGroup = "dumpvakt-cli";

struct ConnectionArguments {
    // "localhost" is the local socket (`socket`, or the server's default one) unless `tcp`.
    std::string host = "localhost";
    unsigned port = 3306;
    std::string socket;
    bool tcp = false;  // any host but localhost, or localhost with a --port of its own
    std::string user;
    std::optional<std::string> filePassword;  // the option files' password, when they hold one
    std::string database;
    bool compress = false;
    unsigned connectTimeout = 10;  // seconds to reach the server and get its greeting
    unsigned netTimeout = 600;     // seconds one read or write may wait on the server
    MySqlTlsOptions tls;
};

// The value of option --`name` as a whole number from `low` to `high`; `fallback` when the option
// is not given. Throws UsageError naming the range and the text given.
unsigned WholeNumberOption(const ParsedOptions& options, const std::string& name, unsigned low, unsigned high,
                           unsigned fallback);

// Takes the connection options out of `options` and the option files they choose; an option on
// the command line wins over a file, key by key. --database is required; the user comes from
// --user or a file, and over the local socket it defaults to the login name (the account the
// server's unix_socket logon knows); over TCP one of them must give it. The port must be a number
// from 1 to 65535 and a timeout a number of seconds from 1 to kMaxTimeoutSeconds. A file that
// holds a password and that every account may read is named in a warning on standard error.
// Throws UsageError (also for a named option file that cannot be read).
ConnectionArguments ConnectionArgumentsFrom(const ParsedOptions& options);

// The password: DUMPVAKT_PASSWORD when it is set, else the option files' password, else asked for
// on the process's terminal (/dev/tty) without echo, whatever standard input is (a script may come
// in on standard input). Without a terminal, a logon over the local socket goes without a password
// (the server may know the account by the socket); over TCP that throws UsageError.
std::string ReadPassword(const ConnectionArguments& arguments);

MySqlConnectionOptions ToConnectionOptions(const ConnectionArguments& arguments, std::string password);

// Where the arguments connect: "HOST:PORT" over TCP, "localhost (socket PATH)" over a socket.
std::string ServerText(const ConnectionArguments& arguments);

// "cannot connect to " + ServerText + " as USER: " + the server's message.
std::string ConnectFailureText(const ConnectionArguments& arguments, const std::exception& error);

}  // namespace dumpvakt::cli
