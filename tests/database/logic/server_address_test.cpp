/*
 * Checks how ParseServerAddress splits a server text into host and port: a valid port after a
 * colon is taken, IPv6 brackets and surrounding blanks are dropped, and a port that is missing,
 * not a number, 0 or above 65535 leaves the whole text as host with port 3306.
 */
#include "database/server_address.h"

#include <gtest/gtest.h>

namespace dumpvakt {
namespace {

TEST(ServerAddress, APortFollowsTheHostAfterAColon) {
    struct Case {
        const char* server;
        const char* host;
        unsigned port;
    };
    const Case cases[] = {
        {"localhost", "localhost", 3306},       {"db.example.org:3307", "db.example.org", 3307},
        {"127.0.0.1:40000", "127.0.0.1", 40000}, {"[::1]:3308", "::1", 3308},
        {"::1", "::1", 3306},                   {"host:abc", "host:abc", 3306},
        {"host:0", "host:0", 3306},             {"host:70000", "host:70000", 3306},
        {" host:3310 ", "host", 3310},
    };
    // The server text labels each failure, so the failing row can be found.
    for (const Case& c : cases) {
        const ServerAddress address = ParseServerAddress(QString::fromUtf8(c.server));
        EXPECT_EQ(address.host, QString::fromUtf8(c.host)) << c.server;
        EXPECT_EQ(address.port, c.port) << c.server;
    }
}

}  // namespace
}  // namespace dumpvakt
