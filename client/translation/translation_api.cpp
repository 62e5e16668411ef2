/*
 * Text becomes its translation by one of two routes: HTTP requests to web services, or a
 * method-channel call to the host. On the web route translate() picks the service and splits the
 * text where that service needs it, and each request then passes through exchange() and
 * decodeJson() before the translated string is taken out. On the host route the call runs under a
 * time limit and its answer is unwrapped. Failures meant for the user leave as
 * TranslationApiException, mostly through fail(), while others, such as FormatError, pass through
 * to the caller.
 */
#include "translation_api.h"

#include "l10n/app_strings.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"
#include "platform/time_limit.h"
#include "translation_controller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <algorithm>

using namespace std::chrono_literals;

// Copies the settings, so a translation already running keeps its provider, addresses and key when
// the controller changes. The limits keep their defaults, as the controller holds none.
TranslationServiceOptions TranslationServiceOptions::from(const TranslationController &controller)
{
    TranslationServiceOptions options;
    options.provider = controller.provider();
    options.lingvaEndpoint = controller.lingvaEndpoint();
    options.libreTranslateEndpoint = controller.libreTranslateEndpoint();
    options.libreTranslateApiKey = controller.libreTranslateApiKey();
    options.myMemoryEndpoint = controller.myMemoryEndpoint();
    return options;
}

namespace {

// The text is looked up when the failure is thrown. Being noreturn, it lets callers such as the
// switch in translate() go without a return or break after it.
[[noreturn]] void fail(const QString &key, const AppStrings::Args &args = {})
{
    throw TranslationApiException(AppStrings::t(key, args));
}

// Every web request names the source language "autodetect".
QString sourceLanguage()
{
    const QString normalized = TranslationController::normalizeLanguageCode(QStringLiteral("autodetect"));
    if (normalized.isEmpty() || normalized == u"auto" || normalized == u"autodetect")
        return QStringLiteral("autodetect");
    return ThirdPartyTranslationApi::apiLanguage(normalized);
}

// The code points of the text, each as its UTF-16 units.
QList<QStringView> codePoints(const QString &text)
{
    // The views point into the caller's string, which must stay alive and unchanged while the list
    // is used.
    QList<QStringView> out;
    out.reserve(text.size());
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size();) {
        // Only a high surrogate followed by a low one makes a point of two units. A lone surrogate
        // is a point of one unit, so the loop moves on even in malformed text. "a" followed by
        // U+1F600 is three units and gives two views.
        const qsizetype n = (view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate()) ? 2 : 1;
        out.append(view.mid(i, n));
        i += n;
    }
    return out;
}

// Needs a view from codePoints(), never an empty one. A surrogate pair stands for a point above
// U+FFFF, hence 4 bytes; U+00E9 takes 2 and U+4E2D takes 3. A lone surrogate counts 3, as does
// U+FFFD, the usual replacement for it.
int utf8Length(QStringView point)
{
    if (point.size() == 2)
        return 4;
    const char16_t c = point[0].unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    return 3;
}

