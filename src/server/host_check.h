// Whether a TCP connection can be opened to a host and port: the mail settings window tests its
// POP and SMTP servers with it. The check connects only to the host it is given (the one the
// person typed), closes the connection at once, and gives up after a connect timeout of its own
// (10 seconds) so that a port whose packets are dropped does not hold the window for minutes.
#pragma once

#include <QString>

namespace dumpvakt {

inline constexpr int kHostCheckTimeoutMs = 10000;

// True when the connection was opened (and closed again) within `timeoutMs`. A port outside
// 1..65535 and a host name that cannot be resolved give false.
bool CanConnectToHost(const QString& host, int port, int timeoutMs = kHostCheckTimeoutMs);

// "Sjekker " + host + ":" + port + " ....", shown while checking.
QString HostCheckingText(const QString& host, int port);
// "Kan ikkje kople til: " + host + ":" + port, shown after a failure.
QString HostFailureText(const QString& host, int port);

}  // namespace dumpvakt
