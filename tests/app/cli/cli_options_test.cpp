#include "app/cli/cli_options.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "temp_dir.h"

namespace dumpvakt::cli {
namespace {

std::vector<OptionSpec> BackupLikeSpecs() {
    auto specs = ConnectionOptionSpecs();
    specs.push_back({"table", true, true});
    specs.push_back({"dir"});
    return specs;
}

TEST(CliOptions, AcceptsBothValueFormsAndKeepsRepeatedValuesInOrder) {
    auto parsed = ParseOptions({"--user", "root", "--database=firma", "--table", "a", "--table=b c", "--compress",
                                "--port=3307", "--dir", "--odd"},
                               BackupLikeSpecs());
    EXPECT_EQ(parsed.Value("user"), "root");
    EXPECT_EQ(parsed.Value("dir"), "--odd");
    EXPECT_EQ(parsed.Values("table"), (std::vector<std::string>{"a", "b c"}));
    auto connection = ConnectionArgumentsFrom(parsed);
    EXPECT_EQ(connection.host, "127.0.0.1");
    EXPECT_EQ(connection.port, 3307u);
    EXPECT_EQ(connection.database, "firma");
    EXPECT_TRUE(connection.compress);
    const auto defaults = ConnectionArgumentsFrom(ParseOptions({"--user=u", "--database=d"}, BackupLikeSpecs()));
    EXPECT_FALSE(defaults.compress);
    EXPECT_EQ(defaults.connectTimeout, 10u);
    EXPECT_EQ(defaults.netTimeout, 600u);
    const auto timeouts = ConnectionArgumentsFrom(
        ParseOptions({"--user=u", "--database=d", "--connect-timeout", "3", "--net-timeout=2147483"}, BackupLikeSpecs()));
    EXPECT_EQ(timeouts.connectTimeout, 3u);
    EXPECT_EQ(timeouts.netTimeout, 2147483u);
    const MySqlConnectionOptions options = ToConnectionOptions(timeouts, "pw");
    EXPECT_EQ(options.connectTimeout, 3u);
    EXPECT_EQ(options.netTimeout, 2147483u);
}

TEST(CliOptions, RejectsWhatItCannotRunWith) {
    const std::vector<std::vector<std::string>> commandLines = {
        {"--user=u", "--database=d", "--bogus=1"},      // unknown option
        {"--user=u", "--database=d", "--password=x"},   // never from the command line
        {"--user=u", "--database=d", "--password", "x"},
        {"--user=u", "--database=d", "--dir"},          // missing value
        {"--user=u", "--database=d", "--compress=yes"}, // value on a switch
        {"--user=u", "--user=v", "--database=d"},       // single option twice
        {"--database=d"},                               // no user
        {"--user=u"},                                   // no database
        {"--user=u", "--database=d", "--port=0"},
        {"--user=u", "--database=d", "--port=65536"},
        {"--user=u", "--database=d", "--port=33o6"},
        {"--user=u", "--database=d", "--host="},
        {"--user=u", "--database=d", "--connect-timeout=0"},  // 0 would mean waiting for ever
        {"--user=u", "--database=d", "--net-timeout=2147484"},  // more than the client library counts
        {"--user=u", "--database=d", "--net-timeout=10s"},
    };
    for (const auto& args : commandLines) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_THROW(ConnectionArgumentsFrom(ParseOptions(args, BackupLikeSpecs())), UsageError) << joined;
    }
}

TEST(CliOptions, PasswordComesFromTheEnvironmentOrFailsWithoutATerminal) {
    {
        testing::ScopedEnv password("DUMPVAKT_PASSWORD", "s3cret 'x'");
        EXPECT_EQ(ReadPassword(), "s3cret 'x'");
    }
    {
        testing::ScopedEnv empty("DUMPVAKT_PASSWORD", "");
        EXPECT_EQ(ReadPassword(), "");
    }
    // The prompt reads the terminal whatever standard input is; without one it fails.
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) {
        testing::ScopedEnv none("DUMPVAKT_PASSWORD", std::nullopt);
        EXPECT_THROW(ReadPassword(), UsageError);
    } else {
        close(tty);
    }
}

}  // namespace
}  // namespace dumpvakt::cli
