#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

// A small HTTP/1.1 stand-in on 127.0.0.1 for web-service tests: answers each path as
// scripted and records every request with its header names as they were sent.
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
    };

    LoopbackHttpServer();
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;
    void respond(const QByteArray &path, Response response) { m_responses.insert(path, std::move(response)); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    QList<Request> m_requests;
};
