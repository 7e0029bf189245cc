#include "backup/run_report_mail.h"

#include "backup/administrator_addresses.h"
#include "backup/backup_session.h"
#include "database/program_exit.h"
#include "database/shared_database.h"
#include "environment/number_setting.h"
#include "environment/program_log.h"
#include "environment/scramble.h"
#include "environment/program_state.h"
#include "environment/settings.h"
#include "environment/settings_file.h"
#include "environment/switch_setting.h"
#include "dump/core/scope_exit.h"

#include <QUuid>

#include <iostream>

namespace dumpvakt {

namespace {

const QString kReportPrefix = QStringLiteral("EPOST: ");
const QString kFailurePrefix = QStringLiteral("FEIL: Rapporten om køyringa kunne ikkje sendast: ");
constexpr int kDefaultTimeoutSeconds = 60;
// Raw bytes per encoded word: 39 bytes are 52 base64 characters, 64 with "=?UTF-8?B?" and "?=",
// so even the first one fits on the line after "Subject: ".
constexpr int kEncodedWordBytes = 39;
constexpr int kQuotedPrintableLine = 76;

// The addresses of a comma-separated list; a comma inside a quoted local part
// ("Drift, natt"@firma.no) belongs to the address.
QStringList AddressList(const QString& text) {
    QStringList addresses;
    QString current;
    bool quoted = false;
    auto take = [&] {
        const QString address = current.trimmed();
        if (!address.isEmpty()) addresses << address;
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted && c == u'\\' && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted) {
            take();
            continue;
        }
        current += c;
    }
    take();
    return addresses;
}

// Characters that end or separate addresses; none of them stands unquoted in an address here.
bool IsAddressSpecial(QChar c) { return c.unicode() <= 0x20 || QStringLiteral("<>()[]\\,;:\"@").contains(c); }

bool IsAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0x7e || (c.unicode() < 0x20 && c != u'\t')) return false;
    return true;
}

QString WithoutLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The sender as a header value: the display name (quoted or encoded) and the address.
QByteArray FromHeader(const QString& address, const QString& name) {
    const QString cleaned = WithoutLineBreaks(name).trimmed();
    if (cleaned.isEmpty()) return address.toLatin1();
    QByteArray display;
    if (IsAscii(cleaned)) {
        display = "\"";
        for (QChar c : cleaned) {
            if (c == u'"' || c == u'\\') display += '\\';
            display += char(c.unicode());
        }
        display += '"';
    } else {
        display = EncodedHeaderText(cleaned);
    }
    return display + " <" + address.toLatin1() + ">";
}

// The status words of the subject.
QString StatusWords(int status, bool warned) {
    if (status == 0) return warned ? QStringLiteral("backup ferdig med åtvaringar") : QStringLiteral("backup ferdig");
    if (status == 1) return QStringLiteral("avslutta før backup");
    return QStringLiteral("backup feila");
}

void TellFailure(const QString& reason) {
    const QString line = kFailurePrefix + reason;
    WriteLog(line);
    std::cerr << line.toStdString() << std::endl;
}

int Failed(int status, const QString& reason) {
    TellFailure(reason);
    return status == 0 ? 2 : status;
}

QStringList& KeptLines() {
    static QStringList lines;
    return lines;
}

QStringList& KeptWarnings() {
    static QStringList lines;
    return lines;
}

}  // namespace

QStringList ReportRecipients(const QString& reportTo, const QString& administratorEmails) {
    const QStringList own = AddressList(reportTo);
    return own.isEmpty() ? AddressList(administratorEmails) : own;
}

bool IsPlainMailAddress(const QString& address) {
    for (QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f) return false;
    qsizetype at = 0;
    if (address.startsWith(u'"')) {
        // A quoted local part: any printable character, a backslash taking the next one as it is.
        qsizetype i = 1;
        for (; i < address.size() && address[i] != u'"'; ++i)
            if (address[i] == u'\\') ++i;
        if (i >= address.size() || i == 1) return false;
        at = i + 1;
        if (at >= address.size() || address[at] != u'@') return false;
    } else {
        at = address.indexOf(u'@');
        if (at <= 0) return false;
        for (qsizetype i = 0; i < at; ++i)
            if (IsAddressSpecial(address[i])) return false;
    }
    const qsizetype domainStart = at + 1;
    if (domainStart >= address.size()) return false;
    for (qsizetype i = domainStart; i < address.size(); ++i)
        if (IsAddressSpecial(address[i])) return false;
    return true;
}

