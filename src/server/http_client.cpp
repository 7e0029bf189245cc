#include "server/http_client.h"

#include <QBuffer>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace dumpvakt {

namespace {

const QByteArray kUserAgent = QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)");
const QByteArray kAccept = QByteArrayLiteral("text/html, */*");
constexpr qint64 kChunkSize = 64 * 1024;

// A reply is deleted once its request is over, its signals cut first so that nothing reaches the
// handlers of a request that has returned.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (!reply) return;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

int StatusCode(QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool IsSuccess(int status) { return status >= 200 && status <= 299; }

qint64 AnnouncedLength(QNetworkReply* reply) {
    // After redirects Qt can keep a redirect's own header beside the final answer's, joined as
    // "0, 307200": the last value is the final answer's.
    if (!reply->hasRawHeader("Content-Length")) return -1;
    const QByteArray raw = reply->rawHeader("Content-Length");
    bool ok = false;
    const qint64 length = raw.mid(raw.lastIndexOf(',') + 1).trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// Stops a body that grows beyond a limit.
class SizeLimit : public TransferListener {
public:
    explicit SizeLimit(qint64 limit) : limit_(limit) {}
    bool BodyProgress(qint64 received) override { return received <= limit_; }

private:
    qint64 limit_;
};

}  // namespace

HttpClient::HttpClient() : manager_(std::make_unique<QNetworkAccessManager>()) {
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() { Disconnect(); }

void HttpClient::Disconnect() {
    if (reply_) reply_->abort();
}

QNetworkReply* HttpClient::Send(const QByteArray& verb, const QString& address) {
    if (Busy()) throw DownloadError(QStringLiteral("Ein annan nedlasting er i gang"));
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        throw DownloadError(QStringLiteral("Ugyldig adresse: ") + address);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setRawHeader("Accept", kAccept);
    // The bytes as they lie on the server, so that the announced length is the length received.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(kReadTimeoutMs);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = verb == "HEAD" ? manager_->head(request) : manager_->get(request);
    reply_ = reply;
    return reply;
}

void HttpClient::WaitFor(QNetworkReply* reply) {
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // A loop that returns early (the program is ending) ends the request with it.
        if (!reply->isFinished()) reply->abort();
    }
    reply_ = nullptr;
}

void HttpClient::CheckAnswer(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) throw DownloadError(reply->errorString());
    const int status = StatusCode(reply);
    if (!IsSuccess(status)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw DownloadError(QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed());
    }
}

ServerFileInfo HttpClient::Head(const QString& address) {
    ReplyHandle reply(Send("HEAD", address));
    WaitFor(reply.get());
    CheckAnswer(reply.get());
    ServerFileInfo info;
    info.size = AnnouncedLength(reply.get());
    info.lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
    return info;
}

void HttpClient::Get(const QString& address, QIODevice& sink, TransferListener* listener, qint64 expectedSize) {
    ReplyHandle reply(Send("GET", address));
    QNetworkReply* const r = reply.get();
    qint64 received = 0;
    bool begun = false;
    QString failure;
    QByteArray buffer(kChunkSize, Qt::Uninitialized);

    // Moves what has arrived into the sink. The body of an error answer is not the file and is
    // thrown away.
    const auto drain = [&] {
        if (!failure.isEmpty()) return;
        if (!IsSuccess(StatusCode(r))) {
            r->skip(r->bytesAvailable());
            return;
        }
        if (!begun) {
            begun = true;
            if (listener) listener->BodyBegins(AnnouncedLength(r));
        }
        while (r->bytesAvailable() > 0) {
            const qint64 n = r->read(buffer.data(), buffer.size());
            if (n <= 0) break;
            if (sink.write(buffer.constData(), n) != n) {
                failure = sink.errorString();
                r->abort();
                return;
            }
            received += n;
        }
        if (listener && !listener->BodyProgress(received)) {
            failure = QStringLiteral("Nedlastinga vart avbroten");
            r->abort();
        }
    };
    QObject::connect(r, &QNetworkReply::readyRead, r, drain);
    WaitFor(r);
    if (failure.isEmpty() && r->error() == QNetworkReply::NoError) drain();
    if (begun && listener) listener->BodyEnds();

    if (!failure.isEmpty()) throw DownloadError(failure);
    CheckAnswer(r);
    qint64 announced = AnnouncedLength(r);
    if (announced < 0) announced = expectedSize;
    if (announced >= 0 && received != announced)
        throw DownloadError(QStringLiteral("Sambandet vart brote etter %1 av %2 byte").arg(received).arg(announced));
}

QByteArray HttpClient::GetSmall(const QString& address, qint64 limit) {
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    SizeLimit sizeLimit(limit);
    Get(address, body, &sizeLimit);
    return body.data();
}

}  // namespace dumpvakt
