// The report mail of the unattended run: the message as a mail reader decodes it (hostile names
// in the subject, long and non-ASCII lines in the body), and the way to the server against local
// mail servers (python3-aiosmtpd) with a self-signed certificate: TLS from the first byte on port
// 465, STARTTLS, the log-on, a password that is never sent without TLS, an untrusted certificate,
// nothing listening and a listener that never answers; mail settings without a server.
#include "backup_fixture.h"
#include "local_smtp_server.h"

#include "backup/administrator_addresses.h"
#include "backup/run_report_mail.h"
#include "environment/number_setting.h"
#include "environment/scramble.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <optional>

namespace dumpvakt::testing {
namespace {

// RFC 2047 encoded words (UTF-8, B) of a header value, unfolded and decoded.
QString DecodedHeader(QByteArray value) {
    value.replace("\r\n ", " ");
    QByteArray out;
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"));
    const QString text = QString::fromLatin1(value);
    qsizetype last = 0;
    bool previousWasWord = false;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString between = text.mid(last, m.capturedStart() - last);
        // Blanks between two encoded words are not part of the text.
        if (!(previousWasWord && between.trimmed().isEmpty())) out += between.toLatin1();
        out += QByteArray::fromBase64(m.captured(1).toLatin1());
        last = m.capturedEnd();
        previousWasWord = true;
    }
    out += text.mid(last).toLatin1();
    return QString::fromUtf8(out);
}

struct ParsedMail {
    QList<QByteArray> headerLines;  // as sent, folded lines kept apart
    QMap<QByteArray, QByteArray> headers;  // unfolded, by lower-case name
    QByteArray body;
};

ParsedMail Parse(const QByteArray& message) {
    ParsedMail mail;
    const qsizetype end = message.indexOf("\r\n\r\n");
    EXPECT_GT(end, 0);
    mail.headerLines = message.left(end + 2).split('\n');
    mail.headerLines.removeLast();
    QByteArray name;
    for (QByteArray line : mail.headerLines) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith(' ') || line.startsWith('\t')) {
            mail.headers[name] += "\r\n" + line;
        } else {
            const qsizetype colon = line.indexOf(':');
            name = line.left(colon).toLower();
            mail.headers[name] = line.mid(colon + 1).trimmed();
        }
    }
    mail.body = message.mid(end + 4);
    return mail;
}

TEST(RunReportMessage, HostileAndNonAsciiTextReachesTheReaderIntact) {
    struct Case {
        QString database, server;
    } cases[] = {
        {QStringLiteral("firma"), QStringLiteral("db1")},
        {QStringLiteral("ord\r\nBcc: evil@example.org"), QStringLiteral("db1\nX-Injected: 1")},
        {QStringLiteral("lønn_æøå_") + QString(60, QChar(0x00e5)) + QStringLiteral("€𝄞"), QStringLiteral("tenar.døme.no")},
    };
    const QString body = QStringLiteral("Linje éin\n.\nslutt med blank \nFEIL: ") + QString(1500, u'x') +
                         QString(300, QChar(0x00f8)) + QStringLiteral("\r\n=ende=\t");
    for (const Case& c : cases) {
        const QString subject = ReportSubject(2, c.database, c.server);
        EXPECT_FALSE(subject.contains(u'\r') || subject.contains(u'\n'));
        EXPECT_TRUE(subject.startsWith(QStringLiteral("Dumpvakt: ")));
        EXPECT_TRUE(subject.contains(QStringLiteral("(status 2)")));

        const QByteArray message = ReportMessage(QStringLiteral("drift@example.org"), QStringLiteral("Drift «natt»"),
                                                 {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")},
                                                 subject, body, QDateTime::currentDateTime());
        const ParsedMail mail = Parse(message);
        // No header but the ones the message makes: an injected line break would add one.
        for (const QByteArray& line : mail.headerLines) {
            EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
            EXPECT_LE(line.size(), 78) << line.toStdString();
            if (line.startsWith(' ')) continue;
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Date|From|To|Subject|Message-ID|MIME-Version|"
                                                              "Content-Type|Content-Transfer-Encoding):"))
                                .match(QString::fromLatin1(line))
                                .hasMatch())
                    << line.toStdString();
        }
        EXPECT_EQ(DecodedHeader(mail.headers["subject"]), subject);
        EXPECT_TRUE(subject.contains(QString(c.database).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        EXPECT_EQ(DecodedHeader(mail.headers["from"]), QStringLiteral("Drift «natt» <drift@example.org>"));
        EXPECT_EQ(mail.headers["content-type"], "text/plain; charset=UTF-8");

        for (const QByteArray& line : mail.body.split('\n')) EXPECT_LE(line.size(), 77);
        QString wanted = body;
        wanted.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        EXPECT_EQ(QString::fromStdString(testing::DecodeQuotedPrintable(mail.body.toStdString())), wanted + QStringLiteral("\r\n"));
    }
}

