#pragma once

#include "platform/app_errors.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <chrono>
#include <stdexcept>

// One HTTP exchange on a connection of its own, each phase under its own time limit.
namespace WebRequest {

enum class Phase {
    // Connecting (name lookup, TCP, TLS) and writing the request.
    open,
    // Waiting for the status line and headers after the request was sent.
    head,
    // Reading the whole body after the head.
    body,
};

struct Limits {
    std::chrono::milliseconds open{15000};
    std::chrono::milliseconds head{15000};
    std::chrono::milliseconds body{15000};
    // The most body bytes read; a longer answer fails with TooLarge.
    qint64 maxBody = 1 << 20;
};

struct Response {
    int status = 0;
    QByteArray body;
};

// A phase ran past its limit; the exchange was aborted.
class Timeout : public TimeoutError {
public:
    explicit Timeout(Phase phase);
    Phase phase() const { return m_phase; }

private:
    Phase m_phase;
};

// The connection failed: refused, host not found, reset or closed early. The text is the
// network layer's message.
class SocketError : public std::runtime_error {
public:
    explicit SocketError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Any other failure of the exchange (TLS, protocol, an unsupported address).
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The answer's body ran past Limits::maxBody; reading stopped there and the exchange was
// aborted.
class TooLarge : public Failure {
public:
    explicit TooLarge(qint64 limit);
};

// Sends the request ("GET", "POST") and returns the status and body of any answer that
// arrives in time, redirects included (they are not followed). The connection is dropped
// when the call ends, on every path.
QCoro::Task<Response> send(QNetworkRequest request, QByteArray verb, QByteArray body, Limits limits);

// Whether the address may carry a secret: https, or http to a loopback host.
bool carriesSecretsSafely(const QUrl &url);

} // namespace WebRequest
