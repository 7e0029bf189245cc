// The saved logon data and the steps of a logon that move the current settings file.
//
// The shared logon file "VINDHAUG.INI" keeps, in "STANDARD", the last per-user file
// ("LogonInifile"), "UseLogonIniFile", the last method ("LogonMethod"), the recent e-mail
// addresses ("PersonalEmailList0" .. 20) and the last location ("MyLocation"); and, only when the
// person asks for it, the server logon in "FIRMA_SQL" and the e-mail logon in "Email" with their
// passwords scrambled. During one logon the current settings file moves: whatever was current
// -> "VINDHAUG.INI" (load) -> the last per-user file (load) -> "VINDHAUG.INI" (save) -> the new
// per-user file, which stays current for the rest of the run. Every function here leaves the
// current section at "STANDARD".
#pragma once

#include "database/logon_fields.h"

#include <QString>
#include <QStringList>

namespace dumpvakt {

// The method a logon window opens with: `method` itself when it is above 0, else the saved
// "LogonMethod" (looked for in the current settings file, then in the shared logon file), else
// the user logon. A method that is none of the three becomes the user logon.
int ResolveLogonMethod(int method);

struct SavedLogon {
    LogonFields fields;  // Location is "MyLocation"; UseLocalIP and UseSSH are not saved here
    QStringList emails;  // the recent e-mail addresses, newest first
};

// Makes "VINDHAUG.INI" current and reads the saved logon; then makes `fileName` current, or,
// when it is empty, the file named by "LogonInifile" (nothing more when that is empty too).
// A stored password without both scramble markers is taken as it is.
SavedLogon LoadLogonIniData(const QString& fileName);

// Makes "VINDHAUG.INI" current and records the logon (per-user file, method, e-mail address in
// the recent list, location); with `saveToDisk` also the server and e-mail logons with their
// passwords scrambled, and SaveLogonData is set. Then `fileName` becomes current.
void SaveLogonIniData(const QString& fileName, bool saveToDisk, int method, const LogonFields& fields);

// Makes "VINDHAUG.INI" current and empties the remembered cloud logon and the saved server and
// e-mail logons in it. The recent e-mail list is the caller's to empty, with the prompts'
// clear-list operation, while the file is still current.
void ClearSavedLogon();

// The recent e-mail addresses of the current settings file.
QStringList SavedEmailList();

// The end of a confirmed logon: "LogonToLocalIP" and "UseSSHConnection" in the current
// settings file, the connection parameters and the person's typed values from `fields`,
// UserSettingsFile from the method, and the saved logon (SaveLogonIniData) with the per-user
// file made current. Nothing happens for a method of 0 or below.
void AcceptLogon(int method, const LogonFields& fields, bool saveLogon);

// Whether the current settings file asks for the saved logon to be used without a pause
// ("autologon", or else "TemperaryAutoLogon").
bool AutoLogonRequested();

}  // namespace dumpvakt