TEST(RunReportMessage, RecipientsComeFromReportToElseTheAdministrators) {
    EXPECT_EQ(ReportRecipients(QStringLiteral(" a@x.no , ,b@y.no"), QStringLiteral("adm@x.no")),
              QStringList({QStringLiteral("a@x.no"), QStringLiteral("b@y.no")}));
    EXPECT_EQ(ReportRecipients(QStringLiteral(" , "), QStringLiteral("adm@x.no, sjef@x.no")),
              QStringList({QStringLiteral("adm@x.no"), QStringLiteral("sjef@x.no")}));
    for (const char* bad : {"a@b>\r\nRCPT TO:<c@d", "ingen-krøll", "a b@c.no", "@c.no", "a@", "a@b@c", "ø@c.no"})
        EXPECT_FALSE(IsPlainMailAddress(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(IsPlainMailAddress(QStringLiteral("drift+natt@firma.example.no")));
    // A quoted local part may hold blanks, commas and an escaped quote; outside it they end the
    // address.
    for (const char* good : {R"("post mottak"@firma.no)", R"("drift, natt"@firma.no)", R"("sa \"hei\""@firma.no)"})
        EXPECT_TRUE(IsPlainMailAddress(QString::fromUtf8(good))) << good;
    for (const char* bad : {R"(""@firma.no)", R"("post mottak@firma.no)", R"("post" mottak@firma.no)",
                            R"("post"@firma no)", "\"post\r\nmottak\"@firma.no"})
        EXPECT_FALSE(IsPlainMailAddress(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(ReportRecipients(QStringLiteral(R"("drift, natt"@firma.no, sjef@firma.no)"), QString()),
              QStringList({QStringLiteral(R"("drift, natt"@firma.no)"), QStringLiteral("sjef@firma.no")}));
}

class RunReportTest : public BackupTest {
protected:
    RunReportTest() {
        certificateReady_ = LocalSmtpServer::MakeCertificate(temp_.path() / "certificate");
    }

    // The mail settings for a server on 127.0.0.1:`port`, through the settings functions.
    void MailSettings(int port, int authType = 0, const QString& user = {}, const QString& password = {}) {
        WriteSettingText(kAdministratorEmailsKey, QStringLiteral("kari@firma.example.no"));
        WriteSettingText(kReportToKey, QStringLiteral("drift@firma.example.no, sjef@firma.example.no"));
        WriteSettingInt(kReportTimeoutKey, 4);
        UseSection(QStringLiteral("Smtp"));
        WriteSettingText(QStringLiteral("ServerName"), QStringLiteral("127.0.0.1"));
        WriteSettingText(QStringLiteral("SMTP_Port"), QString::number(port));
        WriteSettingInt(QStringLiteral("SMTPAuthenticationType"), authType);
        WriteSettingText(QStringLiteral("ServerUser"), user);
        WriteSettingText(QStringLiteral("ServerPassword"), ScrambleText(password));
        UseSection(QStringLiteral("Email"));
        WriteSettingText(QStringLiteral("PersonalEmail"), QStringLiteral("dumpvakt@firma.example.no"));
        UseStandardSection();
    }

    QString ProgramLogText() const { return TheProgramLog().LogLines().join(u'\n'); }

    std::filesystem::path Certificate() const { return temp_.path() / "certificate"; }
    std::string CertificateFile() const { return (Certificate() / "cert.pem").string(); }

    bool certificateReady_ = false;
};

TEST_F(RunReportTest, TlsAndTheLogOnReachTheServerAndAPasswordNeverGoesInTheClear) {
    ASSERT_TRUE(LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    ASSERT_TRUE(certificateReady_);
    ScopedEnv trust("SSL_CERT_FILE", CertificateFile());
    using Tls = LocalSmtpServer::Tls;
    struct Case {
        const char* what;
        LocalSmtpServer::Options server;
        int authType;
        const char* password;
        bool delivered;
        const char* authEvent;  // the AUTH line the server must (or, when empty, must not) see
    } cases[] = {
        {"TLS from the first byte on 465", LocalSmtpServer::With(Tls::Implicit, "natt:hemmeleg", false, 465), 1, "hemmeleg", true,
         "AUTH PLAIN natt tls=1"},
        {"STARTTLS before the log-on", LocalSmtpServer::With(Tls::StartTls, "natt:hemmeleg"), 1, "hemmeleg", true, "AUTH PLAIN natt tls=1"},
        {"STARTTLS used when offered without a log-on", LocalSmtpServer::With(Tls::StartTls), 0, "", true, ""},
        {"no TLS and no log-on", LocalSmtpServer::With(Tls::None), 0, "", true, ""},
        {"a password and a server without STARTTLS", LocalSmtpServer::With(Tls::None, "natt:hemmeleg"), 1, "hemmeleg", false, ""},
        {"a wrong password", LocalSmtpServer::With(Tls::StartTls, "natt:hemmeleg"), 1, "feil", false, "AUTH PLAIN natt tls=1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalSmtpServer server(temp_.path() / ("smtp" + std::to_string(++n)), c.server, Certificate());
        ASSERT_NE(server.port(), 0);
        MailSettings(server.port(), c.authType, QStringLiteral("natt"), QString::fromUtf8(c.password));
        ResetProgramLog();
        SetLogToFile(true);

        const int status = SendRunReport(2, QStringLiteral("FEIL: Backup av ordre feila"), QStringLiteral("firma"),
                                         QStringLiteral("127.0.0.1"));
        EXPECT_EQ(status, 2);
        const std::vector<std::string> mails = server.Mails();
        const std::string events = server.Events();
        if (c.delivered) {
            ASSERT_EQ(mails.size(), 1u) << events << ProgramLogText().toStdString();
            EXPECT_NE(events.find("RCPT drift@firma.example.no"), std::string::npos) << events;
            EXPECT_NE(events.find("RCPT sjef@firma.example.no"), std::string::npos) << events;
            EXPECT_NE(mails[0].find("FEIL: Backup av ordre feila"), std::string::npos);
            EXPECT_TRUE(ProgramLogText().contains(QStringLiteral("EPOST: Rapport sendt til drift@firma.example.no")));
        } else {
            EXPECT_TRUE(mails.empty());
            EXPECT_TRUE(ProgramLogText().contains(QStringLiteral("FEIL: Rapporten om køyringa kunne ikkje sendast: ")))
                << ProgramLogText().toStdString();
        }
        if (*c.authEvent)
            EXPECT_NE(events.find(c.authEvent), std::string::npos) << events;
        else
            EXPECT_EQ(events.find("AUTH"), std::string::npos) << events;
    }
}

TEST_F(RunReportTest, AMailThatCannotBeSentEndsWithinTheTimeAndMakesAGoodRunTwo) {
    ASSERT_TRUE(LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    ASSERT_TRUE(certificateReady_);
    WriteSettingBool(kReportOnSuccessKey, true);
    using Tls = LocalSmtpServer::Tls;

    // A certificate nobody trusts: no SSL_CERT_FILE, so only the system's authorities count.
    {
        ScopedEnv trust("SSL_CERT_FILE", std::nullopt);
        LocalSmtpServer server(temp_.path() / "untrusted", LocalSmtpServer::With(Tls::StartTls, "natt:hemmeleg"), Certificate());
        MailSettings(server.port(), 1, QStringLiteral("natt"), QStringLiteral("hemmeleg"));
        EXPECT_EQ(SendRunReport(0, QStringLiteral("ok"), QStringLiteral("firma"), QStringLiteral("db1")), 2);
        EXPECT_TRUE(server.Mails().empty());
        EXPECT_EQ(server.Events().find("AUTH"), std::string::npos);
    }
    // A listener that never answers, then nothing listening on its port any more.
    int silentPort = 0;
    {
        LocalSmtpServer silent(temp_.path() / "silent", LocalSmtpServer::With(Tls::None, "", true));
        silentPort = silent.port();
        ASSERT_NE(silentPort, 0);
        MailSettings(silentPort);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(SendRunReport(0, QStringLiteral("ok"), QStringLiteral("firma"), QStringLiteral("db1")), 2);
        EXPECT_LT(timer.elapsed(), 60'000);
    }
    MailSettings(silentPort);
    EXPECT_EQ(SendRunReport(0, QStringLiteral("ok"), QStringLiteral("firma"), QStringLiteral("db1")), 2);
    // A worse status is kept.
    EXPECT_EQ(SendRunReport(1, QStringLiteral("ok"), QStringLiteral("firma"), QStringLiteral("db1")), 1);
    EXPECT_EQ(ProgramLogText().count(QStringLiteral("FEIL: Rapporten om køyringa kunne ikkje sendast: ")), 4);

    // Without a server: a good run with a mail program chosen is not a failure, and says so; with
    // no way to send at all the wanted report is a failure.
    UseSection(QStringLiteral("Smtp"));
    WriteSettingText(QStringLiteral("ServerName"), QString());
    WriteSettingBool(QStringLiteral("ExternalProgram"), true);
    UseStandardSection();
    EXPECT_EQ(SendRunReport(0, QStringLiteral("ok"), QStringLiteral("firma"), QStringLiteral("db1")), 0);
    EXPECT_TRUE(ProgramLogText().contains(QStringLiteral(
        "EPOST: Ingen rapport sendt: epostprogram er valt til sending, og ingen SMTP-tenar er sett opp.")));
    UseSection(QStringLiteral("Smtp"));
    WriteSettingBool(QStringLiteral("ExternalProgram"), false);
    UseStandardSection();
    EXPECT_EQ(SendRunReport(0, QStringLiteral("ok"), QStringLiteral("firma"), QStringLiteral("db1")), 2);
    // A good run without "SQL_ReportOnSuccess" sends nothing and stays good.
    WriteSettingBool(kReportOnSuccessKey, false);
    EXPECT_EQ(SendRunReport(0, QStringLiteral("ok"), QStringLiteral("firma"), QStringLiteral("db1")), 0);
}

// One recipient the server refuses: the other two (one with a quoted local part) get the mail,
// the refused one is named in the program log, and the run's status is what it was. When the
// server refuses everybody the mail is a failure.
TEST_F(RunReportTest, ARefusedRecipientLeavesTheOthersTheirMail) {
    ASSERT_TRUE(LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    LocalSmtpServer::Options options = LocalSmtpServer::With(LocalSmtpServer::Tls::None);
    options.refuse = {"sjef@firma.example.no"};
    LocalSmtpServer server(temp_.path() / "refusing", options);
    ASSERT_NE(server.port(), 0);
    MailSettings(server.port());
    WriteSettingText(kReportToKey, QStringLiteral(R"(drift@firma.example.no, sjef@firma.example.no, "post mottak"@firma.example.no)"));
    WriteSettingBool(kReportOnSuccessKey, true);
    ResetProgramLog();
    SetLogToFile(true);

    EXPECT_EQ(SendRunReport(0, QStringLiteral("alt gjekk bra"), QStringLiteral("firma"), QStringLiteral("db1")), 0)
        << ProgramLogText().toStdString();
    const std::string events = server.Events();
    EXPECT_NE(events.find("REFUSED sjef@firma.example.no"), std::string::npos) << events;
    EXPECT_NE(events.find("RCPT drift@firma.example.no"), std::string::npos) << events;
    EXPECT_NE(events.find("RCPT \"post mottak\"@firma.example.no"), std::string::npos) << events;
    ASSERT_EQ(server.Mails().size(), 1u) << events;
    EXPECT_NE(server.Mails()[0].find("alt gjekk bra"), std::string::npos);
    const QString log = ProgramLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("FEIL: Rapporten om køyringa kunne ikkje sendast: tenaren tok ikkje imot "
                                            "mottakaren \"sjef@firma.example.no\": 550")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        R"(EPOST: Rapport sendt til drift@firma.example.no, "post mottak"@firma.example.no)")))
        << log.toStdString();
    EXPECT_EQ(SendRunReport(2, QStringLiteral("feil"), QStringLiteral("firma"), QStringLiteral("db1")), 2);
    EXPECT_EQ(server.Mails().size(), 2u);

    WriteSettingText(kReportToKey, QStringLiteral("sjef@firma.example.no"));
    EXPECT_EQ(SendRunReport(0, QStringLiteral("alt gjekk bra"), QStringLiteral("firma"), QStringLiteral("db1")), 2);
    EXPECT_EQ(server.Mails().size(), 2u);
}

// A time limit for the mail that cannot be used: the mail still goes, with the default limit,
// and names the setting; a good run is then not good.
TEST_F(RunReportTest, AnUnusableTimeLimitIsToldAndTheMailStillGoes) {
    ASSERT_TRUE(LocalSmtpServer::Available()) << "python3-aiosmtpd is missing";
    LocalSmtpServer server(temp_.path() / "plain", LocalSmtpServer::With(LocalSmtpServer::Tls::None));
    ASSERT_NE(server.port(), 0);
    MailSettings(server.port());
    WriteSettingText(kReportTimeoutKey, QStringLiteral("30 sekund"));
    TakeSettingProblems();
    EXPECT_EQ(SendRunReport(0, QStringLiteral("alt gjekk bra"), QStringLiteral("firma"), QStringLiteral("db1")), 2);
    ASSERT_EQ(server.Mails().size(), 1u);
    const std::string mail = server.Mails()[0];
    EXPECT_NE(DecodeQuotedPrintable(mail.substr(mail.find("\r\n\r\n") + 4)).find("FEIL: innstillinga SQL_ReportTimeout=«30 sekund» er ikkje "
                                                            "eit tal som kan brukast; brukar 60"),
              std::string::npos)
        << mail;
}

}  // namespace
}  // namespace dumpvakt::testing
