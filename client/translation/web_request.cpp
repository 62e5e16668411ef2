/*
 * Performs one HTTP exchange and ends it with a response or a typed exception. A single-shot timer
 * is restarted as the exchange moves from opening to head to body, while signal handlers collect
 * the body up to a cap. On a timeout or an oversized body a handler sets a flag and aborts the
 * reply, which ends the wait. The coroutine then turns the flags, the network error and the HTTP
 * status into the result, in that order.
 */
#include "web_request.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace WebRequest {

namespace {

QString phaseName(Phase phase)
{
    switch (phase) {
    case Phase::open:
        return QStringLiteral("opening the connection");
    case Phase::head:
        return QStringLiteral("waiting for the response");
    case Phase::body:
        return QStringLiteral("reading the response body");
    }
    return {};
}

bool isSocketFailure(QNetworkReply::NetworkError error)
{
    // These errors become SocketError; the others, TLS errors among them, become Failure.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

} // namespace

Timeout::Timeout(Phase phase) : TimeoutError(QStringLiteral("Timed out ") + phaseName(phase)), m_phase(phase) {}

TooLarge::TooLarge(qint64 limit) : Failure(QStringLiteral("The response is larger than %1 bytes").arg(limit)) {}

bool carriesSecretsSafely(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return !url.host().isEmpty();
    if (scheme != u"http")
        return false;
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QCoro::Task<Response> send(QNetworkRequest request, QByteArray verb, QByteArray body, Limits limits)
{
    // A manager of this call only: its connections go with it.
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Zero turns off Qt's own transfer timeout, leaving the phase timer in charge.
    request.setTransferTimeout(0);

    std::unique_ptr<QNetworkReply> reply(verb == "GET" ? manager->get(request)
                                                       : manager->sendCustomRequest(request, verb, body));
    // Also the context object of the reply's handlers, which capture locals by reference. Being
    // declared after the reply, it is destroyed before it.
    QTimer limit;
    limit.setSingleShot(true);
    Phase phase = Phase::open;
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray received;
    QNetworkReply *r = reply.get();
    // Aborted from the event loop, not from inside the reply's own signal.
    const auto abortLater = [r] { QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection); };
    // The body is taken as it arrives, so no more than the cap is ever held.
    const auto take = [&] {
        if (tooLarge)
            return;
        // Asks for one byte beyond the cap so that an overflow shows. With a cap of 1048576 and
        // 1048000 bytes held, it reads at most 577.
        const QByteArray chunk = r->read(limits.maxBody - received.size() + 1);
        received += chunk;
        if (received.size() > limits.maxBody) {
            tooLarge = true;
            received.clear();
            abortLater();
        }
    };
    QObject::connect(r, &QNetworkReply::readyRead, &limit, [&] {
        while (!tooLarge && r->bytesAvailable() > 0)
            take();
    });
    const auto enter = [&](Phase next, std::chrono::milliseconds span) {
        // Phases only move forward, so a repeated metaDataChanged can't give the body a fresh time
        // limit.
        if (phase >= next)
            return;
        phase = next;
        limit.start(span);
    };
    QObject::connect(r, &QNetworkReply::requestSent, &limit, [&] { enter(Phase::head, limits.head); });
    QObject::connect(r, &QNetworkReply::metaDataChanged, &limit, [&] {
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            enter(Phase::body, limits.body);
        bool known = false;
        const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // Refuses a declared oversize before the body is read. Without a usable length header,
        // known is false and take() enforces the cap.
        if (known && length > limits.maxBody && !tooLarge) {
            tooLarge = true;
            abortLater();
        }
    });
    QObject::connect(&limit, &QTimer::timeout, r, [&] {
        timedOut = true;
        r->abort();
    });
    limit.start(limits.open);
    // A reply that has already finished won't emit finished again, and waiting for it would never
    // end.
    if (!r->isFinished())
        co_await qCoro(r, &QNetworkReply::finished);
    limit.stop();
    r->disconnect();

    // Both flags are checked before the reply's error, because an abort leaves a cancellation
    // error there that would surface as a plain Failure.
    if (tooLarge)
        throw TooLarge(limits.maxBody);
    if (timedOut)
        throw Timeout(phase);
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = r->error();
    if (!status.isValid()) {
        const QString message = r->errorString();
        if (isSocketFailure(error))
            throw SocketError(message);
        throw Failure(message);
    }
    // An HTTP status arrived: error statuses are answers too, with their bodies; a body
    // cut short by the connection is not.
    const bool statusError
        = (error >= QNetworkReply::ContentAccessDenied && error < QNetworkReply::ProtocolUnknownError)
        || error >= QNetworkReply::InternalServerError;
    // A 404 gives ContentNotFoundError, which lies in the first range, and goes on to return its
    // body. RemoteHostClosedError halfway through the body lies in neither range and throws
    // SocketError.
    if (error != QNetworkReply::NoError && !statusError) {
        const QString message = r->errorString();
        if (isSocketFailure(error))
            throw SocketError(message);
        throw Failure(message);
    }
    Response response;
    response.status = status.toInt();
    // Picks up bytes still buffered when the reply finished, under the same cap.
    while (r->bytesAvailable() > 0 && !tooLarge)
        take();
    if (tooLarge)
        throw TooLarge(limits.maxBody);
    response.body = std::move(received);
    co_return response;
}

} // namespace WebRequest
