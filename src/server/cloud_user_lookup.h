// The cloud user lookup: the logon step for a person whom the local database does not know. The
// person is looked up on the validation server by ID card (when a card code is given) or by
// e-mail address, the password (or the card) is checked, and on success the logon data is
// filled with the database access stored there, that access is remembered in the settings, the
// logon is counted and the person's server-side parameters are copied into the settings.
//
// The typed address and card code reach the server escaped, so no text can change a statement.
// The refusals say only what their messages say: an unknown address or card, a letter-case
// mismatch, a wrong password (which also ends the program), a closed account (checked only after
// the password). Every refusal gives false; the caller then ends the program.
#pragma once

#include <QString>

#include "database/database_connection.h"
#include "database/logon_user.h"

namespace dumpvakt {

// The columns that the lookup reads, in this order.
inline const QString kCloudUserColumns = QStringLiteral(
    "company.companyname, company.company_domain, activ, realname, passwd, ssid, contact.email, SQL_hostname, "
    "sql_internalip, SQL_database, SQL_user, SQL_passwd, homeip, passwdvariant");

class CloudUserLookup {
public:
    // Fills `user` and `parameters` (which must outlive the lookup) on success.
    CloudUserLookup(LogonUserRecord& user, ConnectionParameters& parameters);

    bool LookUpCloudUser(const QString& email, const QString& password, const QString& cardCode);

private:
    bool FindAndAccept(const QString& email, const QString& password, const QString& cardCode);
    void FillLogonValues(const TableQuery& row, const QString& rowEmail);
    void RememberAccess();
    void CountLogon(const QString& rowEmail);

    LogonUserRecord& user_;
    ConnectionParameters& parameters_;
};

// The lookup for the program's own logon: fills LogonUser() and the shared connection's
// parameters (DbServer, DbDatabase, DbUser, DbPassword, InternalIP).
bool LookUpCloudUserForLogon(const QString& email, const QString& password, const QString& cardCode);

// "11.46/64 " + the computer name + " " + the local address, cut to the column's 40 characters.
QString HomeIpText(const QString& computerName, const QString& localAddress);

}  // namespace dumpvakt
