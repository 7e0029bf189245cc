// The cloud user look-up: a logon step that the backup and restore windows run when the logon
// window and the local verification have not let the person in. It looks the person up on the
// maker's validation server by e-mail address or ID-card code, checks the password, fills the
// connection parameters with the company's database access and answers true; on false the
// caller ends the program.
//
// It fills LogonUser() and the shared connection's parameters (cloud_user_lookup.h). Without a
// validation server in the settings it says "Ingen valideringstenar er sett opp." and answers
// false. With neither an e-mail address nor a card code it answers false at once, without a
// message.
#pragma once

#include <QString>

namespace dumpvakt {

bool LookUpCloudUser(const QString& email, const QString& password, const QString& cardCode);

}  // namespace dumpvakt
