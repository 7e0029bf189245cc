/*
 * Tests the CLI's option handling in-process, without a server. `ParseOptions` turns an argument
 * list into values checked against the specs. `ConnectionArgumentsFrom` checks those values and
 * derives the connection: host, socket or TCP, port, timeouts and TLS. `ToConnectionOptions` turns
 * the result into the library's connection options, adding a password. `ReadPassword` takes the
 * password from the environment, then an option file, then the terminal. Every parsed command line
 * here starts with `--no-defaults`, so no option file on the machine can change a result.
 */
#include "app/cli/cli_options.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "temp_dir.h"

namespace dumpvakt::cli {
namespace {

// The specs a backup command parses: the connection options, plus `table` (repeatable and valued,
// as the checks below show) and `dir`.
std::vector<OptionSpec> BackupLikeSpecs() {
    auto specs = ConnectionOptionSpecs();
    specs.push_back({"table", true, true});
    specs.push_back({"dir"});
    return specs;
}

TEST(CliOptions, AcceptsBothValueFormsAndKeepsRepeatedValuesInOrder) {
    auto parsed = ParseOptions({"--no-defaults", "--user", "root", "--database=firma", "--table", "a", "--table=b c", "--compress",
                                "--port=3307", "--dir", "--odd"},
                               BackupLikeSpecs());
    EXPECT_EQ(parsed.Value("user"), "root");
    // A valued option takes the next argument even when it begins with dashes, so `--odd` becomes
    // the folder rather than an unknown option.
    EXPECT_EQ(parsed.Value("dir"), "--odd");
    // Both value forms land in one list in command-line order, and the space in `b c` stays part
    // of the value.
    EXPECT_EQ(parsed.Values("table"), (std::vector<std::string>{"a", "b c"}));
    auto connection = ConnectionArgumentsFrom(parsed);
    // localhost with a port of the command line is TCP, as with the mariadb client.
    EXPECT_EQ(connection.host, "localhost");
    EXPECT_TRUE(connection.tcp);
    EXPECT_EQ(connection.port, 3307u);
    EXPECT_EQ(connection.database, "firma");
    EXPECT_TRUE(connection.compress);
    const auto defaults =
        ConnectionArgumentsFrom(ParseOptions({"--no-defaults", "--user=u", "--database=d"}, BackupLikeSpecs()));
    // With no host, port or socket given, the connection is neither TCP nor a named socket.
    EXPECT_FALSE(defaults.tcp);  // the server's default socket
    EXPECT_TRUE(defaults.socket.empty());
    EXPECT_FALSE(defaults.tls.Wanted());
    EXPECT_FALSE(defaults.compress);
    // The timeouts that apply when neither option is given.
    EXPECT_EQ(defaults.connectTimeout, 10u);
    EXPECT_EQ(defaults.netTimeout, 600u);
    const auto timeouts = ConnectionArgumentsFrom(
        ParseOptions({"--no-defaults", "--user=u", "--database=d", "--connect-timeout", "3", "--net-timeout=2147483",
                      "--host", "db.example", "--ssl-ca", "/etc/ca.pem"},
                     BackupLikeSpecs()));
    EXPECT_EQ(timeouts.connectTimeout, 3u);
    // 2147483 is accepted here, while 2147484 is rejected among the bad command lines below.
    EXPECT_EQ(timeouts.netTimeout, 2147483u);
    const MySqlConnectionOptions options = ToConnectionOptions(timeouts, "pw");
    EXPECT_EQ(options.connectTimeout, 3u);
    EXPECT_EQ(options.netTimeout, 2147483u);
    // A host other than localhost means TCP, and `--ssl-ca` alone is enough for TLS to be wanted.
    EXPECT_TRUE(options.tcp);
    EXPECT_EQ(options.tls.ca, "/etc/ca.pem");
    EXPECT_TRUE(options.tls.Wanted());
    const auto socket = ToConnectionOptions(
        ConnectionArgumentsFrom(ParseOptions({"--no-defaults", "--database=d", "--socket=/run/x.sock", "--port=3307"},
                                             BackupLikeSpecs())),
        "");
    EXPECT_FALSE(socket.tcp);  // an explicit socket wins over the port
    EXPECT_EQ(socket.unixSocket, "/run/x.sock");
    EXPECT_FALSE(socket.user.empty());  // the login name
}

TEST(CliOptions, RejectsWhatItCannotRunWith) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"--user=u", "--database=d", "--bogus=1"},      // unknown option
        {"--user=u", "--database=d", "--password=x"},   // never from the command line
        {"--user=u", "--database=d", "--password", "x"},
        {"--user=u", "--database=d", "--dir"},          // missing value
        {"--user=u", "--database=d", "--compress=yes"}, // value on a switch
        {"--user=u", "--user=v", "--database=d"},       // single option twice
        {"--host=db.example", "--database=d"},          // no user over TCP
        {"--user=u"},                                   // no database
        {"--user=u", "--database=d", "--port=0"},
        {"--user=u", "--database=d", "--port=65536"},
        {"--user=u", "--database=d", "--port=33o6"},
        {"--user=u", "--database=d", "--host="},
        {"--user=u", "--database=d", "--connect-timeout=0"},  // 0 would mean waiting for ever
        {"--user=u", "--database=d", "--net-timeout=2147484"},  // more than the client library counts
        {"--user=u", "--database=d", "--net-timeout=10s"},
        {"--user=u", "--database=d", "--socket="},
        {"--user=u", "--database=d", "--ssl-ca="},
        {"--user=u", "--database=d", "--ssl=1"},
        {"--user=u", "--database=d", "--defaults-file=/etc/hostname"},  // with --no-defaults
    };
    // `args` is a copy, so inserting `--no-defaults` leaves the table untouched; that flag is also
    // what makes the `--defaults-file` case a conflict.
    for (auto args : commandLines) {
        args.insert(args.begin(), "--no-defaults");
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_THROW(ConnectionArgumentsFrom(ParseOptions(args, BackupLikeSpecs())), UsageError) << joined;
    }
}

TEST(CliOptions, PasswordComesFromTheEnvironmentThenTheFilesOrFailsWithoutATerminal) {
    ConnectionArguments tcp;
    tcp.tcp = true;
    ConnectionArguments fromFile = tcp;
    fromFile.filePassword = "in the file";
    {
        testing::ScopedEnv password("DUMPVAKT_PASSWORD", "s3cret 'x'");
        EXPECT_EQ(ReadPassword(tcp), "s3cret 'x'");
        EXPECT_EQ(ReadPassword(fromFile), "s3cret 'x'");
    }
    {
        // A variable that is set but empty still wins: over TCP it gives an empty password, with
        // no prompt and no error.
        testing::ScopedEnv empty("DUMPVAKT_PASSWORD", "");
        EXPECT_EQ(ReadPassword(tcp), "");
    }
    // `std::nullopt` unsets the variable, so the option file's password is used.
    testing::ScopedEnv none("DUMPVAKT_PASSWORD", std::nullopt);
    EXPECT_EQ(ReadPassword(fromFile), "in the file");
    // The prompt reads the terminal whatever standard input is; without one it fails over TCP and
    // logs on without a password over the socket.
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    // Without a terminal, TCP has no source left and throws, while default (socket) arguments log
    // on with an empty password; with a terminal, nothing is called, since a prompt would wait for
    // input.
    if (tty < 0) {
        EXPECT_THROW(ReadPassword(tcp), UsageError);
        EXPECT_EQ(ReadPassword(ConnectionArguments{}), "");
    } else {
        close(tty);
    }
}

}  // namespace
}  // namespace dumpvakt::cli
