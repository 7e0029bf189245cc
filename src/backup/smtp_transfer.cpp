/*
 * Sends one mail through libcurl's SMTP client. The port picks smtps or smtp, TLS is required or
 * tried, the certificate is verified and the time is bounded. ReadMessage feeds the message to
 * libcurl from an Upload cursor. TraceProtocol reads the protocol trace and pairs each RCPT
 * command with its reply, so refused recipients are reported while the rest still get the mail.
 * libcurl's global setup runs once per process, and each handle and list is owned by a unique_ptr,
 * so a throw releases them.
 */
#include "backup/smtp_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace dumpvakt {

namespace {

constexpr int kImplicitTlsPort = 465;
constexpr int kLongestConnectSeconds = 30;

void InitialiseCurlOnce() {
    // If the lambda throws, call_once leaves the flag unset, so a failed global initialisation is
    // tried again on the next send.
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw MailError("libcurl could not be initialised");
    });
}

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using StringList = std::unique_ptr<curl_slist, ListDeleter>;

// The message handed out in the pieces libcurl asks for.
struct Upload {
    const QByteArray* data;
    qsizetype sent = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    // These are the bytes not yet handed out; once all are sent, n is 0, which tells libcurl the
    // message has ended.
    const size_t left = size_t(upload->data->size() - upload->sent);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload->data->constData() + upload->sent, n);
    upload->sent += qsizetype(n);
    return n;
}

std::string Envelope(const QString& address) { return "<" + address.toStdString() + ">"; }

// Pairs each RCPT command libcurl sends with the server's reply to it, from libcurl's protocol
// trace: libcurl sends one RCPT and waits for its reply before the next.
struct RecipientReplies {
    const RefusedRecipient* refused;
    QString pending;     // the address of the RCPT awaiting its reply
    QByteArray partial;  // an incoming line not yet complete
};

int TraceProtocol(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* replies = static_cast<RecipientReplies*>(user);
    if (type == CURLINFO_HEADER_OUT) {
        const QByteArray line(data, qsizetype(size));
        // Every outgoing command resets the pairing, so a reply is matched only to the RCPT sent
        // just before it.
        replies->pending.clear();
        replies->partial.clear();
        if (line.startsWith("RCPT TO:")) {
            // Skips the 8 bytes of "RCPT TO:", trims the line and strips the angle brackets: "RCPT
            // TO:<a@b>\r\n" gives "a@b".
            QByteArray address = line.mid(8).trimmed();
            if (address.startsWith('<')) address.remove(0, 1);
            if (address.endsWith('>')) address.chop(1);
            replies->pending = QString::fromLatin1(address);
        }
    } else if (type == CURLINFO_HEADER_IN && !replies->pending.isEmpty()) {
        replies->partial.append(data, qsizetype(size));
        const qsizetype end = replies->partial.indexOf('\n');
        // Reply pieces are gathered until a newline arrives; only the first complete line of the
        // reply is judged.
        if (end < 0) return 0;
        const QByteArray reply = replies->partial.left(end).trimmed();
        // 4xx and 5xx refuse the recipient; a continued line ("250-") is still the same reply.
        if (!reply.isEmpty() && (reply[0] == '4' || reply[0] == '5') && *replies->refused)
            (*replies->refused)(replies->pending, QString::fromUtf8(reply));
        replies->pending.clear();
        replies->partial.clear();
    }
    return 0;
}

}  // namespace

QString SmtpUrl(const SmtpAccount& account) {
    const bool implicitTls = account.port == kImplicitTlsPort;
    QString host = account.server;
    if (host.contains(u':') && !host.startsWith(u'[')) host = u'[' + host + u']';
    return QString(implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + u':' +
           QString::number(account.port);
}

void SendSmtpMail(const SmtpAccount& account, const OutgoingMail& mail, const RefusedRecipient& refused) {
    InitialiseCurlOnce();
    EasyHandle curl(curl_easy_init());
    if (!curl) throw MailError("libcurl could not make a transfer");
    CURL* c = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};

    StringList recipients;
    for (const QString& address : mail.to) {
        curl_slist* grown = curl_slist_append(recipients.get(), Envelope(address).c_str());
        if (!grown) throw MailError("out of memory");
        // grown is the same list or its new head, so the old pointer is released rather than freed
        // before ownership moves to grown.
        recipients.release();
        recipients.reset(grown);
    }

    const std::string url = SmtpUrl(account).toStdString();
    const std::string from = Envelope(mail.from);
    const std::string user = account.user.toStdString();
    const std::string password = account.password.toStdString();
    // A zero or negative timeout becomes one second, because a zero CURLOPT_TIMEOUT would mean no
    // limit at all.
    const long timeout = std::max(1, account.timeoutSeconds);
    Upload upload{&mail.message};

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // With the default of 60 seconds the connect gets 30; with a timeout of 10 it gets 10.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, std::min<long>(timeout, kLongestConnectSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout);
    // Implicit TLS on 465; elsewhere STARTTLS, which a log-on makes a condition of going on.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     account.port == kImplicitTlsPort || account.logOn ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // An unset or empty SSL_CERT_FILE leaves libcurl's default certificate store in use.
    if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile);
    if (account.logOn) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    // A refused recipient leaves the others their mail (named with three L before curl 8.2).
#if LIBCURL_VERSION_NUM >= 0x080200
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
    // replies must outlive curl_easy_perform, because the trace callback writes to it through
    // DEBUGDATA.
    RecipientReplies replies{&refused, {}, {}};
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, TraceProtocol);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    // libcurl calls the debug function only while VERBOSE is on, so the recipient pairing depends
    // on this line.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(mail.message.size()));

    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK) {
        std::string message = curl_easy_strerror(result);
        // When libcurl filled the error buffer, its detail is appended to the generic text for the
        // result code.
        if (errorText[0]) message += std::string(": ") + errorText;
        throw MailError(message);
    }
}

}  // namespace dumpvakt
