/*
 * Tests whether a host and port accept a TCP connection by opening one and closing it at once, and
 * builds the texts shown while the check runs and after it fails.
 */
#include "server/host_check.h"

#include <QTcpSocket>

namespace dumpvakt {

bool CanConnectToHost(const QString& host, int port, int timeoutMs) {
    // A port of 0 or 70000, or an empty host, returns false without touching the network.
    if (host.isEmpty() || port < 1 || port > 65535) return false;
    QTcpSocket socket;
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(timeoutMs)) {
        socket.abort();
        return false;
    }
    socket.disconnectFromHost();
    // Aborts if the graceful close has not finished yet, so the socket is unconnected before it is
    // destroyed.
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.abort();
    return true;
}

QString HostCheckingText(const QString& host, int port) {
    return QStringLiteral("Sjekker ") + host + u':' + QString::number(port) + QStringLiteral(" ....");
}

QString HostFailureText(const QString& host, int port) {
    return QStringLiteral("Kan ikkje kople til: ") + host + u':' + QString::number(port);
}

}  // namespace dumpvakt
