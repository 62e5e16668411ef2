/*
 * Asks an HTTP relay for login codes and session strings, and tells which phone numbers these
 * apply to. Each operation parses the relay setting anew, and an unusable setting turns all of
 * them off. The two fetches share one path: build a request with the bearer token, wait for the
 * reply, judge the status, then check the JSON. An empty result means the relay has nothing to
 * give, while transport failures, unexpected statuses and bodies that are not JSON are thrown.
 */
#include "review_login_code_service.h"

#include "platform/app_errors.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

// Both limits are transfer timeouts in milliseconds, handed to request().
constexpr int kCodeLimitMs = 6000;
constexpr int kSessionLimitMs = 10000;

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A JSON string literal of the text.
QByteArray jsonString(const QString &text)
{
    // A JSON document needs an array or object at its top, so the text is wrapped in an array and
    // the brackets are cut off: ["a"] becomes "a", with the escaping done by Qt.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The body's JSON, or a failure for a body that is no JSON at all.
QJsonDocument decodeBody(const QByteArray &body, const QString &what)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(what + QStringLiteral(" answered a body that is not JSON"));
    return doc;
}

// Holds any HTTP answer, error statuses included; each caller decides what a status means.
struct RelayAnswer {
    int status = 0;
    QByteArray body;
};

// Waits for the reply; a reply without an HTTP status is a failure.
QCoro::Task<RelayAnswer> finish(QNetworkReply *reply, QString what)
{
    co_await reply;
    // Deletion waits for the event loop, and nothing below suspends again, so the reply can still
    // be read here.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // A transfer timeout aborts the request, which Qt may report as a cancelled operation, so
        // both errors count as a timeout.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            throw TimeoutError(what + QStringLiteral(" timed out"));
        throw StateError(what + QStringLiteral(" failed: ") + reply->errorString());
    }
    co_return RelayAnswer{status.toInt(), reply->readAll()};
}

} // namespace

// The address and token are compiled in through macros, and plain HTTP stays off for built
// settings.
ReviewRelaySettings ReviewRelaySettings::build()
{
    return ReviewRelaySettings{QStringLiteral(VESK_REVIEW_RELAY), QStringLiteral(VESK_REVIEW_RELAY_TOKEN), false};
}

// Nothing is returned for a blank setting, a base with another scheme, or a bar without a valid
// digest. A bad digest voids the whole setting, so a mistyped one cannot pass for a relay that has
// no review phone.
std::optional<ReviewLoginCodeService::RelayConfig> ReviewLoginCodeService::RelayConfig::parse(const QString &setting,
                                                                                              bool allowLoopbackHttp)
{
    const QString trimmed = setting.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype bar = trimmed.lastIndexOf(u'|');
    // A bar at position 0 leaves the whole text as the base, which then fails the scheme check.
    // Past that check the bar is either absent or at 1 or later.
    QString base = bar > 0 ? trimmed.left(bar).trimmed() : trimmed;
    const bool secure = base.startsWith(QLatin1StringView("https://"));
    const bool loopback = allowLoopbackHttp && base.startsWith(QLatin1StringView("http://127.0.0.1:"));
    if (!secure && !loopback)
        return std::nullopt;
    std::optional<QString> digest;
    if (bar >= 1) {
        if (bar == trimmed.size() - 1)
            return std::nullopt;
        // Lower case here matches the output of sha256Hex, so isReviewPhone can compare the two
        // directly.
        const QString text = trimmed.mid(bar + 1).trimmed().toLower();
        static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
        if (!hex.match(text).hasMatch())
            return std::nullopt;
        digest = text;
    }
    static const QRegularExpression trailingSlashes(QStringLiteral("/+\\z"));
    // Trailing slashes go because the fetches append paths that begin with one; otherwise the
    // address would hold a double slash.
    base.remove(trailingSlashes);
    return RelayConfig{base, digest};
}

ReviewLoginCodeService::ReviewLoginCodeService(QNetworkAccessManager *http, ReviewRelaySettings settings)
    : m_http(http),
      m_settings(std::move(settings))
{}

std::optional<ReviewLoginCodeService::RelayConfig> ReviewLoginCodeService::config() const
{
    return RelayConfig::parse(m_settings.relaySetting, m_settings.allowLoopbackHttp);
}

QString ReviewLoginCodeService::digits(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            result.append(c);
    }
    return result;
}

