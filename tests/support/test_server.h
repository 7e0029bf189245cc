// Where the sandbox MariaDB server of scripts/mariadb-sandbox.sh is, as the test command
// passes it in environment variables. A test that needs the server calls RequireTestServer():
// it fails when DUMPVAKT_REQUIRE_SERVER=1 (the test command) and no server is given, and skips
// only when a developer runs the test binary by hand without one.
#pragma once

#include <optional>
#include <string>

namespace dumpvakt::testing {

struct TestServer {
    std::string host;      // always 127.0.0.1: "localhost" would mean the system's socket
    unsigned port = 0;
    std::string user;
    std::string password;
    std::string socket;
};

// The server described by DUMPVAKT_DB_HOST/PORT/USER/PASSWORD/SOCKET, if all are set.
std::optional<TestServer> FindTestServer();

// True when the test command demands the server (DUMPVAKT_REQUIRE_SERVER=1).
bool ServerRequired();

}  // namespace dumpvakt::testing

// Use at the top of a test (or SetUp) that needs the server; binds `server` to it.
#define DV_REQUIRE_TEST_SERVER(server)                                                          \
    auto server##_found = ::dumpvakt::testing::FindTestServer();                                \
    if (!server##_found) {                                                                      \
        if (::dumpvakt::testing::ServerRequired())                                              \
            FAIL() << "no test server: DUMPVAKT_DB_* not set although DUMPVAKT_REQUIRE_SERVER=1"; \
        GTEST_SKIP() << "no test server (run scripts/test.sh)";                                 \
    }                                                                                           \
    const ::dumpvakt::testing::TestServer& server = *server##_found
