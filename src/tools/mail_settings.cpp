/*
 * Moves the mail settings between MailSettings and the settings store, one section at a time, and
 * proposes defaults for fields left empty. Load and Store both switch the store's current section
 * with UseSection and end with UseStandardSection, so later readers find the standard section
 * again. Keys such as "ServerName", "ServerUser" and "ServerPassword" exist in both "Pop3" and
 * "Smtp"; each read or write means the key of the section chosen last.
 */
#include "tools/mail_settings.h"

#include "environment/scramble.h"
#include "environment/settings.h"

namespace dumpvakt {

namespace {

// Both helpers read from whatever section UseSection chose last.
QString Text(const char* key) { return ReadSettingText(QLatin1String(key)); }
bool Flag(const char* key) { return ReadSettingBool(QLatin1String(key)); }

}  // namespace

MailSettings LoadMailSettings() {
    MailSettings s;
    UseSection(QStringLiteral("Pop3"));
    s.PopServer = Text("ServerName");
    s.PopUser = Text("ServerUser");
    s.PopPassword = UnscrambleText(Text("ServerPassword"));
    s.PopPort = Text("Email_Port");
    s.PopSsl = Flag("Email_SSL");
    s.StartupCheck = Flag("StartupCheck");
    s.Scheduler = Flag("Scheduler");
    s.ScheduleMinutes = Text("ScheduleMinutes");
    s.ShowList = Flag("ShowList");
    s.HideWindow = Flag("HideWindow");
    s.BeepOnMail = Flag("BeepOnMail");
    s.ShowOnNew = Flag("ShowOnNew");
    s.ShowListOnNew = Flag("ShowListOnNew");

    UseSection(QStringLiteral("Smtp"));
    s.ExternalProgram = Flag("ExternalProgram");
    s.MailProgram = Text("MailProgram");
    s.SmtpServer = Text("ServerName");
    s.SmtpPort = Text("SMTP_Port");
    s.SmtpAuthenticationType = ReadSettingInt(QStringLiteral("SMTPAuthenticationType"));
    s.SmtpUser = Text("ServerUser");
    s.SmtpPassword = UnscrambleText(Text("ServerPassword"));
    s.LogSmtp = Flag("LogSMTP");

    UseSection(QStringLiteral("Email"));
    s.PersonalEmail = Text("PersonalEmail");
    s.EmailName = Text("EmailName");
    UseStandardSection();

    // Defaults are applied after reading, so an empty stored port shows as 110 or 25, and a later
    // Store writes that value back.
    if (s.PopPort.isEmpty()) s.PopPort = kDefaultPopPort;
    if (s.SmtpPort.isEmpty()) s.SmtpPort = kDefaultSmtpPort;
    return s;
}

void StoreMailSettings(const MailSettings& s) {
    UseSection(QStringLiteral("Email"));
    WriteSettingText(QStringLiteral("PersonalEmail"), s.PersonalEmail);
    WriteSettingText(QStringLiteral("EmailName"), s.EmailName);

    UseSection(QStringLiteral("Smtp"));
    WriteSettingBool(QStringLiteral("ExternalProgram"), s.ExternalProgram);
    WriteSettingText(QStringLiteral("MailProgram"), s.MailProgram);
    WriteSettingText(QStringLiteral("ServerName"), s.SmtpServer);
    WriteSettingText(QStringLiteral("SMTP_Port"), s.SmtpPort);
    WriteSettingInt(QStringLiteral("SMTPAuthenticationType"), s.SmtpAuthenticationType);
    WriteSettingText(QStringLiteral("ServerUser"), s.SmtpUser);
    WriteSettingText(QStringLiteral("ServerPassword"), ScrambleText(s.SmtpPassword));
    WriteSettingBool(QStringLiteral("LogSMTP"), s.LogSmtp);

    UseSection(QStringLiteral("Pop3"));
    WriteSettingText(QStringLiteral("ServerName"), s.PopServer);
    WriteSettingText(QStringLiteral("ServerUser"), s.PopUser);
    WriteSettingText(QStringLiteral("ServerPassword"), ScrambleText(s.PopPassword));
    WriteSettingText(QStringLiteral("Email_Port"), s.PopPort);
    WriteSettingBool(QStringLiteral("Email_SSL"), s.PopSsl);
    WriteSettingBool(QStringLiteral("StartupCheck"), s.StartupCheck);
    WriteSettingBool(QStringLiteral("Scheduler"), s.Scheduler);
    WriteSettingText(QStringLiteral("ScheduleMinutes"), s.ScheduleMinutes);
    WriteSettingBool(QStringLiteral("ShowList"), s.ShowList);
    WriteSettingBool(QStringLiteral("HideWindow"), s.HideWindow);
    WriteSettingBool(QStringLiteral("BeepOnMail"), s.BeepOnMail);
    WriteSettingBool(QStringLiteral("ShowOnNew"), s.ShowOnNew);
    WriteSettingBool(QStringLiteral("ShowListOnNew"), s.ShowListOnNew);
    UseStandardSection();
}

QString ProposedPopServer(const QString& dbServer, const QString& email) {
    // Examples: host "srv" gives "mail.srv". Host "localhost" or an empty host with "user@domain"
    // gives "domain". An empty host with no address gives "mail.".
    if ((!dbServer.isEmpty() && dbServer != QLatin1String("localhost")) || email.isEmpty())
        return QStringLiteral("mail.") + dbServer;
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.mid(at + 1);
}

void ProposeMailDefaults(MailSettings& s, const QString& dbServer, const LogonUserRecord& user,
                         const QString& currentUserName) {
    // Only empty fields are filled, so values already stored are kept.
    if (s.PopUser.isEmpty()) s.PopUser = currentUserName;
    if (s.PopServer.isEmpty()) s.PopServer = ProposedPopServer(dbServer, user.Email);
    if (s.PersonalEmail.isEmpty()) s.PersonalEmail = user.Email;
    if (s.EmailName.isEmpty()) s.EmailName = user.RealName;
}

const QStringList& MailProgramNames() {
    // Built once, on the first call. Sorting places the default-program entry among the others by
    // its text rather than first.
    static const QStringList names = [] {
        QStringList list = {QStringLiteral("Lotus Notes"), QStringLiteral("Microsoft Mail"), QStringLiteral("Mozilla"),
                            QStringLiteral("Outlook"),     QStringLiteral("Outlook Express"), QStringLiteral("SeaMonkey"),
                            kDefaultMailProgram,           QStringLiteral("Thunderbird")};
        list.sort();
        return list;
    }();
    return names;
}

}  // namespace dumpvakt
