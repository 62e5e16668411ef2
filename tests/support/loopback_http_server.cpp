/*
 * Listens on a local port, gathers each connection's bytes until a whole request is present,
 * records it, then picks and writes an answer. The work runs in socket signals and timers, so the
 * thread that owns the server needs a running event loop. Scripted answers are looked up when a
 * request completes, so they must be set before then.
 */
#include "loopback_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        // Case-sensitive, and the first match wins if a name was sent twice; an absent name gives
        // an empty array, just like an empty value.
        if (key == name)
            return value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer()
{
    // Port 0 lets the system pick a free port, which baseUrl() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort());
}

void LoopbackHttpServer::serve(QTcpSocket *socket)
{
    // Shared with the lambda below because a request may arrive over several readyRead signals.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.toLower() == "content-length")
                length = value.toLongLong();
        }
        // With end = 40 and length = 5, the request is complete at 49 bytes; until then, wait for
        // more.
        if (buffer->size() < end + 4 + length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        m_requests.append(request);
        std::optional<Response> chosen = m_handler ? m_handler(request) : std::nullopt;
        // The path must match exactly, query string included; otherwise the answer is a 404.
        const Response response = chosen ? *chosen : m_responses.value(request.path, Response{404, "{}"});
        if (response.never)
            return;
        if (response.headDelayMs > 0) {
            // With the socket as context, the timer's call is dropped if the socket is destroyed
            // first.
            QTimer::singleShot(response.headDelayMs, socket, [socket, response] { answer(socket, response); });
            return;
        }
        answer(socket, response);
    });
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const Response &response)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (response.bodyStallMs == 0) {
        socket->write(out + response.body);
        socket->disconnectFromHost();
        return;
    }
    // A 5-byte body goes out as 2 bytes, then 3, while Content-Length already announces 5.
    const qsizetype half = response.body.size() / 2;
    socket->write(out + response.body.left(half));
    socket->flush();
    if (response.bodyStallMs < 0)
        return;
    const QByteArray rest = response.body.mid(half);
    QTimer::singleShot(response.bodyStallMs, socket, [socket, rest] {
        socket->write(rest);
        socket->disconnectFromHost();
    });
}
