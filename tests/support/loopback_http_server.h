#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <optional>

// A small HTTP/1.1 stand-in on 127.0.0.1 for web-service tests: answers each path as
// scripted (or through a handler that sees every request) and records every request with
// its header names as they were sent. An answer can come late, stall in its body, or never.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const; // exact name
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Accept the request and never answer.
        bool never = false;
        // Wait this long before the status line.
        int headDelayMs = 0;
        // Send the head and the first half of the body, then the rest after this long
        // (never when negative); 0 sends it all at once.
        int bodyStallMs = 0;
    };
    // Decides the answer of a request; nothing falls back to the path table.
    using Handler = std::function<std::optional<Response>(const Request &)>;

    LoopbackHttpServer();
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    void respond(const QByteArray &path, Response response) { m_responses.insert(path, std::move(response)); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);
    static void answer(QTcpSocket *socket, const Response &response);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    Handler m_handler;
    QList<Request> m_requests;
};
