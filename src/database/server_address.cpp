/*
 * Splits a server text at its last colon into host and port; when no valid port follows, the whole
 * trimmed text is the host on port 3306.
 */
#include "database/server_address.h"

namespace dumpvakt {

ServerAddress ParseServerAddress(const QString& server) {
    ServerAddress address{server.trimmed(), kDefaultServerPort};
    const qsizetype colon = address.host.lastIndexOf(u':');
    if (colon < 0) return address;
    QString host = address.host.left(colon);
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    // For "fe80::1" the part before the last colon is "fe80:", which still holds a colon and has
    // no brackets, so the text stays whole.
    if (!bracketed && host.contains(u':')) return address;  // a bare IPv6 address
    bool ok = false;
    const uint port = address.host.mid(colon + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) return address;
    // "[::1]:3307" gives the host "::1" with port 3307 and explicitPort set.
    if (bracketed) host = host.mid(1, host.size() - 2);
    return ServerAddress{host, port, true};
}

}  // namespace dumpvakt
