// How dumpvakt-cli logs on, run as a process: the client option files as the peers read them
// (--defaults-file, --defaults-extra-file, --no-defaults, ~/.my.cnf, the command line winning key
// by key, a warning for a password file every account may read), the local socket with a user
// the server knows by its unix_socket logon, and TLS against a second sandbox server started
// with a certificate authority made here: a REQUIRE SSL user backs up and restores over several
// connections, and a certificate that does not verify fails the connect with the reason.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "../../database/scratch_database.h"
#include "cli_process.h"
#include "temp_dir.h"
#include "test_server.h"
#include "tls_sandbox.h"

namespace dumpvakt {
namespace {

using namespace testing;

bool Has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

std::string Row(MySqlConnection& c, const std::string& sql) {
    const auto rows = Column(c, sql);
    return rows.empty() ? "" : rows.front();
}

// An option file in `dir` with the given mode; its path.
std::string OptionFile(const TempDir& dir, const std::string& name, const std::string& text, mode_t mode = 0600) {
    const std::string path = dir.WriteFile(name, text).string();
    chmod(path.c_str(), mode);
    return path;
}

// The CLI with HOME at `home` (so ~/.my.cnf is the test's) and no password in the environment.
CliRun RunAt(const TempDir& home, const std::string& arguments) {
    return RunWithCli("export HOME='" + home.path().string() + "'; unset DUMPVAKT_PASSWORD MARIADB_HOME MYSQL_HOME\n" +
                      "\"$CLI\" " + arguments + " < /dev/null");
}

TEST(CliOptionFiles, GiveTheLogonAndTheCommandLineWinsKeyByKey) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_optfile");
    db.connection().Execute("CREATE TABLE t (id INT)");
    TempDir home, files, out;
    const std::string port = std::to_string(server.port);
    const std::string right = "[client]\nhost=" + server.host + "\nport=" + port + "\nuser=" + server.user +
                              "\npassword=" + server.password + "\n";
    const std::string good = OptionFile(files, "good.cnf", right);
    const std::string wrongPassword =
        OptionFile(files, "wrong.cnf", "[client]\nuser=" + server.user + "\npassword=not-it\n[dumpvakt-cli]\nhost=" +
                                           server.host + "\nport=" + port + "\n");
    const std::string onlyPassword = OptionFile(files, "extra.cnf", "[client-mariadb]\npassword=" + server.password + "\n");
    const std::string open = OptionFile(files, "open.cnf", right, 0644);
    const std::string dir = " --database " + db.name() + " --dir '" + out.folder() + "'";
    struct Case {
        std::string arguments;
        int exitCode;
        std::string shown;  // a text the output must hold
    };
    const Case cases[] = {
        {"backup --defaults-file '" + good + "'" + dir, 0, "backup t ->"},
        {"backup --defaults-file '" + wrongPassword + "'" + dir, 1, "Access denied"},
        // The extra file is read after the named one: its password replaces the wrong one.
        {"backup --defaults-file '" + wrongPassword + "' --defaults-extra-file '" + onlyPassword + "'" + dir, 0, "backup t ->"},
        // A command-line user wins over the file's.
        {"backup --defaults-file '" + good + "' --user nobody_dvt" + dir, 1, "nobody_dvt"},
        {"backup --defaults-file '" + files.folder() + "missing.cnf'" + dir, 1, "cannot read the option file"},
        {"backup --no-defaults --defaults-file '" + good + "'" + dir, 1, "--no-defaults"},
        {"backup --defaults-file '" + open + "'" + dir, 0, "warning: the option file " + open + " holds a password"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunAt(home, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(Has(run.output, c.shown)) << c.arguments << "\n" << run.output;
        EXPECT_EQ(Has(run.output, "warning:"), c.arguments.find(open) != std::string::npos) << run.output;
    }
    // DUMPVAKT_PASSWORD wins over the file's password.
    const CliRun byEnvironment = RunWithCli("export HOME='" + home.path().string() + "' DUMPVAKT_PASSWORD='" +
                                            server.password + "'\n\"$CLI\" backup --defaults-file '" + wrongPassword +
                                            "'" + dir + " < /dev/null");
    EXPECT_EQ(byEnvironment.exitCode, 0) << byEnvironment.output;
}

TEST(CliOptionFiles, HomeFileIsReadUnlessNoDefaults) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_home");
    db.connection().Execute("CREATE TABLE t (id INT)");
    TempDir home, out;
    OptionFile(home, ".my.cnf",
               "[client]\nuser=" + server.user + "\npassword=" + server.password + "\n[dumpvakt-cli]\nhost=" +
                   server.host + "\nport=" + std::to_string(server.port) + "\n");
    const std::string args = " --database " + db.name() + " --dir '" + out.folder() + "'";
    const CliRun fromHome = RunAt(home, "backup" + args);
    EXPECT_EQ(fromHome.exitCode, 0) << fromHome.output;
    EXPECT_TRUE(std::filesystem::exists(out.path() / "t.sql"));

    const CliRun ignored = RunAt(home, "backup --no-defaults --host " + server.host + " --port " +
                                           std::to_string(server.port) + args);
    EXPECT_EQ(ignored.exitCode, 1) << ignored.output;
    EXPECT_TRUE(Has(ignored.output, "--user is required")) << ignored.output;
}

// The account this test runs as, as the server's unix_socket logon knows it.
std::string LoginName() {
    const passwd* account = getpwuid(geteuid());
    return account ? account->pw_name : "";
}

TEST(CliSocketLogon, TheLoginAccountBacksUpAndRestoresThroughTheSocketWithoutAPassword) {
    DV_REQUIRE_TEST_SERVER(server);
    ScratchDatabase db(server, "cli_socket");
    db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))");
    db.connection().Execute("INSERT INTO t VALUES (1,'en'),(2,'to')");
    const std::string login = LoginName();
    ASSERT_FALSE(login.empty());
    // root is made with the socket logon by the sandbox itself; another account is made here.
    const bool made = Row(db.admin(), "SELECT COUNT(*) FROM mysql.user WHERE user='" + login + "' AND host='localhost'") == "0";
    if (made) db.admin().Execute("CREATE USER '" + login + "'@'localhost' IDENTIFIED VIA unix_socket");
    struct Drop {
        MySqlConnection& admin;
        std::string name;
        bool made;
        ~Drop() {
            try {
                if (made) admin.Execute("DROP USER '" + name + "'@'localhost'");
            } catch (...) {
            }
        }
    } drop{db.admin(), login, made};
    db.admin().Execute("GRANT ALL ON " + QuoteIdentifier(db.name()) + ".* TO '" + login + "'@'localhost'");

