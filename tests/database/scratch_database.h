// A database of its own for one integration test: created with a unique name on the sandbox server
// and dropped again when the object goes, so tests running in parallel never meet. Holds a
// connection whose current database it is.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>

#include "dump/client/mysql_connection.h"
#include "test_server.h"

namespace dumpvakt::testing {

// A name in backticks, an inner backtick doubled.
inline std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`') quoted += '`';
        quoted += c;
    }
    return quoted + "`";
}

inline MySqlConnectionOptions ConnectionOptionsFor(const TestServer& server, const std::string& database = "") {
    MySqlConnectionOptions options;
    options.host = server.host;
    options.port = server.port;
    options.user = server.user;
    options.password = server.password;
    options.database = database;
    return options;
}

class ScratchDatabase {
public:
    ScratchDatabase(const TestServer& server, const std::string& purpose)
        : name_(UniqueName(purpose)), admin_(ConnectionOptionsFor(server)) {
        admin_.Connect();
        admin_.Execute("DROP DATABASE IF EXISTS `" + name_ + "`");
        admin_.Execute("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4");
        connection_ = std::make_unique<MySqlConnection>(ConnectionOptionsFor(server, name_));
        connection_->Connect();
    }
    ~ScratchDatabase() {
        try {
            connection_.reset();
            admin_.EnsureConnected();
            admin_.Execute("DROP DATABASE IF EXISTS `" + name_ + "`");
        } catch (...) {
        }
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& name() const { return name_; }
    MySqlConnection& connection() { return *connection_; }
    // A second connection with no current database, for creating and dropping.
    MySqlConnection& admin() { return admin_; }

    static std::string UniqueName(const std::string& purpose) {
        static std::atomic<unsigned> counter{0};
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        return "dvt_" + purpose + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
               std::to_string(ticks % 100000);
    }

private:
    std::string name_;
    MySqlConnection admin_;
    std::unique_ptr<MySqlConnection> connection_;
};

// Drops the test's account `name`@'%' when the object goes (also when the test fails), before
// the test's database goes; a failing drop is left to the server's next start.
class UserDropper {
public:
    UserDropper(MySqlConnection& admin, std::string name) : admin_(admin), name_(std::move(name)) {}
    ~UserDropper() {
        try {
            admin_.Execute("DROP USER IF EXISTS '" + name_ + "'@'%'");
        } catch (...) {
        }
    }
    UserDropper(const UserDropper&) = delete;
    UserDropper& operator=(const UserDropper&) = delete;

private:
    MySqlConnection& admin_;
    std::string name_;
};

}  // namespace dumpvakt::testing
