/*
 * Reads where the sandbox server is from environment variables, counting an empty value as unset.
 */
#include "test_server.h"

#include <cstdlib>

namespace dumpvakt::testing {

namespace {
// Null for both unset and empty, so DUMPVAKT_DB_HOST="" counts as missing.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}
}  // namespace

std::optional<TestServer> FindTestServer() {
    const char* host = Env("DUMPVAKT_DB_HOST");
    const char* port = Env("DUMPVAKT_DB_PORT");
    const char* user = Env("DUMPVAKT_DB_USER");
    const char* password = Env("DUMPVAKT_DB_PASSWORD");
    if (!host || !port || !user || !password) return std::nullopt;
    TestServer s;
    s.host = host;
    // A non-numeric port becomes 0 without an error.
    s.port = static_cast<unsigned>(std::strtoul(port, nullptr, 10));
    s.user = user;
    s.password = password;
    // The socket is optional and stays empty without it.
    if (const char* socket = Env("DUMPVAKT_DB_SOCKET")) s.socket = socket;
    return s;
}

bool ServerRequired() {
    // Only exactly "1" demands the server.
    const char* v = Env("DUMPVAKT_REQUIRE_SERVER");
    return v && std::string(v) == "1";
}

}  // namespace dumpvakt::testing
