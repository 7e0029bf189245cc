// "dumpvakt auto" as a process with the report mail: a run that fails delivers one mail to a
// local mail server (python3-aiosmtpd on 127.0.0.1) with the run log in its body, a good run sends
// none, and a wanted report that cannot be sent (a listener that never answers) ends the run
// within its time limit with status 2 and the reason on standard error.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../../database/scratch_database.h"
#include "auto_process.h"
#include "environment/scramble.h"
#include "local_smtp_server.h"
#include "temp_dir.h"
#include "test_server.h"

namespace dumpvakt {
namespace {

using testing::LocalSmtpServer;
using testing::ScratchDatabase;
using testing::UserDropper;
using testing::TempDir;

using testing::kAdminEmail;
using testing::Quoted;
using testing::RunShell;

// The quoted-printable body of a received mail, decoded.
std::string DecodedBody(const std::string& mail) {
    const std::size_t start = mail.find("\r\n\r\n");
    return testing::DecodeQuotedPrintable(start == std::string::npos ? "" : mail.substr(start + 4));
}

// The Subject header of a received mail with its encoded words decoded.
std::string DecodedSubject(const std::string& mail) {
    std::size_t at = mail.find("\r\nSubject: ");
    if (at == std::string::npos) return {};
    std::string value;
    for (at += 11;;) {
        const std::size_t end = mail.find("\r\n", at);
        value += mail.substr(at, end - at);
        at = end + 2;
        if (mail[at] != ' ') break;
    }
    QByteArray decoded;
    for (std::size_t word = value.find("=?UTF-8?B?"); word != std::string::npos; word = value.find("=?UTF-8?B?", word)) {
        const std::size_t end = value.find("?=", word + 10);
        decoded += QByteArray::fromBase64(QByteArray::fromStdString(value.substr(word + 10, end - word - 10)));
        word = end;
    }
    return decoded.toStdString();
}

class AutoReportMailTest : public ::testing::Test {
protected:
    // A demo suite database on the sandbox server with a person who may read every table but
    // `lockedTable` (none when empty), and the settings folder of that person's saved logon, with
    // `mailSettings` added to the per-user file.
    void Prepare(const testing::TestServer& server, ScratchDatabase& db, const std::string& lockedTable) {
        user_ = "dvt_mail_" + std::to_string(getpid());
        db.admin().Execute("CREATE USER '" + user_ + "'@'%' IDENTIFIED BY 'pw-" + user_ + "'");
        ASSERT_EQ(testing::LoadDemoSuite(server, db.name(), user_), 0);
        const std::string d = testing::QuoteIdentifier(db.name());
        if (!lockedTable.empty()) db.connection().Execute("CREATE TABLE " + lockedTable + " (id INT PRIMARY KEY)");
        for (const std::string& table : db.connection().TableNames()) {
            const std::string rights = table == lockedTable ? "INSERT" : table == "users" ? "SELECT, UPDATE" : "SELECT";
            db.admin().Execute("GRANT " + rights + " ON " + d + "." + testing::QuoteIdentifier(table) + " TO '" +
                               user_ + "'@'%'");
        }
        serverText_ = server.host + ":" + std::to_string(server.port);
        database_ = db.name();
        userFile_ = serverText_ + "_" + db.name() + "_" + user_ + ".ini";
        WriteSavedLogon("pw-" + user_);
        std::filesystem::create_directories(temp_.path() / "backup");
        std::filesystem::create_directories(temp_.path() / "work");
    }

    // The saved server logon with `password`.
    void WriteSavedLogon(const std::string& password) {
        temp_.WriteFile("appdata/Vindhaug/etc/vindhaug.ini",
                        "[STANDARD]\r\nUseLogonIniFile=1\r\nLogonInifile=" + userFile_ +
                            "\r\nLogonMethod=1\r\nautologon=1\r\nLogToFile=1\r\n[FIRMA_SQL]\r\nServername=" +
                            serverText_ + "\r\nDatabase=" + database_ + "\r\nUserName=" + user_ + "\r\nPassword=" +
                            ScrambleText(QString::fromStdString(password)).toStdString() + "\r\n");
    }

