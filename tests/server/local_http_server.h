// A small HTTP/1.1 file server on 127.0.0.1 for the download tests, run in a thread of its own so
// that the program's waiting loops meet a server that answers by itself. It serves the files
// under a root folder for HEAD and GET (each connection in a thread of its own), with Content-Length and a Last-Modified header taken
// from each file's modification time, answers 404 for anything else, and closes the connection
// after each answer. A path can be set to drop the connection part-way through its body, to send
// its body slowly, to answer GET without a Content-Length (the body then ends where the
// connection closes), or to redirect to another path. It counts the requests per method and path and keeps the request lines.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace dumpvakt::testing {

class LocalHttpServer {
public:
    explicit LocalHttpServer(const QString& root) : root_(root) {
        std::promise<quint16> ready;
        std::future<quint16> port = ready.get_future();
        thread_.reset(QThread::create([this, &ready] { Serve(ready); }));
        thread_->start();
        port_ = port.get();
    }
    ~LocalHttpServer() {
        stop_ = true;
        thread_->wait();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // "http://127.0.0.1:port"
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // The body of `path` stops after `bytes` and the connection is closed.
    void DropAfter(const QString& path, qint64 bytes) {
        const std::lock_guard lock(mutex_);
        drops_[path] = bytes;
    }
    // The body of `path` goes in chunks of `bytes` with `pauseMs` between them.
    void SendSlowly(const QString& path, qint64 bytes, int pauseMs) {
        const std::lock_guard lock(mutex_);
        slow_[path] = {bytes, pauseMs};
    }
    // GET of `path` answers without Content-Length (HEAD still announces it).
    void WithoutLength(const QString& path) {
        const std::lock_guard lock(mutex_);
        unsized_.insert(path);
    }
    // `path` answers "302 Found" with Location `location`.
    void RedirectTo(const QString& path, const QString& location) {
        const std::lock_guard lock(mutex_);
        redirects_[path] = location;
    }
    void Reset(const QString& path) {
        const std::lock_guard lock(mutex_);
        drops_.remove(path);
        slow_.remove(path);
        unsized_.remove(path);
        redirects_.remove(path);
    }
    // How many requests of `method` ("GET", "HEAD") reached `path` (as sent, percent-encoded).
    int Count(const QString& method, const QString& path) const {
        const std::lock_guard lock(mutex_);
        return counts_.value(method + u' ' + path);
    }
    QStringList RequestLines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    struct Pace {
        qint64 bytes = 0;
        int pauseMs = 0;
    };

    // Hands each accepted connection over as a bare socket descriptor.
    class DescriptorServer : public QTcpServer {
    public:
        std::vector<qintptr> accepted;

    protected:
        void incomingConnection(qintptr descriptor) override { accepted.push_back(descriptor); }
    };

    // Each connection is answered in a thread of its own: a client may open a connection it
    // does not use at once (after a redirect, say) while its request waits on another.
    void Serve(std::promise<quint16>& ready) {
        DescriptorServer server;
        server.listen(QHostAddress::LocalHost, 0);
        ready.set_value(server.serverPort());
        std::vector<std::thread> answering;
        while (!stop_) {
            if (!server.waitForNewConnection(20)) continue;
            for (const qintptr descriptor : std::exchange(server.accepted, {})) {
                answering.emplace_back([this, descriptor] {
                    QTcpSocket socket;
                    if (socket.setSocketDescriptor(descriptor)) Answer(socket);
                });
            }
        }
        for (std::thread& thread : answering) thread.join();
    }

    void Answer(QTcpSocket& socket) {
        QByteArray request;
        for (int waited = 0; !request.contains("\r\n\r\n"); waited += 50) {
            if (stop_ || waited > 5000 || socket.state() != QAbstractSocket::ConnectedState) return;
            if (socket.waitForReadyRead(50)) request += socket.readAll();
        }
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        if (words.size() < 2) return;
        const QString method = QString::fromLatin1(words[0]);
        const QString path = QString::fromLatin1(words[1]);
        std::optional<qint64> dropAt;
        std::optional<Pace> pace;
        bool unsized = false;
        QString redirect;
        {
            const std::lock_guard lock(mutex_);
            lines_ << QString::fromLatin1(request.left(request.indexOf("\r\n")));
            ++counts_[method + u' ' + path];
            if (drops_.contains(path)) dropAt = drops_.value(path);
            if (slow_.contains(path)) pace = slow_.value(path);
            unsized = unsized_.contains(path);
            redirect = redirects_.value(path);
        }
        if (!redirect.isEmpty()) {
            Send(socket, "HTTP/1.1 302 Found\r\nLocation: " + redirect.toLatin1() +
                             "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }

        const QString decoded = QUrl::fromPercentEncoding(words[1]);
        QFile file(root_ + decoded);
        if (decoded.contains(QStringLiteral("..")) || !QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
            Send(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
            return;
        }
        const QByteArray body = file.readAll();
        const QDateTime modified = QFileInfo(file).lastModified().toUTC();
        const QByteArray length = unsized && method != u"HEAD"
                                      ? QByteArray()
                                      : "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n" + length + "Last-Modified: " +
                          QLocale::c().toString(modified, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
                          " GMT\r\nConnection: close\r\n\r\n";
        if (method == u"HEAD") {
            Send(socket, head);
            return;
        }
        if (dropAt) {
            Send(socket, head + body.left(*dropAt));
            return;
        }
        if (pace) {
            socket.write(head);
            for (qint64 at = 0; at < body.size() && !stop_; at += pace->bytes) {
                socket.write(body.mid(at, pace->bytes));
                socket.waitForBytesWritten(5000);
                QThread::msleep(pace->pauseMs);
                if (socket.state() != QAbstractSocket::ConnectedState) return;
            }
            Send(socket, QByteArray());
            return;
        }
        Send(socket, head + body);
    }

    static void Send(QTcpSocket& socket, const QByteArray& bytes) {
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState) socket.waitForDisconnected(2000);
    }

    QString root_;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::unique_ptr<QThread> thread_;
    mutable std::mutex mutex_;
    QHash<QString, int> counts_;
    QHash<QString, qint64> drops_;
    QHash<QString, Pace> slow_;
    QSet<QString> unsized_;
    QHash<QString, QString> redirects_;
    QStringList lines_;
};

}  // namespace dumpvakt::testing
