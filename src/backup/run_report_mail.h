// The mail that tells the administrators how an unattended run ended. The run's status and log
// come in; the mail goes out through the SMTP server of the mail settings (sections "Smtp" and
// "Email") to the addresses in "SQL_ReportTo" of the standard section (comma-separated; empty
// means the "AdministratorEmails" addresses). A run that ends with a status other than 0 always
// reports, and so does a run that warned of shrunk or missing table files; any other good run only
// with "SQL_ReportOnSuccess".
//
// The message: subject naming the program, database, server and status (CR and LF removed,
// RFC 2047-encoded when it is not plain ASCII); body the run's warnings first, then the run's log,
// as UTF-8 text with CR LF line ends, sent quoted-printable so that no line is too long for any server. How the connection is
// protected is smtp_transfer.h's guarantee.
//
// A mail that cannot be sent is written to the program log and standard error and turns a status
// of 0 into 2; a worse status stays as it is. A recipient the server refuses is written there on
// its own line and the others still get the mail; only when nobody got it is the mail a failure. With a mail program chosen instead of a server
// ("ExternalProgram") and no SMTP server set, nothing is sent and the program log says so.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "backup/smtp_transfer.h"
#include "environment/switch_setting.h"

namespace dumpvakt {

inline const QString kReportToKey = QStringLiteral("SQL_ReportTo");
inline const QString kReportOnSuccessKey = QStringLiteral("SQL_ReportOnSuccess");
inline const SwitchSettingRule kReportOnSuccessRule{kReportOnSuccessKey, false};
// Seconds the whole mail transfer may take (default 60).
inline const QString kReportTimeoutKey = QStringLiteral("SQL_ReportTimeout");

// What the report needs of the settings.
struct RunReportSettings {
    QStringList recipients;  // plain addresses, blanks trimmed, empty entries dropped
    bool reportOnSuccess = false;
    bool externalProgram = false;
    SmtpAccount account;
    QString portText;
    QString fromAddress;
    QString fromName;
};

// Reads the settings (the standard section, "Smtp" and "Email"; back to the standard section at
// the end).
RunReportSettings ReadRunReportSettings();

// The report's recipients: the addresses of `reportTo`, or those of `administratorEmails` when
// `reportTo` holds none.
QStringList ReportRecipients(const QString& reportTo, const QString& administratorEmails);

// Whether `address` can stand in an SMTP envelope and a header as it is: printable ASCII, a
// local part and a domain on either side of "@", neither with blanks or the characters that
// delimit addresses, except in a local part between double quotes ("post mottak"@firma.no,
// with \" and \\ for a quote and a backslash in it).
bool IsPlainMailAddress(const QString& address);

// "Dumpvakt: <status words> – database D på S (status N)", without CR or LF; a good run that
// `warned` is "backup ferdig med åtvaringar".
QString ReportSubject(int status, const QString& database, const QString& server, bool warned = false);

// A header value: as it is when plain ASCII, else RFC 2047 encoded words (UTF-8, base64) of at
// most 75 characters each, folded onto continuation lines; CR and LF become blanks first.
QByteArray EncodedHeaderText(const QString& text);

// The body as quoted-printable UTF-8 with CR LF line ends (LF or CR LF accepted in `text`).
QByteArray QuotedPrintableBody(const QString& text);

// The whole message: Date, From, To, Subject, Message-ID, MIME headers, blank line, body.
QByteArray ReportMessage(const QString& fromAddress, const QString& fromName, const QStringList& to,
                         const QString& subject, const QString& body, const QDateTime& date);

// What became of one report mail.
struct ReportDelivery {
    QStringList delivered;  // the recipients the server took
    // Recipients left out, one text each: an address that cannot be used, or the server's
    // refusal ("tenaren tok ikkje imot mottakaren "a@b": 550 ...").
    QStringList leftOut;
    QString failure;  // why nobody got the mail; empty when somebody did or nothing was to be sent
    // Nothing was sent: a mail program is chosen instead of a server, and no server is set.
    bool leftToMailProgram = false;
};

// Sends a mail with `subject` and `body` to `s.recipients` the way every report goes out: the
// server and sender of the mail settings, only plain addresses, the others still getting it
// when one is refused. Writes no log; the caller tells what came of it.
ReportDelivery DeliverReport(const RunReportSettings& s, const QString& subject, const QString& body);

// Sends the report of a run that ended with `status` and gave `warnings` (run log lines), when
// the settings ask for one or a line warns, and returns the status the run ends with (see the
// header comment).
int SendRunReport(int status, const QString& runLog, const QString& database, const QString& server,
                  const QStringList& warnings = {});

// The run log of the unattended run, kept for the report after the run has saved and emptied
// its own copy. Lines kept by several runs in one process (one per database) add up.
void KeepRunLogForReport(const QStringList& lines);
const QStringList& KeptRunLog();
// The same for its warnings, which the report puts first.
void KeepRunWarningsForReport(const QStringList& lines);
const QStringList& KeptRunWarnings();

// The report at the end of "auto": the kept run log (or, when the run ended before the backup,
// this run's program log lines) with the program's exit status; a mail that cannot be sent turns
// a status of 0 into 2.
void ReportAutomaticRun();

}  // namespace dumpvakt