RunReportSettings ReadRunReportSettings() {
    RunReportSettings s;
    UseStandardSection();
    s.recipients = ReportRecipients(ReadSettingText(kReportToKey), ReadSettingText(kAdministratorEmailsKey));
    s.reportOnSuccess = ReadSwitchSetting(kReportOnSuccessRule);
    s.account.timeoutSeconds = ReadNumberSetting({.key = kReportTimeoutKey,
                                                  .minimum = 1,
                                                  .missingValue = kDefaultTimeoutSeconds,
                                                  .unusableValue = kDefaultTimeoutSeconds});

    UseSection(QStringLiteral("Smtp"));
    s.externalProgram = ReadSettingBool(QStringLiteral("ExternalProgram"));
    s.account.server = ReadSettingText(QStringLiteral("ServerName")).trimmed();
    s.portText = ReadSettingText(QStringLiteral("SMTP_Port")).trimmed();
    // Every log-on type but the first ("Ingen pålogging") sends the user name and password.
    s.account.logOn = ReadSettingInt(QStringLiteral("SMTPAuthenticationType")) != 0;
    s.account.user = ReadSettingText(QStringLiteral("ServerUser"));
    s.account.password = UnscrambleText(ReadSettingText(QStringLiteral("ServerPassword")));

    UseSection(QStringLiteral("Email"));
    s.fromAddress = ReadSettingText(QStringLiteral("PersonalEmail")).trimmed();
    s.fromName = ReadSettingText(QStringLiteral("EmailName"));
    UseStandardSection();

    if (s.portText.isEmpty()) s.portText = QStringLiteral("25");
    bool ok = false;
    const int port = s.portText.toInt(&ok);
    s.account.port = ok && port > 0 && port < 65536 ? port : 0;
    return s;
}

QString ReportSubject(int status, const QString& database, const QString& server, bool warned) {
    return WithoutLineBreaks(QStringLiteral("Dumpvakt: ") + StatusWords(status, warned) + QStringLiteral(" - database ") +
                             database + QStringLiteral(" på ") + server + QStringLiteral(" (status ") +
                             QString::number(status) + u')');
}

QByteArray EncodedHeaderText(const QString& text) {
    const QString cleaned = WithoutLineBreaks(text);
    if (IsAscii(cleaned)) return cleaned.toLatin1();
    const QByteArray bytes = cleaned.toUtf8();
    QByteArray encoded;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = std::min(bytes.size(), start + kEncodedWordBytes);
        // Never split a character: back up to the first byte of a UTF-8 sequence.
        while (end < bytes.size() && end > start && (uchar(bytes[end]) & 0xC0) == 0x80) --end;
        if (!encoded.isEmpty()) encoded += "\r\n ";
        encoded += "=?UTF-8?B?" + bytes.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return encoded;
}

QByteArray QuotedPrintableBody(const QString& text) {
    static const char kHex[] = "0123456789ABCDEF";
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    const QList<QByteArray> lines = normalised.toUtf8().split('\n');
    QByteArray body;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        int column = 0;
        for (qsizetype j = 0; j < line.size(); ++j) {
            const uchar b = uchar(line[j]);
            const bool last = j == line.size() - 1;
            QByteArray token;
            if ((b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !last)) {
                token = QByteArray(1, char(b));
            } else {
                token = QByteArray("=") + kHex[b >> 4] + kHex[b & 15];
            }
            // Room for the soft break's "=" at the end of a full line.
            if (column + token.size() > kQuotedPrintableLine - 1) {
                body += "=\r\n";
                column = 0;
            }
            body += token;
            column += int(token.size());
        }
        if (i + 1 < lines.size()) body += "\r\n";
    }
    if (!body.endsWith("\r\n")) body += "\r\n";
    return body;
}

QByteArray ReportMessage(const QString& fromAddress, const QString& fromName, const QStringList& to,
                         const QString& subject, const QString& body, const QDateTime& date) {
    QByteArray message;
    message += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    message += "From: " + FromHeader(fromAddress, fromName) + "\r\n";
    message += "To: " + to.join(QStringLiteral(",\r\n ")).toLatin1() + "\r\n";
    message += "Subject: " + EncodedHeaderText(subject) + "\r\n";
    const QString domain = fromAddress.mid(fromAddress.lastIndexOf(u'@') + 1);
    message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
               domain.toLatin1() + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=UTF-8\r\n";
    message += "Content-Transfer-Encoding: quoted-printable\r\n";
    message += "\r\n";
    message += QuotedPrintableBody(body);
    return message;
}

