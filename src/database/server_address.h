// The database server as the logon data names it: a host name or address, optionally followed by
// ":" and a port ("db.example.org:3307", "[::1]:3307"). Without a port the server listens on 3306.
#pragma once

#include <QString>

namespace dumpvakt {

inline constexpr unsigned kDefaultServerPort = 3306;

struct ServerAddress {
    QString host;
    unsigned port = kDefaultServerPort;
    bool explicitPort = false;  // the text named the port: connect over TCP to it
};

// Splits off a trailing ":port" (1..65535). A text that is not host:port (a bare IPv6 address, a
// port that is not a number) is taken whole as the host.
ServerAddress ParseServerAddress(const QString& server);

}  // namespace dumpvakt
