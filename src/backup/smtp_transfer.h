// One mail handed to an SMTP server through libcurl's SMTP client (the protocol is never spoken
// by hand here). What it guarantees about the connection:
//   - port 465 speaks TLS from the first byte (smtps);
//   - any other port asks for STARTTLS; when the account logs on, TLS is required before the
//     log-on, so a password never crosses the network in the clear (a server that offers no
//     STARTTLS ends the transfer before anything is sent); without a log-on STARTTLS is used
//     when offered;
//   - the server's certificate and host name are always verified (the system's trusted
//     certificates, or the file named by SSL_CERT_FILE, as the curl tool reads it);
//   - connect and whole-transfer time limits, so a server that never answers cannot hold the
//     caller longer than the limit.
// A transfer that fails throws MailError carrying libcurl's message.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace dumpvakt {

class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SmtpAccount {
    QString server;  // host name or address
    int port = 25;
    bool logOn = false;  // send user name and password
    QString user;
    QString password;
    int timeoutSeconds = 60;  // the whole transfer; the connect gets at most 30 of them
};

struct OutgoingMail {
    QString from;        // the envelope sender, a plain address
    QStringList to;      // envelope recipients, plain addresses
    QByteArray message;  // the whole message: header, blank line, body, CR LF line ends
};

// The smtp:// or smtps:// address libcurl is given for the account.
QString SmtpUrl(const SmtpAccount& account);

// Told of each recipient the server refuses, with the server's reply ("550 ...").
using RefusedRecipient = std::function<void(const QString& address, const QString& reply)>;

// Hands the mail to the server. A refused recipient does not stop the others: `refused` is told,
// and the mail goes to the rest (libcurl's MAIL_RCPT_ALLOWFAILS). Throws MailError when the
// transfer fails, also when the server refuses every recipient.
void SendSmtpMail(const SmtpAccount& account, const OutgoingMail& mail, const RefusedRecipient& refused = {});

}  // namespace dumpvakt