// A scheme and a host are both required: a bare host name without a scheme parses as a path,
// leaves the host empty and is refused here, before any request is made.
QUrl endpointUri(const QString &text)
{
    const QUrl url(TranslationController::normalizeEndpoint(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        fail(QStringLiteral("translationServiceUrlInvalid"));
    return url;
}

// The base address with further path segments, empty ones dropped, each escaped as one segment.
QUrl appendPath(QUrl base, const QStringList &segments)
{
    QStringList parts;
    // The base path is read in its encoded form, so escapes already in it are not escaped a second
    // time.
    for (const QString &segment : base.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts))
        parts.append(segment);
    for (const QString &segment : segments) {
        // toPercentEncoding also escapes "/", so a text such as "a/b" becomes "a%2Fb" and stays
        // one segment instead of turning into two.
        if (!segment.isEmpty())
            parts.append(QString::fromLatin1(QUrl::toPercentEncoding(segment)));
    }
    // StrictMode takes the path as already encoded. Decoded mode would turn each "%" into "%25"
    // and break the escapes made above.
    base.setPath(u'/' + parts.join(u'/'), QUrl::StrictMode);
    return base;
}

// A translation is a few KB; an answer past this is refused unread.
constexpr qint64 kMaxAnswerBytes = 256 * 1024;

// Both verbs go through here, so the size limit and its message hold for each web request. The
// parameters are values because the coroutine needs them after it suspends. Other failures of
// send() pass through unchanged.
QCoro::Task<WebRequest::Response> exchange(QNetworkRequest request, QByteArray verb, QByteArray body,
                                           WebRequest::Limits limits)
{
    // This can only lower the caller's limit: 64 KB stays 64 KB, while 1 MB becomes 256 KB.
    limits.maxBody = std::min(limits.maxBody, kMaxAnswerBytes);
    try {
        co_return co_await WebRequest::send(request, verb, body, limits);
    } catch (const WebRequest::TooLarge &) {
        fail(QStringLiteral("translationServiceResponseTooLarge"));
    }
}

QJsonObject decodeJson(const WebRequest::Response &response)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result is assigned to the string, so hasError() must be
    // asked after this line. With the Stateless flag a sequence cut off at the end counts as an
    // error too.
    const QString text = decoder.decode(response.body);
    if (decoder.hasError())
        throw FormatError(QStringLiteral("The response is not valid UTF-8"));
    // The status is checked before the JSON is parsed, so an HTML error page with status 503 is
    // reported as 503 and not as a syntax error.
    if (response.status < 200 || response.status > 299)
        fail(QStringLiteral("translationServiceReturnedStatus"),
             {{QStringLiteral("value1"), QString::number(response.status)}});
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatError(error.errorString());
    // An array is valid JSON but has no members to look up, so it is refused with a message for
    // the user.
    if (!document.isObject())
        fail(QStringLiteral("translationServiceInvalidResponse"));
    return document.object();
}

QCoro::Task<QJsonObject> getJson(QUrl url, WebRequest::Limits limits)
{
    QNetworkRequest request(url);
    request.setRawHeader("accept", "application/json");
    const WebRequest::Response response = co_await exchange(request, "GET", {}, limits);
    co_return decodeJson(response);
}

QCoro::Task<QJsonObject> postJson(QUrl url, QJsonObject body, WebRequest::Limits limits)
{
    QNetworkRequest request(url);
    request.setRawHeader("content-type", "application/json; charset=utf-8");
    request.setRawHeader("accept", "application/json");
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const WebRequest::Response response = co_await exchange(request, "POST", payload, limits);
    co_return decodeJson(response);
}

// A missing member, a null or a number all become an empty string, which the translators below
// report as "no result".
QString textOf(const QJsonValue &value) { return value.isString() ? value.toString() : QString(); }

// Chunks are sent one at a time, which keeps their order. The first one that fails ends the whole
// translation and drops the results so far. With no chunks nothing is sent and the result is
// empty, though the address is still checked.
QCoro::Task<QString> translateMyMemory(QStringList chunks, QString target, TranslationServiceOptions options)
{
    const QUrl base = appendPath(endpointUri(options.myMemoryEndpoint), {QStringLiteral("get")});
    const QString pair = sourceLanguage() + u'|' + target;
    QStringList out;
    for (const QString &chunk : chunks) {
        QUrl url = base;
        // Both values are escaped by hand, so "&" or "=" in the text cannot start a new parameter,
        // and the pair "autodetect|de" travels as "autodetect%7Cde".
        url.setQuery(QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(chunk))
                         + QStringLiteral("&langpair=") + QString::fromLatin1(QUrl::toPercentEncoding(pair)),
                     QUrl::StrictMode);
        const QJsonObject answer = co_await getJson(url, options.limits);
        const QJsonValue data = answer.value(QStringLiteral("responseData"));
        const QString translated
            = data.isObject() ? textOf(data.toObject().value(QStringLiteral("translatedText"))) : QString();
        if (translated.isEmpty())
            fail(QStringLiteral("translationMyMemoryNoResult"));
        out.append(translated);
    }
    co_return out.join(u'\n');
}