    void WriteUserSettings(int smtpPort, const std::string& standardExtra) {
        temp_.WriteFile("appdata/Vindhaug/etc/" + userFile_,
                        "[STANDARD]\r\nautologon=1\r\nLogToFile=1\r\nAdministratorEmails=" + std::string(kAdminEmail) +
                            "\r\nSQLBackupStartFolder=" + temp_.folder() + "backup/\r\nSQL_AutoCreateFolders=1\r\n" +
                            "SQL_ReportTo=drift@fjordkontor-demo.no\r\nSQL_ReportTimeout=3\r\n" + standardExtra +
                            "[Smtp]\r\nServerName=127.0.0.1\r\nSMTP_Port=" + std::to_string(smtpPort) +
                            "\r\nSMTPAuthenticationType=0\r\n[Email]\r\nPersonalEmail=dumpvakt@fjordkontor-demo.no\r\n");
    }

    int RunAuto() { return testing::RunAutoIn(temp_.folder()); }
    std::string Errors() const { return TempDir::ReadFile(temp_.path() / "errors.txt"); }

    TempDir temp_;
    std::string user_, serverText_, database_, userFile_;
};

TEST_F(AutoReportMailTest, AFailingRunMailsItsLogOnceAndAGoodRunNothing) {
    DV_REQUIRE_TEST_SERVER(server);
    ASSERT_TRUE(LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    ScratchDatabase db(server, "auto_mail");
    UserDropper dropper(db.admin(), "dvt_mail_" + std::to_string(getpid()));
    Prepare(server, db, "zz_locked");
    LocalSmtpServer smtp(temp_.path() / "smtp", LocalSmtpServer::With(LocalSmtpServer::Tls::None));
    ASSERT_NE(smtp.port(), 0);
    WriteUserSettings(smtp.port(), "");

    EXPECT_EQ(RunAuto(), 2) << Errors();
    const std::vector<std::string> mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 1u) << smtp.Events() << Errors();
    EXPECT_NE(smtp.Events().find("RCPT drift@fjordkontor-demo.no"), std::string::npos) << smtp.Events();
    const std::string body = DecodedBody(mails[0]);
    // The whole run log: its first line, the failing table and the end of the document export.
    EXPECT_NE(body.find(" Startar backup av databasen " + db.name() + " på " + server.host), std::string::npos) << body;
    EXPECT_NE(body.find("FEIL: Backup av zz_locked feila: "), std::string::npos) << body;
    EXPECT_NE(body.find("Fillagring ferdig.\r\n"), std::string::npos) << body;
    EXPECT_EQ(DecodedSubject(mails[0]),
              "Dumpvakt: backup feila - database " + db.name() + " på " + server.host + " (status 2)");

    // The same database readable again: a good run, no mail.
    db.admin().Execute("GRANT SELECT ON " + testing::QuoteIdentifier(db.name()) + ".`zz_locked` TO '" + user_ + "'@'%'");
    EXPECT_EQ(RunAuto(), 0) << Errors();
    EXPECT_EQ(smtp.Mails().size(), 1u);

    // A saved logon the server refuses ends the run before the backup, with 1: one more mail,
    // telling it with this run's program log.
    WriteSavedLogon("wrong password");
    EXPECT_EQ(RunAuto(), 1) << Errors();
    ASSERT_EQ(smtp.Mails().size(), 2u) << Errors();
    const std::string refused = DecodedBody(smtp.Mails()[1]);
    EXPECT_NE(refused.find("qConnect: " + user_ + "@"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("Startar backup"), std::string::npos) << refused;
    EXPECT_NE(DecodedSubject(smtp.Mails()[1]).find("avslutta før backup"), std::string::npos);
}

TEST_F(AutoReportMailTest, AWantedReportThatCannotBeSentMakesTheRunTwo) {
    DV_REQUIRE_TEST_SERVER(server);
    ASSERT_TRUE(LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    ScratchDatabase db(server, "auto_mail_ok");
    UserDropper dropper(db.admin(), "dvt_mail_" + std::to_string(getpid()));
    Prepare(server, db, "");
    LocalSmtpServer silent(temp_.path() / "silent", LocalSmtpServer::With(LocalSmtpServer::Tls::None, "", true));
    ASSERT_NE(silent.port(), 0);
    WriteUserSettings(silent.port(), "SQL_ReportOnSuccess=1\r\n");
    EXPECT_EQ(RunAuto(), 2) << Errors();
    EXPECT_NE(Errors().find("FEIL: Rapporten om køyringa kunne ikkje sendast: "), std::string::npos) << Errors();
}

}  // namespace
}  // namespace dumpvakt
