// Command-line handling shared by the subcommands of dumpvakt-cli: options written "--name value"
// or "--name=value", the connection options every subcommand takes, and the password, which comes
// from the environment variable DUMPVAKT_PASSWORD or a prompt without echo on the terminal and never
// from the command line.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/client/mysql_connection.h"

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

// --host, --port, --user, --database, --compress, --connect-timeout, --net-timeout and --help.
std::vector<OptionSpec> ConnectionOptionSpecs();
// Help lines for those options, ready to print under a subcommand's usage line.
std::string ConnectionOptionsHelp();

struct ConnectionArguments {
    std::string host = "127.0.0.1";
    unsigned port = 3306;
    std::string user;
    std::string database;
    bool compress = false;
    unsigned connectTimeout = 10;  // seconds to reach the server and get its greeting
    unsigned netTimeout = 600;     // seconds one read or write may wait on the server
};

// The value of option --`name` as a whole number from `low` to `high`; `fallback` when the option
// is not given. Throws UsageError naming the range and the text given.
unsigned WholeNumberOption(const ParsedOptions& options, const std::string& name, unsigned low, unsigned high,
                           unsigned fallback);

// Takes the connection options out of `options`; --user and --database are required, the port
// must be a number from 1 to 65535 and a timeout a number of seconds from 1 to kMaxTimeoutSeconds.
// Throws UsageError.
ConnectionArguments ConnectionArgumentsFrom(const ParsedOptions& options);

// The password from DUMPVAKT_PASSWORD when it is set, otherwise asked for on the process's
// terminal (/dev/tty) without echo, whatever standard input is: a script may come in on standard
// input. Throws UsageError when neither is possible (no variable and no terminal).
std::string ReadPassword();

MySqlConnectionOptions ToConnectionOptions(const ConnectionArguments& arguments, std::string password);

// "cannot connect to HOST:PORT as USER: " + the server's message.
std::string ConnectFailureText(const ConnectionArguments& arguments, const std::exception& error);

}  // namespace dumpvakt::cli
