// The exchange of settings with the validation server, over the server window's connection.
// The server keeps the company's whole settings file in the company row (`inifile`) and single
// parameters in `userparameters`, one row per section and key, owned by a company, a computer
// and a user and scoped by `usertag` (1 company-wide, 3 for the user, 5 for the computer, 7 for
// both).
//
//  - FetchUserParameters (at logon): every parameter that applies to this company, user and
//    computer is written into the settings, the narrower scope winning (7 over 5 over 3 over 1).
//  - DownloadSettings: the company's settings file replaces the local one (the saved server
//    password in "FIRMA_SQL" emptied), then this computer's and user's parameters are laid over
//    it.
//  - UploadSettings: the local settings file is sent key by key into `userparameters` (rows
//    updated when their value changed, inserted when new, never deleted), then as a whole into
//    the company row. Password values never travel in the clear (settings_upload_text.h).
//
// The company is the setting "Firma_Navn" as read at that moment, the computer ComputerName and
// the user CurrentUserName; every value reaches the server escaped. The settings file on disk
// and the settings in memory agree before the file is read, replaced or stored: the settings are
// saved first and opened again afterwards, also after a failure.
#pragma once

#include <QString>

namespace dumpvakt {

// Whose parameters: the company, the computer and the user.
struct ParameterOwner {
    QString Company;
    QString Machine;
    QString User;
};

// The owner as the program knows it now.
ParameterOwner CurrentParameterOwner();

// The conditions on `userparameters`, with each value put into the text by `quote`.
template <typename Quote>
QString ApplicableParametersCondition(const ParameterOwner& owner, Quote quote) {
    const QString c = quote(owner.Company);
    const QString m = quote(owner.Machine);
    const QString u = quote(owner.User);
    return QStringLiteral("(company=") + c + QStringLiteral(" AND usertag=1) OR (company=") + c +
           QStringLiteral(" AND usertag=3 AND user=") + u + QStringLiteral(") OR (company=") + c +
           QStringLiteral(" AND usertag=5 AND machine=") + m + QStringLiteral(") OR (company=") + c +
           QStringLiteral(" AND usertag=7 AND machine=") + m + QStringLiteral(" AND user=") + u + u')';
}

template <typename Quote>
QString OwnParametersCondition(const ParameterOwner& owner, Quote quote) {
    return QStringLiteral("company=") + quote(owner.Company) + QStringLiteral(" AND machine=") + quote(owner.Machine) +
           QStringLiteral(" AND user=") + quote(owner.User);
}

// Copies every applicable parameter into the settings; a selection that cannot be opened is
// only logged. Closes the server window at the end.
void FetchUserParameters();
// True when a stored settings file was found and written. Throws (after opening the settings
// again) when the file cannot be replaced or the server fails.
bool DownloadSettings();
// Lays this computer's and this user's parameters over the settings. Throws when the server fails.
void DownloadUserParameters();
// True when the settings file was stored in the company row; failures are told and give false.
bool UploadSettings();
// Sends the settings file key by key into the parameter table. Throws when the file cannot be
// read or the server fails.
void UploadUserParameters();

}  // namespace dumpvakt