QCoro::Task<QString> translateLingva(QStringList chunks, QString target, TranslationServiceOptions options)
{
    const QString endpoint
        = options.lingvaEndpoint.isEmpty() ? TranslationController::defaultLingvaEndpoint() : options.lingvaEndpoint;
    const QUrl base = endpointUri(endpoint);
    const QString source = sourceLanguage();
    QStringList out;
    for (const QString &chunk : chunks) {
        // The text itself is the last path segment, after "api/v1/autodetect/de" for a German
        // target, so the request has no query or body.
        const QUrl url = appendPath(base, {QStringLiteral("api"), QStringLiteral("v1"), source, target, chunk});
        const QJsonObject answer = co_await getJson(url, options.limits);
        const QString translated = textOf(answer.value(QStringLiteral("translation")));
        if (translated.isEmpty())
            fail(QStringLiteral("translationLingvaNoResult"));
        out.append(translated);
    }
    co_return out.join(u'\n');
}

// The whole text travels in one POST body, so it is not split into chunks.
QCoro::Task<QString> translateLibre(QString text, QString target, TranslationServiceOptions options)
{
    // Unlike Lingva, this service has no default address. The check comes before endpointUri() so
    // that a missing address gets its own message and not the one for an invalid address.
    if (options.libreTranslateEndpoint.trimmed().isEmpty())
        fail(QStringLiteral("translationLibreTranslateUrlRequired"));
    const QUrl url = appendPath(endpointUri(options.libreTranslateEndpoint), {QStringLiteral("translate")});
    QJsonObject body{{QStringLiteral("q"), text},
                     {QStringLiteral("source"), sourceLanguage()},
                     {QStringLiteral("target"), target},
                     {QStringLiteral("format"), QStringLiteral("text")}};
    // After trimming, a key of spaces counts as none: the address check is skipped and "api_key"
    // is left out of the body.
    const QString key = options.libreTranslateApiKey.trimmed();
    // The key never travels in clear to another machine.
    if (!key.isEmpty() && !WebRequest::carriesSecretsSafely(url))
        fail(QStringLiteral("translationServiceInsecureKey"));
    if (!key.isEmpty())
        body.insert(QStringLiteral("api_key"), key);
    const QJsonObject answer = co_await postJson(url, body, options.limits);
    const QString translated = textOf(answer.value(QStringLiteral("translatedText")));
    if (translated.isEmpty())
        fail(QStringLiteral("translationLibreTranslateNoResult"));
    co_return translated;
}

} // namespace

