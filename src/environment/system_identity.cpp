/*
 * Gathers the user, machine, system version and address texts from the environment and from Unix
 * calls. CurrentUserName alone keeps state: it stores its first answer in the shared LogonUserName
 * string.
 */
#include "environment/system_identity.h"

#include "environment/program_state.h"

#include <QRegularExpression>
#include <QSysInfo>

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <memory>

namespace dumpvakt {

namespace {
QString Env(const char* name) { return qEnvironmentVariable(name); }
}  // namespace

QString CurrentUserName() {
    // This is a reference, so the name chosen on the first call is written back and returned by
    // later calls.
    QString& name = LogonUserName();
    if (name.isEmpty()) name = UserArgument().isEmpty() ? WindowsUserName() : UserArgument();
    if (name.isEmpty()) name = QStringLiteral("anonymous");
    return name;
}

QString WindowsUserName() {
    for (const char* variable : {"USERNAME", "USER"}) {
        const QString value = Env(variable);
        if (!value.isEmpty()) return value;
    }
    // This is the name of the effective user's account, not the login's.
    if (const passwd* account = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(account->pw_name);
    return QString();
}

QString ComputerName() {
    const QString value = Env("COMPUTERNAME");
    return value.isEmpty() ? QSysInfo::machineHostName() : value;
}

QString UserDomain() { return Env("USERDOMAIN"); }

QString LoginText() {
    return QStringLiteral("LOGIN: ") + WindowsUserName() + QStringLiteral("  node: ") + ComputerName() +
           u'.' + UserDomain();
}

QString VersionTextFrom(const QString& systemName, const QString& release) {
    // Takes up to three leading dot-separated numbers. A release that does not start with a digit
    // matches nothing, and every part becomes 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = numbers.match(release);
    auto part = [&m](int i) { return m.captured(i).isEmpty() ? QStringLiteral("0") : m.captured(i); };
    return systemName + QStringLiteral(" Version: ") + part(1) + u'.' + part(2) + QStringLiteral(" Build: ") +
           part(3);
}

QString WindowsVersionText() {
    utsname u{};
    // A failed uname still gives a text: "Ukjent Version: 0.0 Build: 0".
    if (::uname(&u) != 0) return VersionTextFrom(QStringLiteral("Ukjent"), QString());
    return VersionTextFrom(QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release));
}

QString LocalIPAddress() {
    char host[256] = {};
    // Passing one byte less than the buffer keeps a terminating zero even when the name fills it.
    if (::gethostname(host, sizeof host - 1) != 0) return QString();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return QString();
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    QString last;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        // Each address overwrites the one before, so the last one that converts to text is
        // returned.
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) last = QString::fromLatin1(text);
    }
    return last;
}

}  // namespace dumpvakt