ReportDelivery DeliverReport(const RunReportSettings& s, const QString& subject, const QString& body) {
    ReportDelivery delivery;
    if (s.account.server.isEmpty()) {
        if (s.externalProgram)
            delivery.leftToMailProgram = true;
        else
            delivery.failure = QStringLiteral("ingen SMTP-tenar er sett opp.");
        return delivery;
    }
    if (s.account.port == 0) {
        delivery.failure = QStringLiteral("ugyldig SMTP-port \"") + s.portText + u'"';
        return delivery;
    }

    QStringList recipients;
    for (const QString& address : s.recipients) {
        if (IsPlainMailAddress(address))
            recipients << address;
        else
            delivery.leftOut << QStringLiteral("ugyldig mottakaradresse \"") + WithoutLineBreaks(address) + u'"';
    }
    if (recipients.isEmpty()) {
        delivery.failure = QStringLiteral("ingen mottakar (SQL_ReportTo, AdministratorEmails).");
        return delivery;
    }

    // The sender: the mail settings' address, else the person who logged on, else the first
    // recipient.
    QString from = s.fromAddress;
    if (!IsPlainMailAddress(from)) from = LogonUser().Email.trimmed();
    if (!IsPlainMailAddress(from)) from = recipients.first();

    OutgoingMail mail;
    mail.from = from;
    mail.to = recipients;
    mail.message = ReportMessage(from, s.fromName, recipients, subject, body, QDateTime::currentDateTime());
    // A recipient the server refuses is told on its own; the others still get the mail, and it
    // counts as sent as long as somebody got it.
    QStringList refused;
    try {
        SendSmtpMail(s.account, mail, [&](const QString& address, const QString& reply) {
            refused << address;
            delivery.leftOut << QStringLiteral("tenaren tok ikkje imot mottakaren \"") + address +
                                    QStringLiteral("\": ") + WithoutLineBreaks(reply).trimmed();
        });
    } catch (const MailError& e) {
        delivery.failure = QString::fromUtf8(e.what());
        return delivery;
    }
    for (const QString& address : recipients)
        if (!refused.contains(address)) delivery.delivered << address;
    if (delivery.delivered.isEmpty()) delivery.failure = QStringLiteral("tenaren tok ikkje imot nokon av mottakarane.");
    return delivery;
}

int SendRunReport(int status, const QString& runLog, const QString& database, const QString& server,
                  const QStringList& warnings) {
    RunReportSettings s = ReadRunReportSettings();
    // A table that lost most of its rows is read before anything else; the run log follows.
    QString body = warnings.isEmpty() ? runLog
                                      : warnings.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + runLog;
    // A setting whose number could not be used (the mail's own time limit) makes the run one
    // that somebody has to look at: it is reported, and in the mail.
    for (const QString& line : TakeSettingProblemLines()) {
        std::cerr << line.toStdString() << std::endl;
        body += QStringLiteral("\r\n") + line;
        if (status == 0) status = 2;
    }
    if (status == 0 && !s.reportOnSuccess && warnings.isEmpty()) return status;

    const ReportDelivery delivery = DeliverReport(s, ReportSubject(status, database, server, !warnings.isEmpty()), body);
    for (const QString& line : delivery.leftOut) TellFailure(line);
    if (delivery.leftToMailProgram) {
        WriteLog(kReportPrefix +
                 QStringLiteral("Ingen rapport sendt: epostprogram er valt til sending, og ingen SMTP-tenar er sett opp."));
        return status;
    }
    if (!delivery.failure.isEmpty()) return Failed(status, delivery.failure);
    WriteLog(kReportPrefix + QStringLiteral("Rapport sendt til ") + delivery.delivered.join(QStringLiteral(", ")));
    return status;
}

void KeepRunLogForReport(const QStringList& lines) { KeptLines() += lines; }
void KeepRunWarningsForReport(const QStringList& lines) { KeptWarnings() += lines; }
const QStringList& KeptRunWarnings() { return KeptWarnings(); }

void ReportAutomaticRun() {
    QStringList lines = KeptRunLog();
    if (lines.isEmpty()) {
        // Ended before the backup (a refused logon): this run's program log lines tell why.
        const QStringList& log = TheProgramLog().LogLines();
        qsizetype start = log.size();
        while (start > 0 && !log.at(start - 1).contains(QStringLiteral(" START: "))) --start;
        if (start > 0) lines = log.mid(start - 1);
    }
    const int status = ProgramExitCode();
    if (lines.isEmpty())
        lines << QStringLiteral("Køyringa enda med status ") + QString::number(status) +
                     QStringLiteral(" før backupen; programloggen er slått av (LogToFile), så han seier ikkje kvifor.");
    // A run that ended on the quit question has set the program-ending flag, under which text
    // settings read empty; the report still needs the mail settings, so for its reading the
    // settings file ignores the flag.
    SettingsFile& settings = CurrentSettings();
    settings.SetClosingCheck(nullptr);
    ScopeExit flagBack([&settings] { settings.SetClosingCheck(&ProgramClosing); });
    // A connection that never came up names nothing; the logon's parameters then do.
    QString database = BackupSession::CurrentDatabaseName();
    if (database.isEmpty()) database = DbDatabase();
    QString server = BackupSession::ServerHost();
    if (server.isEmpty()) server = DbServer();
    const int reported = SendRunReport(status, lines.join(QStringLiteral("\r\n")), database, server, KeptRunWarnings());
    if (reported != status) RequestProgramExit(reported);
}

const QStringList& KeptRunLog() { return KeptLines(); }

}  // namespace dumpvakt
