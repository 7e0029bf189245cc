// Who and where the program runs: the operating-system user and machine, the system's version
// text, the machine's address, and the user name under which settings and the log record who
// did something. On Linux the Windows names map to the environment (USERNAME, COMPUTERNAME,
// USERDOMAIN) with the Unix sources as fallbacks; a value that cannot be had is empty.
#pragma once

#include <QString>

namespace dumpvakt {

// The logged-on user's user name, filled while empty from "--user", else WindowsUserName, else
// "anonymous". The first call decides it until the user verification loads the user's record.
QString CurrentUserName();

// USERNAME, else USER, else the name of the process owner's account.
QString WindowsUserName();
// COMPUTERNAME, else the machine's host name.
QString ComputerName();
// USERDOMAIN, else empty.
QString UserDomain();
// "LOGIN: " + WindowsUserName + "  node: " + ComputerName + "." + UserDomain.
QString LoginText();

// Platform name + " Version: " + major + "." + minor + " Build: " + build, from uname.
QString WindowsVersionText();
// The same text built from uname's system name and release ("Linux", "6.1.0-18-amd64" gives
// "Linux Version: 6.1 Build: 0"); a missing number is 0.
QString VersionTextFrom(const QString& systemName, const QString& release);

// The machine's host name resolved to IPv4 addresses, the last one as dotted text; empty when
// the name cannot be resolved.
QString LocalIPAddress();

}  // namespace dumpvakt
