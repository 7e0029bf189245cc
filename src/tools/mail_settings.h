// The mail settings of the suite: the sender, how mail is sent (an SMTP server or a mail
// program) and the incoming POP server with its checking options. This program only edits them.
// Both server passwords are stored scrambled (ScrambleText) and read with UnscrambleText, which
// also reads a password that an older version stored as typed.
#pragma once

#include "database/logon_user.h"

#include <QString>
#include <QStringList>

namespace dumpvakt {

struct MailSettings {
    // Section "Email".
    QString PersonalEmail;
    QString EmailName;
    // Section "Smtp".
    bool ExternalProgram = false;
    QString MailProgram;
    QString SmtpServer;
    QString SmtpPort;
    int SmtpAuthenticationType = 0;
    QString SmtpUser;
    QString SmtpPassword;
    bool LogSmtp = false;
    // Section "Pop3".
    QString PopServer;
    QString PopUser;
    QString PopPassword;
    QString PopPort;
    bool PopSsl = false;
    bool StartupCheck = false;
    bool Scheduler = false;
    QString ScheduleMinutes;
    bool ShowList = false;
    bool HideWindow = false;
    bool BeepOnMail = false;
    bool ShowOnNew = false;
    bool ShowListOnNew = false;
};

inline const QString kDefaultPopPort = QStringLiteral("110");
inline const QString kSslPopPort = QStringLiteral("995");
inline const QString kDefaultSmtpPort = QStringLiteral("25");

// Reads every key (sections "Pop3", "Smtp", "Email", then back to the standard section); empty
// ports read as "110" and "25".
MailSettings LoadMailSettings();
// Writes every key, the passwords scrambled, and returns to the standard section.
void StoreMailSettings(const MailSettings& settings);

// The values proposed when the window is shown: the POP user name, the POP server, the sender's
// address and name, for those that are empty.
void ProposeMailDefaults(MailSettings& settings, const QString& dbServer, const LogonUserRecord& user,
                         const QString& currentUserName);
// The POP server proposed for a database host and an e-mail address: "mail." + host when the host
// is neither empty nor "localhost" or when there is no address, else the address's domain (the
// whole address when it has no "@").
QString ProposedPopServer(const QString& dbServer, const QString& email);
// The POP port that goes with the SSL choice.
inline QString PopPortForSsl(bool ssl) { return ssl ? kSslPopPort : kDefaultPopPort; }

// The mail programs offered, sorted.
const QStringList& MailProgramNames();
inline const QString kDefaultMailProgram = QStringLiteral("Standardprogram for operativsystemet");

}  // namespace dumpvakt