namespace ThirdPartyTranslationApi {

QJsonObject decodeAnswer(const WebRequest::Response &response) { return decodeJson(response); }

// Matching ignores case: "ZH-Hant" gives "zh-TW" and "pt-BR" gives "pt".
QString apiLanguage(const QString &code)
{
    const QString lower = code.toLower();
    if (lower == u"zh" || lower == u"zh-hans" || lower == u"zh-cn")
        return QStringLiteral("zh-CN");
    if (lower == u"zh-hant" || lower == u"zh-tw" || lower == u"zh-hk")
        return QStringLiteral("zh-TW");
    return lower.section(u'-', 0, 0);
}

QStringList chunksByUtf8Bytes(const QString &text, int maxBytes)
{
    QStringList chunks;
    QString current;
    int bytes = 0;
    for (const QStringView point : codePoints(text)) {
        const int n = utf8Length(point);
        // The chunk is closed before the point that would overflow it. With a limit of 4, two
        // 3-byte points give two chunks, since 3 + 3 > 4. The test for an empty chunk means no
        // empty chunk is made, and a point longer than the limit still goes out alone.
        if (!current.isEmpty() && bytes + n > maxBytes) {
            chunks.append(current);
            current.clear();
            bytes = 0;
        }
        current.append(point);
        bytes += n;
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}

QStringList chunksByCodePoints(const QString &text, int maxCodePoints)
{
    QStringList chunks;
    QString current;
    int count = 0;
    for (const QStringView point : codePoints(text)) {
        // The count is tested before the point is added, so a chunk may be exactly full: 3200
        // points with a limit of 1500 give 1500, 1500 and 200.
        if (!current.isEmpty() && count >= maxCodePoints) {
            chunks.append(current);
            current.clear();
            count = 0;
        }
        current.append(point);
        ++count;
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}

QCoro::Task<QString> translate(QString text, QString targetLanguageCode, TranslationServiceOptions options)
{
    const QString target = apiLanguage(targetLanguageCode);
    // There is no default label, so compilers can warn when a new provider is not handled. The
    // providers without a web service fail here before anything is sent.
    switch (options.provider) {
    case TranslationProvider::iosSystem:
    case TranslationProvider::androidMlKit:
        fail(QStringLiteral("translationNativeNoExternalApi"));
    case TranslationProvider::tdlib:
        fail(QStringLiteral("translationInternalNoExternalApi"));
    case TranslationProvider::myMemory:
        co_return co_await translateMyMemory(chunksByUtf8Bytes(text), target, options);
    case TranslationProvider::lingva:
        co_return co_await translateLingva(chunksByCodePoints(text), target, options);
    case TranslationProvider::libreTranslate:
        co_return co_await translateLibre(text, target, options);
    }
    // Reached only by a value outside the listed enumerators.
    fail(QStringLiteral("translationInternalNoExternalApi"));
}

} // namespace ThirdPartyTranslationApi

namespace NativeTranslationApi {

namespace {
const MethodChannel &channel()
{
    // Made on first use and then shared by translate() and availableProviders().
    static const MethodChannel c(QStringLiteral("vesk/native_translation"));
    return c;
}

QCoro::Task<QJsonObject> callTranslate(QVariantMap arguments)
{
    QCoro::Task<QVariant> call = channel().invokeMethod(QStringLiteral("translate"), arguments);
    const QVariant answer = co_await std::move(call);
    // An answer that is not a string becomes an empty text, which translate() reports as no
    // result.
    co_return QJsonObject{
        {QStringLiteral("text"), answer.typeId() == QMetaType::QString ? answer.toString() : QString()}};
}
} // namespace

QCoro::Task<QString> translate(QString text, QString targetLanguageCode)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("text"), text);
    arguments.insert(QStringLiteral("sourceLanguageCode"), QStringLiteral("autodetect"));
    // The code goes to the host as given, without apiLanguage(), so "zh-Hans" is not turned into
    // "zh-CN".
    arguments.insert(QStringLiteral("targetLanguageCode"), targetLanguageCode);
    QJsonObject answer;
    try {
        answer = co_await withinTimeLimit(callTranslate(arguments), 60s, QStringLiteral("native translation"),
                                          LimitClock::Wall);
    } catch (const TimeoutError &) {
        fail(QStringLiteral("translationNativeCancelledOrTimedOut"));
    } catch (const PlatformException &e) {
        // The host's own message is shown to the user, and its code stands in when the message is
        // empty.
        throw TranslationApiException(e.message().isEmpty() ? e.code() : e.message());
    }
    const QString result = answer.value(QStringLiteral("text")).toString();
    if (result.isEmpty())
        fail(QStringLiteral("translationNativeNoResult"));
    co_return result;
}

QCoro::Task<QList<TranslationProvider>> availableProviders()
{
    QVariant answer;
    try {
        QCoro::Task<QVariant> call = channel().invokeMethod(QStringLiteral("capabilities"));
        answer = co_await std::move(call);
    } catch (const PlatformException &) {
        // A platform failure counts as a host without on-device providers, so callers get an empty
        // list and no exception.
        co_return {};
    }
    QSet<QString> keys;
    for (const QVariant &item : answer.toList()) {
        if (item.typeId() == QMetaType::QString)
            keys.insert(item.toString());
    }
    QList<TranslationProvider> out;
    // Walking the known providers and not the answer fixes the order, and drops duplicates and
    // keys that match no provider.
    for (const TranslationProvider provider : TranslationProviders::all()) {
        if (keys.contains(TranslationProviders::storageKey(provider)))
            out.append(provider);
    }
    co_return out;
}

} // namespace NativeTranslationApi
