// A small HTTP/1.1 file server on 127.0.0.1 for the download tests, run in a thread of its own so
// that the program's waiting loops meet a server that answers by itself. It serves the files
// under a root folder for HEAD and GET, with Content-Length and a Last-Modified header taken
// from each file's modification time, answers 404 for anything else, and closes the connection
// after each answer. A path can be set to drop the connection part-way through its body or to
// send its body slowly. It counts the requests per method and path and keeps the request lines.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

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
    void Reset(const QString& path) {
        const std::lock_guard lock(mutex_);
        drops_.remove(path);
        slow_.remove(path);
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

    void Serve(std::promise<quint16>& ready) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        ready.set_value(server.serverPort());
        while (!stop_) {
            if (!server.waitForNewConnection(20)) continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            Answer(*socket);
        }
    }

    void Answer(QTcpSocket& socket) {
        QByteArray request;
        while (!request.contains("\r\n\r\n")) {
            if (!socket.waitForReadyRead(5000)) return;
            request += socket.readAll();
        }
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        if (words.size() < 2) return;
        const QString method = QString::fromLatin1(words[0]);
        const QString path = QString::fromLatin1(words[1]);
        std::optional<qint64> dropAt;
        std::optional<Pace> pace;
        {
            const std::lock_guard lock(mutex_);
            lines_ << QString::fromLatin1(request.left(request.indexOf("\r\n")));
            ++counts_[method + u' ' + path];
            if (drops_.contains(path)) dropAt = drops_.value(path);
            if (slow_.contains(path)) pace = slow_.value(path);
        }

        const QString decoded = QUrl::fromPercentEncoding(words[1]);
        QFile file(root_ + decoded);
        if (decoded.contains(QStringLiteral("..")) || !QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
            Send(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
            return;
        }
        const QByteArray body = file.readAll();
        const QDateTime modified = QFileInfo(file).lastModified().toUTC();
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nLast-Modified: " +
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
    QStringList lines_;
};

}  // namespace dumpvakt::testing
