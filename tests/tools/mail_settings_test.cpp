#include "tools/mail_settings.h"

#include "environment/scramble.h"
#include "environment/settings.h"
#include "tools_fixture.h"

namespace dumpvakt {
namespace {

using MailSettingsTest = ToolsTest;

TEST(MailSettingsRules, ProposedPopServerFromDatabaseHostOrAddress) {
    struct Case {
        const char* dbServer;
        const char* email;
        const char* proposed;
    };
    const Case cases[] = {
        {"localhost", "ola@fjord.no", "fjord.no"},
        {"", "ola@fjord.no", "fjord.no"},
        {"db1", "ola@fjord.no", "mail.db1"},
        {"localhost", "", "mail.localhost"},
        {"", "", "mail."},
        {"localhost", "ola", "ola"},
        {"localhost", "ola@a@b", "a@b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProposedPopServer(QLatin1String(c.dbServer), QLatin1String(c.email)), QLatin1String(c.proposed))
            << c.dbServer << " / " << c.email;
    EXPECT_EQ(PopPortForSsl(true), QStringLiteral("995"));
    EXPECT_EQ(PopPortForSsl(false), QStringLiteral("110"));
    EXPECT_EQ(MailProgramNames().first(), QStringLiteral("Lotus Notes"));
    EXPECT_TRUE(MailProgramNames().contains(kDefaultMailProgram));
}

TEST_F(MailSettingsTest, EmptySettingsReadWithDefaultPortsAndProposals) {
    MailSettings settings = LoadMailSettings();
    EXPECT_EQ(settings.PopPort, QStringLiteral("110"));
    EXPECT_EQ(settings.SmtpPort, QStringLiteral("25"));
    EXPECT_EQ(CurrentSection(), QStringLiteral("STANDARD"));

    LogonUserRecord user;
    user.Email = QStringLiteral("kari@fjord.no");
    user.RealName = QStringLiteral("Kari Nordmann");
    ProposeMailDefaults(settings, QStringLiteral("localhost"), user, QStringLiteral("kari"));
    EXPECT_EQ(settings.PopServer, QStringLiteral("fjord.no"));
    EXPECT_EQ(settings.PopUser, QStringLiteral("kari"));
    EXPECT_EQ(settings.PersonalEmail, QStringLiteral("kari@fjord.no"));
    EXPECT_EQ(settings.EmailName, QStringLiteral("Kari Nordmann"));

    settings.PopServer = QStringLiteral("pop.fjord.no");  // typed values stay
    ProposeMailDefaults(settings, QStringLiteral("db1"), user, QStringLiteral("kari"));
    EXPECT_EQ(settings.PopServer, QStringLiteral("pop.fjord.no"));
}

TEST_F(MailSettingsTest, EveryKeyIsStoredInItsSectionWithBothPasswordsScrambled) {
    MailSettings s;
    s.PersonalEmail = QStringLiteral("kari@fjord.no");
    s.EmailName = QStringLiteral("Kari");
    s.ExternalProgram = true;
    s.MailProgram = QStringLiteral("Thunderbird");
    s.SmtpServer = QStringLiteral("smtp.fjord.no");
    s.SmtpPort = QStringLiteral("587");
    s.SmtpAuthenticationType = 1;
    s.SmtpUser = QStringLiteral("kari");
    s.SmtpPassword = QStringLiteral("hemmeleg-smtp");
    s.LogSmtp = true;
    s.PopServer = QStringLiteral("pop.fjord.no");
    s.PopUser = QStringLiteral("kari.pop");
    s.PopPassword = QStringLiteral("hemmeleg-pop");
    s.PopPort = QStringLiteral("995");
    s.PopSsl = true;
    s.StartupCheck = s.Scheduler = s.ShowList = s.HideWindow = s.BeepOnMail = s.ShowOnNew = s.ShowListOnNew = true;
    s.ScheduleMinutes = QStringLiteral("15");
    StoreMailSettings(s);
    SaveSettings();
    EXPECT_EQ(CurrentSection(), QStringLiteral("STANDARD"));

    const QString file = ReadText(SettingsPath());
    EXPECT_FALSE(file.contains(QStringLiteral("hemmeleg"))) << "a password stored in the clear";
    UseSection(QStringLiteral("Smtp"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("ServerPassword")), ScrambleText(QStringLiteral("hemmeleg-smtp")));
    EXPECT_EQ(ReadSettingInt(QStringLiteral("SMTPAuthenticationType")), 1);
    UseSection(QStringLiteral("Pop3"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("ServerPassword")), ScrambleText(QStringLiteral("hemmeleg-pop")));
    EXPECT_EQ(ReadSettingText(QStringLiteral("Email_Port")), QStringLiteral("995"));
    EXPECT_TRUE(ReadSettingBool(QStringLiteral("ShowListOnNew")));
    UseSection(QStringLiteral("Email"));
    EXPECT_EQ(ReadSettingText(QStringLiteral("PersonalEmail")), QStringLiteral("kari@fjord.no"));
    UseStandardSection();

    const MailSettings back = LoadMailSettings();
    EXPECT_EQ(back.SmtpPassword, s.SmtpPassword);
    EXPECT_EQ(back.PopPassword, s.PopPassword);
    EXPECT_EQ(back.MailProgram, s.MailProgram);
    EXPECT_EQ(back.ScheduleMinutes, s.ScheduleMinutes);
    EXPECT_TRUE(back.PopSsl && back.ExternalProgram && back.LogSmtp && back.HideWindow);
}

TEST_F(MailSettingsTest, AnSmtpPasswordStoredAsTypedByAnOlderVersionStillReads) {
    UseSection(QStringLiteral("Smtp"));
    WriteSettingText(QStringLiteral("ServerPassword"), QStringLiteral("gammalt-passord"));
    UseStandardSection();
    EXPECT_EQ(LoadMailSettings().SmtpPassword, QStringLiteral("gammalt-passord"));
}

}  // namespace
}  // namespace dumpvakt
