// What a person types or picks in the logon window, as plain data, and the logon methods.
// The window copies its controls into LogonFields; the logon logic saves, loads and applies
// them without knowing about widgets.
#pragma once

#include <QString>

namespace dumpvakt {

// The logon methods; the method is also the logon window's result.
inline constexpr int kLogonCancelled = 0;
inline constexpr int kServerLogon = 1;  // server, database, database user and password typed
inline constexpr int kUserLogon = 2;    // e-mail address and personal password
inline constexpr int kCardLogon = 4;    // ID-card code

struct LogonFields {
    // Server logon.
    QString Server{};
    QString Database{};
    QString ServerUser{};
    QString ServerPassword{};
    // User logon.
    QString Email{};
    QString UserPassword{};
    // ID-card logon.
    QString CardCode{};

    QString Location{};
    bool UseLocalIP = false;
    bool UseSSH = false;
};

}  // namespace dumpvakt