    TempDir home, out;
    const std::string where = " --socket '" + server.socket + "' --database " + db.name();
    CliRun run = RunAt(home, "backup --no-defaults" + where + " --dir '" + out.folder() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    db.connection().Execute("DELETE FROM t");
    run = RunAt(home, "restore --no-defaults" + where + " '" + out.folder() + "t.sql'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Column(db.connection(), "SELECT id, name FROM t ORDER BY id"), (std::vector<std::string>{"1|en", "2|to"}));

    // Another name through the same socket is not the process's account: refused.
    run = RunAt(home, "backup --no-defaults --user dvt_not_me" + where + " --dir '" + out.folder() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run.output, "localhost (socket " + server.socket + ") as dvt_not_me")) << run.output;
    // A socket where no server listens (a server that is gone) fails with the library's reason.
    run = RunAt(home, "backup --no-defaults --socket '" + out.folder() + "gone.sock' --database " + db.name() +
                          " --dir '" + out.folder() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run.output, "gone.sock")) << run.output;
    // Over TCP there is no account to take from the socket: the user must be named.
    run = RunAt(home, "backup --no-defaults --host " + server.host + " --database " + db.name() + " --dir '" +
                          out.folder() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run.output, "--user is required")) << run.output;
}

class CliTls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sandbox_ = new TlsSandbox(); }
    static void TearDownTestSuite() {
        delete sandbox_;
        sandbox_ = nullptr;
    }
    void SetUp() override {
        DV_REQUIRE_TEST_SERVER(server);  // the TLS server is started only where the sandbox is
        (void)server;
        ASSERT_TRUE(sandbox_->error().empty()) << sandbox_->error();
    }
    static TlsSandbox* sandbox_;
};
TlsSandbox* CliTls::sandbox_ = nullptr;

