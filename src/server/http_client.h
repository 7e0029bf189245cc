// The HTTP client of the downloads, on Qt Network. It sends HEAD and GET requests one at a time
// and waits for each in a local event loop, so the user interface keeps running (and may call
// Disconnect) while a request is under way. Each request carries the user agent
// "Mozilla/3.0 (compatible; Indy Library)" and the accept header "text/html, */*", and gives up
// when nothing arrives for 15 seconds. Only http and https addresses are fetched; redirects are
// followed unless they lead from https to http, and at most 10 in a row.
//
// A request succeeds only with a 2xx answer and, for GET, with every announced byte received
// (announced by the GET answer, or when it announces nothing, by the HEAD answer before it);
// anything else (no answer, 404, a connection dropped in the body, a full disk, Disconnect, an
// eleventh redirect) throws DownloadError with the network's or system's message.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace dumpvakt {

class DownloadError : public std::runtime_error {
public:
    explicit DownloadError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What a HEAD request tells about a file on the server.
struct ServerFileInfo {
    qint64 size = -1;          // the announced length; -1 when none was announced
    QDateTime lastModified;    // Last-Modified; invalid when none was given
};

// Told about a GET's body as it arrives.
class TransferListener {
public:
    virtual ~TransferListener() = default;
    // The body begins; `size` is the announced length, or -1.
    virtual void BodyBegins(qint64 size) {}
    // `received` bytes so far; false stops the transfer (which then fails).
    virtual bool BodyProgress(qint64 received) { return true; }
    // The body has ended, whether the transfer succeeded or not (only after BodyBegins).
    virtual void BodyEnds() {}
};

class HttpClient {
public:
    inline static constexpr int kReadTimeoutMs = 15000;
    inline static constexpr int kMaxRedirects = 10;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    ServerFileInfo Head(const QString& address);
    // Streams the body into `sink`, telling `listener` (may be null) as it goes. `expectedSize`
    // is the length a HEAD answer announced (-1 for none): a body that ends without announcing
    // its own length must have that many bytes, since the connection closing is all that ends it.
    void Get(const QString& address, QIODevice& sink, TransferListener* listener, qint64 expectedSize = -1);
    // A small body held in memory; a body longer than `limit` bytes fails.
    QByteArray GetSmall(const QString& address, qint64 limit);

    // Ends the request under way, which then fails; nothing happens when none is.
    void Disconnect();
    bool Busy() const { return !reply_.isNull(); }

private:
    QNetworkReply* Send(const QByteArray& verb, const QString& address);
    void WaitFor(QNetworkReply* reply);
    static void CheckAnswer(QNetworkReply* reply);

    std::unique_ptr<QNetworkAccessManager> manager_;
    QPointer<QNetworkReply> reply_;
};

}  // namespace dumpvakt
