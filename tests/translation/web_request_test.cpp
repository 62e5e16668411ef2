// One HTTP exchange with a time limit per phase, against a loopback stand-in.
#include "support/await_task.h"
#include "support/loopback_http_server.h"
#include "translation/web_request.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Gives the phase whose limit ran out, or nullopt when the exchange completes. Other exceptions
// pass through and fail the calling test, so a refused connection cannot be mistaken for a
// timeout.
std::optional<WebRequest::Phase> timedOutPhase(const QString &url, WebRequest::Limits limits)
{
    try {
        awaitTask(WebRequest::send(QNetworkRequest(QUrl(url)), "GET", {}, limits));
    } catch (const WebRequest::Timeout &e) {
        return e.phase();
    }
    return std::nullopt;
}

} // namespace

// The first three limits are open, head and body, in that order. Each timeout check gives one
// phase 150 ms and the others 20 s, so a limit applied to the wrong phase would show up as a
// different result.
TEST(WebRequest, EachPhaseHasItsOwnLimit)
{
    LoopbackHttpServer server;
    server.respond("/never", {.never = true});
    server.respond("/late", {200, "{}", "application/json", false, 100});
    server.respond("/stall", {200, QByteArray(4000, 'x'), "application/json", false, 0, -1});
    server.respond("/slow-body", {200, QByteArray(4000, 'x'), "application/json", false, 0, 100});

    // Long limits for the other phases: only the phase under test can run out.
    EXPECT_EQ(timedOutPhase(server.baseUrl() + "/never", {20s, 150ms, 20s}), WebRequest::Phase::head);
    // A timeout in the body phase means the head had already arrived, so the head limit no longer
    // counts once the body has begun.
    EXPECT_EQ(timedOutPhase(server.baseUrl() + "/stall", {20s, 20s, 150ms}), WebRequest::Phase::body);
    // A head that comes within its limit and a body that completes within its own.
    const WebRequest::Response late
        = awaitTask(WebRequest::send(QNetworkRequest(QUrl(server.baseUrl() + "/late")), "GET", {}, {20s, 20s, 20s}));
    EXPECT_EQ(late.status, 200);
    const WebRequest::Response slow = awaitTask(
        WebRequest::send(QNetworkRequest(QUrl(server.baseUrl() + "/slow-body")), "GET", {}, {20s, 20s, 20s}));
    EXPECT_EQ(slow.body.size(), 4000);

    // TLS to a server that never speaks: the connection never opens.
    QTcpServer silent;
    // Port 0 lets the system choose a free port, so parallel runs do not collide.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The TCP connection itself succeeds, because the server is listening. Only the TLS handshake
    // gets no reply, so the open phase has to cover the handshake as well.
    EXPECT_EQ(timedOutPhase(QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()), {150ms, 20s, 20s}),
              WebRequest::Phase::open);
}

TEST(WebRequest, StatusesAreAnswersAndRefusalsAreSocketErrors)
{
    LoopbackHttpServer server;
    server.respond("/gone", {404, "no such thing", "text/plain"});
    server.respond("/moved", {302, "elsewhere", "text/plain"});
    // A 404 comes back as a normal response with its body, not as an exception, so callers must
    // look at the status themselves.
    const WebRequest::Response gone
        = awaitTask(WebRequest::send(QNetworkRequest(QUrl(server.baseUrl() + "/gone")), "GET", {}, {}));
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body, "no such thing");
    // Redirects are not followed.
    EXPECT_EQ(awaitTask(WebRequest::send(QNetworkRequest(QUrl(server.baseUrl() + "/moved")), "GET", {}, {})).status,
              302);

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // The port is read before close, since a QTcpServer that is not listening reports 0. Once it
    // is closed, nothing listens there and the connection is refused.
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_THROW(awaitTask(WebRequest::send(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))),
                                            "GET", {}, {})),
                 WebRequest::SocketError);
}

TEST(WebRequest, SecretsGoOnlyOverTlsOrToLoopback)
{
    const QList<QPair<QString, bool>> cases{{"https://api.example/v1", true},   {"http://api.example/v1", false},
                                            {"http://127.0.0.1:8080/v1", true}, {"http://localhost/v1", true},
                                            {"http://[::1]:9/v1", true},        {"ftp://127.0.0.1/", false},
                                            {"http://10.0.0.1/v1", false}};
    for (const auto &[url, safe] : cases)
        EXPECT_EQ(WebRequest::carriesSecretsSafely(QUrl(url)), safe) << url.toStdString();
}

namespace {

// Answers every connection with a 50 MB body, with or without a declared length.
class HugeBodyServer : public QObject {
public:
    HugeBodyServer(int status, bool declareLength) : m_status(status), m_declareLength(declareLength)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Answers once the blank line that ends a request head has come. The property
                    // keeps later data on the same socket from triggering a second answer.
                    if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: text/plain\r\n";
                    // Without this header the end of the body is marked only by the connection
                    // closing, so the client can learn the size only by counting bytes.
                    if (m_declareLength)
                        head += "Content-Length: " + QByteArray::number(kSize) + "\r\n";
                    head += "Connection: close\r\n\r\n";
                    socket->write(head);
                    socket->write(QByteArray(kSize, 'x'));
                    // Closes only after the queued bytes are written, so the body is not cut short
                    // from this side.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    // 52,428,800 bytes, 800 times the 65,536 byte cap used in the test below.
    static constexpr qint64 kSize = 50 * 1024 * 1024;

private:
    QTcpServer m_server;
    int m_status;
    bool m_declareLength;
};

} // namespace

TEST(WebRequest, ABodyPastTheCapFailsWithoutBeingReadWhole)
{
    // Covers all four pairs: the cap must hold for error answers as well as for successes, and
    // both when the length is announced and when it has to be counted.
    for (const int status : {200, 500}) {
        for (const bool declared : {true, false}) {
            HugeBodyServer server(status, declared);
            // The fourth limit is the body cap in bytes. The long time limits keep a timeout from
            // ending the exchange before the cap does.
            WebRequest::Limits limits{20s, 20s, 20s, 64 * 1024};
            EXPECT_THROW(awaitTask(WebRequest::send(QNetworkRequest(QUrl(server.url())), "GET", {}, limits)),
                         WebRequest::TooLarge)
                << status << " declared " << declared;
        }
    }
    // A body of exactly the cap is read.
    LoopbackHttpServer small;
    small.respond("/fits", {200, QByteArray(1024, 'y'), "text/plain"});
    const WebRequest::Response fits = awaitTask(
        WebRequest::send(QNetworkRequest(QUrl(small.baseUrl() + "/fits")), "GET", {}, {20s, 20s, 20s, 1024}));
    EXPECT_EQ(fits.body.size(), 1024);
}