TEST_F(CliTls, RequireSslUserBacksUpAndRestoresOverVerifiedTlsAndAWrongCaFails) {
    const TestServer& tls = sandbox_->server();
    ScratchDatabase db(tls, "cli_tls");
    db.connection().Execute("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20))");
    db.connection().Execute("CREATE TABLE u (id INT PRIMARY KEY)");
    db.connection().Execute("INSERT INTO t VALUES (1,'a'),(2,'b'),(3,'c')");
    db.connection().Execute("INSERT INTO u VALUES (7)");
    const std::string user = "dvt_tls_" + std::to_string(getpid());
    UserDropper dropper(db.admin(), user);
    db.admin().Execute("CREATE USER '" + user + "'@'%' IDENTIFIED BY 'tls-pw' REQUIRE SSL");
    db.admin().Execute("GRANT ALL ON " + QuoteIdentifier(db.name()) + ".* TO '" + user + "'@'%'");
    db.admin().Execute("GRANT RELOAD ON *.* TO '" + user + "'@'%'");

    TempDir home, out;
    const std::string logon = " --no-defaults --host " + tls.host + " --port " + std::to_string(tls.port) +
                              " --user " + user + " --database " + db.name();
    const std::string ca = " --ssl-ca '" + sandbox_->ca() + "'";
    auto run = [&](const std::string& arguments) {
        return RunWithCli("export HOME='" + home.path().string() + "' DUMPVAKT_PASSWORD=tls-pw\n\"$CLI\" " + arguments +
                          " < /dev/null");
    };
    struct Case {
        std::string options;
        int exitCode;
        std::string shown;
    };
    const std::string dir = " --dir '" + out.folder() + "'";
    const Case cases[] = {
        {ca + " --jobs 2", 0, "backup u ->"},
        {ca + " --ssl-verify-server-cert", 0, "backup t ->"},
        {"", 1, "Access denied"},                                    // plain text is refused for this user
        {" --ssl-ca '" + sandbox_->otherCa() + "'", 1, "TLS/SSL error"},  // signed by another authority
        {" --ssl-verify-server-cert", 1, "TLS/SSL error"},             // not in the system's store
    };
    for (const Case& c : cases) {
        const CliRun result = run("backup" + logon + c.options + dir);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.options << "\n" << result.output;
        EXPECT_TRUE(Has(result.output, c.shown)) << c.options << "\n" << result.output;
        EXPECT_FALSE(Has(result.output, "reading over one connection")) << result.output;
    }
    // The switches "ssl" and "ssl-verify-server-cert" written without a value, as the peers take
    // them: the first encrypts (the REQUIRE SSL user gets in), the second verifies (and, with no
    // CA, the system's store does not know this server's authority).
    const std::string connect = " --host " + tls.host + " --port " + std::to_string(tls.port) + " --user " + user +
                                " --database " + db.name() + dir;
    const std::string sslOnly = OptionFile(home, "ssl.cnf", "[client]\nssl\n");
    const std::string verifyOnly = OptionFile(home, "verify.cnf", "[dumpvakt-cli]\nssl-verify-server-cert\n");
    CliRun switched = run("backup --defaults-file '" + sslOnly + "'" + connect);
    EXPECT_EQ(switched.exitCode, 0) << switched.output;
    switched = run("backup --defaults-file '" + verifyOnly + "'" + connect);
    EXPECT_EQ(switched.exitCode, 1) << switched.output;
    EXPECT_TRUE(Has(switched.output, "TLS/SSL error")) << switched.output;

    // The TLS keys from an option file, and a restore over two connections.
    const std::string file = OptionFile(home, "tls.cnf", "[client]\nssl-ca=" + sandbox_->ca() + "\n");
    db.connection().Execute("DELETE FROM t");
    const CliRun restored = run("restore --no-defaults --host " + tls.host + " --port " + std::to_string(tls.port) +
                                " --user " + user + " --database " + db.name() + " --jobs 2 '" + out.folder() + "t.sql'");
    EXPECT_EQ(restored.exitCode, 1) << restored.output;  // no TLS asked for: refused before any statement
    const CliRun fromFile = run("restore --defaults-file '" + file + "' --host " + tls.host + " --port " +
                                std::to_string(tls.port) + " --user " + user + " --database " + db.name() +
                                " --jobs 2 '" + out.folder() + "t.sql'");
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.output;
    EXPECT_EQ(Column(db.connection(), "SELECT id, v FROM t ORDER BY id"),
              (std::vector<std::string>{"1|a", "2|b", "3|c"}));
}

TEST_F(CliTls, EveryClonedConnectionIsEncrypted) {
    const TestServer& tls = sandbox_->server();
    MySqlConnectionOptions options = ConnectionOptionsFor(tls);
    options.tls.ca = sandbox_->ca();
    options.tls.verifyServerCert = true;
    MySqlConnection first(options);
    first.Connect();
    auto open = first.ConnectionsLikeThis();
    auto second = open();
    auto* clone = dynamic_cast<MySqlConnection*>(second.get());
    ASSERT_NE(clone, nullptr);
    for (MySqlConnection* c : {&first, clone}) {
        const std::string cipher = Row(*c, "SHOW STATUS LIKE 'Ssl_cipher'");
        EXPECT_GT(cipher.size(), std::string("Ssl_cipher|").size()) << cipher;
    }
    // The same connection without TLS says so: the check above can tell the difference.
    MySqlConnection plain(ConnectionOptionsFor(tls));
    plain.Connect();
    EXPECT_EQ(Row(plain, "SHOW STATUS LIKE 'Ssl_cipher'"), "Ssl_cipher|");
}

}  // namespace
}  // namespace dumpvakt
