/*
 * Serves prepared HTTP responses from the test's own event loop, so nothing is answered unless
 * that loop runs. Each connection gathers bytes until a request is complete, records it, looks up
 * its path and writes the response. The lookup happens at that moment, so a route can be changed
 * between two requests.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace kelvarin::test {

// A small HTTP/1.1 server on 127.0.0.1 that answers each path with a fixed response and keeps
// every request it was sent.
class LocalHttpServer final : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // When false, Content-Length is left out, and the client learns where the body ends only
        // from the closing of the connection.
        bool declareLength = true;
        bool hold = false; // the connection stays open, as a server still sending
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LocalHttpServer() {
        // No port is given, so the system picks a free one, and url reads it back. Servers of
        // several fixtures can therefore run side by side.
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url(const QString& path) const {
        // The path must begin with a slash. It is filled in last, so a percent sign in it is not
        // taken for a placeholder.
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    void answer(const QByteArray& path, Response response) { routes_[path] = std::move(response); }
    void redirect(const QByteArray& path, const QUrl& target) {
        answer(path, {.status = 302, .body = {}, .headers = {{"Location", target.toEncoded()}}});
    }
    const QList<Request>& requests() const { return requests_; }
    // Compares the whole request target, a query included. Requests that were answered with 404
    // count as well.
    int count(const QByteArray& path) const {
        int n = 0;
        for (const auto& request : requests_)
            n += request.path == path ? 1 : 0;
        return n;
    }

private:
    void serve(QTcpSocket* socket) {
        // A request can arrive in pieces, so the bytes are kept between signals. The lambda shares
        // ownership, and the buffer lives as long as the connection to readyRead.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            // Splitting at the line feed leaves a carriage return on each line, which the trimming
            // below removes.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                           lines[i].mid(colon + 1).trimmed());
            }
            const qsizetype length = request.headers.value("content-length", "0").toLongLong();
            // The 4 is the blank line's CR LF CR LF. With headers ending at 100 and a body of 5,
            // the request is complete at 109 bytes.
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            // Emptied so that later bytes on this connection do not record the same request twice.
            buffer->clear();
            requests_.append(request);
            const Response response = routes_.value(request.path, Response{.status = 404, .body = "missing"});
            QByteArray head =
                "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nConnection: close\r\n";
            if (response.declareLength)
                head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            for (const auto& [name, value] : response.headers)
                head += name + ": " + value + "\r\n";
            socket->write(head + "\r\n" + response.body);
            // Closing still lets the written bytes go out first.
            if (!response.hold)
                socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QMap<QByteArray, Response> routes_;
    QList<Request> requests_;
};

} // namespace kelvarin::test
