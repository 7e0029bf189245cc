// The logon that the backup and the restore window run when they are shown and the shared
// connection is not open: the logon window (titled by the caller) with the saved or typed data;
// when it is not confirmed with a server logon, or that connect fails, the cloud user look-up with
// the person's e-mail address, password and card code, and a connect with what it found; when
// that fails too the program ends (exit status 1). After a connect the person is loaded from
// `users` (FetchUserData).
//
// The logon window and the cloud look-up live in other layers; the program hands them in at
// start-up (SetLogonWindow, SetCloudUserLookup). Until they are given, the logon window answers 0
// (not confirmed) and the look-up answers false, as a failed look-up does.
#pragma once

#include <QString>

#include <functional>

namespace dumpvakt {

inline const QString kAdministratorLogonTitle = QStringLiteral("Fjordkontor Administrator Pålogging");

// Shows the logon window modally: title, method (0 takes the saved one) → the logon method chosen
// (1 server logon, 2 user logon, 4 ID-card logon, 0 cancelled).
using LogonWindowFunction = std::function<int(const QString& title, int method)>;
// Looks the person up by e-mail address, password and card code and fills the connection
// parameters; true when found.
using CloudUserLookupFunction =
    std::function<bool(const QString& email, const QString& password, const QString& cardCode)>;

void SetLogonWindow(LogonWindowFunction logonWindow);
void SetCloudUserLookup(CloudUserLookupFunction lookup);

// The logon described above. True when connected and the person loaded (FetchUserData may still
// have found nobody, which the rights check then handles); false when the program ends, which it
// has then been told (ProgramExitRequested()).
bool LogonWhenNotConnected(const QString& title);

}  // namespace dumpvakt