// Text that already starts with a plus is kept as typed apart from outer blanks. Otherwise "49
// 30-12" becomes "+493012", and text without digits comes back trimmed.
QString ReviewLoginCodeService::e164(const QString &phone)
{
    const QString trimmed = phone.trimmed();
    if (trimmed.startsWith(u'+'))
        return trimmed;
    const QString d = digits(trimmed);
    return d.isEmpty() ? trimmed : QStringLiteral("+") + d;
}

QString ReviewLoginCodeService::sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The setting carries only a hash, so the number itself is not in it. The hash covers bare digits:
// "+49 30" and "4930" give the same result, and a digest made with the plus sign would never
// match.
bool ReviewLoginCodeService::isReviewPhone(const QString &phone) const
{
    const auto relay = config();
    return relay && relay->phoneDigest && sha256Hex(digits(phone)) == *relay->phoneDigest;
}

bool ReviewLoginCodeService::isMockSessionPhone(const QString &phone) const
{
    // Needs a usable relay but no digest. The prefix is tested on bare digits, so "+999 99 123"
    // counts as 99999123 and matches.
    return config().has_value() && digits(phone).startsWith(QLatin1StringView("99999"));
}

QNetworkRequest ReviewLoginCodeService::request(const QString &url, int limitMs) const
{
    QNetworkRequest r{QUrl(url)};
    // Blanks around the token are trimmed, so a stray newline from the build setting does not end
    // up in the header.
    r.setRawHeader("authorization", "Bearer " + m_settings.token.trimmed().toUtf8());
    r.setRawHeader("cache-control", "no-store");
    r.setTransferTimeout(limitMs);
    return r;
}

QCoro::Task<std::optional<QString>> ReviewLoginCodeService::fetchCode()
{
    const auto relay = config();
    // The network manager is not owned; its guarded pointer turns null when the manager is
    // destroyed, and that is treated like having no relay.
    if (!relay || !m_http)
        co_return std::nullopt;
    const QString what = QStringLiteral("review code relay");
    QNetworkReply *reply = m_http->get(request(relay->baseUrl + QStringLiteral("/code"), kCodeLimitMs));
    const RelayAnswer answer = co_await finish(reply, what);
    // 404 is the normal answer while no code is waiting, so it is no error. Any other status
    // except 200 is thrown.
    if (answer.status == 404)
        co_return std::nullopt;
    if (answer.status != 200)
        throw StateError(QStringLiteral("review code relay returned ") + QString::number(answer.status));
    const QJsonDocument doc = decodeBody(answer.body, what);
    const QJsonValue code = doc.object().value(QLatin1StringView("code"));
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{3,8}")));
    // The code must be a JSON string of 3 to 8 ASCII digits. "12345" passes, while "12" or the
    // bare number 12345 yields nothing. An array body is harmless above, since object() is then
    // empty.
    if (!doc.isObject() || !code.isString() || !pattern.match(code.toString()).hasMatch())
        co_return std::nullopt;
    co_return code.toString();
}

// Both texts are taken by value, so they belong to the coroutine and do not depend on the caller's
// variables.
QCoro::Task<std::optional<QString>> ReviewLoginCodeService::fetchSessionString(QString code, QString phone)
{
    const auto relay = config();
    if (!relay || !m_http)
        co_return std::nullopt;
    const QString what = QStringLiteral("review session relay");
    QNetworkRequest r = request(relay->baseUrl + QStringLiteral("/session"), kSessionLimitMs);
    r.setRawHeader("content-type", "application/json; charset=utf-8");
    // The fields in this order.
    const QByteArray body
        = "{\"phone_number\":" + jsonString(e164(phone)) + ",\"otp\":" + jsonString(code.trimmed()) + "}";
    QNetworkReply *reply = m_http->post(r, body);
    const RelayAnswer answer = co_await finish(reply, what);
    // 403 also means no session here, so a refused code reaches the caller as an empty result and
    // not as an exception.
    if (answer.status == 403 || answer.status == 404)
        co_return std::nullopt;
    if (answer.status != 200)
        throw StateError(QStringLiteral("review session relay returned ") + QString::number(answer.status));
    const QJsonDocument doc = decodeBody(answer.body, what);
    const QJsonValue session = doc.object().value(QLatin1StringView("session_string"));
    // A blank session string counts as none, so a returned value has at least one visible
    // character.
    if (!doc.isObject() || !session.isString() || session.toString().trimmed().isEmpty())
        co_return std::nullopt;
    co_return session.toString().trimmed();
}
