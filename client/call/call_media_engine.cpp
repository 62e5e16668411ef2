/*
 * Drives the media side of a call by sending named commands over the host's method channel and
 * turning the host's event stream into callbacks and video sizes. Commands without an awaited
 * answer go through one coroutine that drops failures, while queries catch the error, log it and
 * answer with nothing. Starting first converts the call's configuration, server by server, into
 * the maps the host reads. Events come back through one handler that picks the callback by the
 * event's type. The two video sizes are shared by the whole process, so the video views read them
 * without holding an engine.
 */
#include "call_media_engine.h"

#include "platform/event_channel.h"
#include "platform/method_channel.h"
#include "platform/platform_exception.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcCallMedia, "vesk.call.media")

namespace {

// Built anew for each command, so the static methods need no engine instance. In a co_await
// expression the temporary lives in the coroutine frame until the answer has arrived.
MethodChannel channel() { return MethodChannel(QString::fromLatin1(TgcallsMediaEngine::kChannel)); }

// A platform error gives its message, or its code when the message is empty. Other exceptions give
// their what() text, read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *platform = dynamic_cast<const PlatformException *>(&error))
        return platform->message().isEmpty() ? platform->code() : platform->message();
    return QString::fromUtf8(error.what());
}

// A command whose answer nobody waits for; its failure is dropped.
QCoro::Task<> fireAndForget(QString method, QVariant argument)
{
    try {
        co_await channel().invokeMethod(std::move(method), std::move(argument));
    } catch (const std::exception &) {}
}

std::optional<QByteArray> decodeBase64(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The strict option rejects the whole text at the first illegal character; the default would
    // skip such characters and return altered bytes.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Text that decodes to no bytes counts as absent too, so a returned value holds at least one
    // byte.
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

void CallVideoSize::set(std::optional<QSizeF> size)
{
    if (size == m_size)
        return;
    m_size = size;
    emit changed();
}

TgcallsMediaEngine::TgcallsMediaEngine(QObject *parent) : QObject(parent)
{
    m_events = new EventChannel(QString::fromLatin1(kEvents), this);
    connect(m_events, &EventChannel::event, this, &TgcallsMediaEngine::onEvent);
}

TgcallsMediaEngine::~TgcallsMediaEngine() = default;

CallVideoSize &TgcallsMediaEngine::localVideoSize()
{
    // Created on first use and not deleted, so the reference stays valid for views and connections
    // until the process ends, whatever the order in which engines go.
    static auto *size = new CallVideoSize;
    return *size;
}

CallVideoSize &TgcallsMediaEngine::remoteVideoSize()
{
    static auto *size = new CallVideoSize;
    return *size;
}

QCoro::Task<std::optional<QVariantMap>> TgcallsMediaEngine::queryProtocol()
{
    try {
        const QString method = QStringLiteral("getProtocol");
        const QVariant answer = co_await channel().invokeMethod(method);
        // An answer of another type is treated like a failure, but without a log line.
        if (answer.typeId() != QMetaType::QVariantMap)
            co_return std::nullopt;
        co_return answer.toMap();
    } catch (const std::exception &error) {
        qCWarning(lcCallMedia).noquote() << "📞 [ntgcalls] getProtocol failed:" << errorText(error);
        co_return std::nullopt;
    }
}

// The invalid QVariant stands for "no argument", as it does in stop().
void TgcallsMediaEngine::prepareCallAudio() { fireAndForget(QStringLiteral("prepareCallAudio"), QVariant()); }

void TgcallsMediaEngine::start(const CallReadyConfig &config)
{
    const QVariantMap argument{{QStringLiteral("config"), startConfig(config)}};
    QPointer<TgcallsMediaEngine> self(this);
    // The lambda captures nothing and gets its data as parameters: those are copied into the
    // coroutine frame, while captures would die with the temporary lambda at the end of this
    // statement.
    [](QPointer<TgcallsMediaEngine> self, QVariantMap argument) -> QCoro::Task<> {
        try {
            const QString method = QStringLiteral("start");
            co_await channel().invokeMethod(method, argument);
        } catch (const std::exception &error) {
            const QString text = errorText(error);
            qCWarning(lcCallMedia).noquote() << "📞 [ntgcalls] start failed:" << text;
            // The engine may have been destroyed while the host was answering, so the guarded
            // pointer is tested before the callback. The failure is logged in either case.
            if (self && self->onError)
                self->onError(text);
        }
    }(self, argument);
}

void TgcallsMediaEngine::stop()
{
    // Clearing the sizes here means the next call does not begin with the frame sizes of the last
    // one. Views connected to them repaint through changed().
    localVideoSize().set(std::nullopt);
    remoteVideoSize().set(std::nullopt);
    fireAndForget(QStringLiteral("stop"), QVariant());
}

void TgcallsMediaEngine::receiveSignaling(const QByteArray &data)
{
    fireAndForget(QStringLiteral("receiveSignaling"), QVariant(data));
}

void TgcallsMediaEngine::setMuted(bool muted) { fireAndForget(QStringLiteral("setMuted"), QVariant(muted)); }

void TgcallsMediaEngine::setVideoEnabled(bool enabled, bool front)
{
    fireAndForget(QStringLiteral("setVideoEnabled"),
                  QVariantMap{{QStringLiteral("enabled"), enabled}, {QStringLiteral("front"), front}});
}

QCoro::Task<QList<ScreenSource>> TgcallsMediaEngine::listScreenSources()
{
    try {
        const QString method = QStringLiteral("listScreenSources");
        const QVariant answer = co_await channel().invokeMethod(method);
        co_return screenSources(answer);
    } catch (const std::exception &error) {
        qCWarning(lcCallMedia).noquote() << "📞 [ntgcalls] listScreenSources failed:" << errorText(error);
        co_return {};
    }
}

QCoro::Task<> TgcallsMediaEngine::startScreenShare(QString sourceId)
{
    const QVariantMap argument{{QStringLiteral("sourceId"), sourceId}};
    const QString method = QStringLiteral("startScreenShare");
    // Nothing is caught here, so the caller has to await the task to learn of a failure.
    co_await channel().invokeMethod(method, argument);
}

QCoro::Task<> TgcallsMediaEngine::stopScreenShare()
{
    const QString method = QStringLiteral("stopScreenShare");
    co_await channel().invokeMethod(method);
}

QCoro::Task<std::optional<qint64>> TgcallsMediaEngine::createVideoTexture(QString role)
{
    try {
        const QString method = QStringLiteral("createVideoTexture");
        const QVariantMap argument{{QStringLiteral("role"), role}};
        const QVariant id = co_await channel().invokeMethod(method, argument);
        bool ok = false;
        // The host's id must convert to an integer. An empty answer fails the conversion and gives
        // none, which keeps it apart from a real id of 0.
        const qint64 value = id.toLongLong(&ok);
        if (!ok)
            co_return std::nullopt;
        co_return value;
    } catch (const std::exception &error) {
        qCWarning(lcCallMedia).noquote() << "📞 [ntgcalls] createVideoTexture(" + role + ") failed:" << errorText(error);
        co_return std::nullopt;
    }
}

QCoro::Task<> TgcallsMediaEngine::disposeVideoTexture(qint64 textureId)
{
    try {
        const QString method = QStringLiteral("disposeVideoTexture");
        const QVariantMap argument{{QStringLiteral("textureId"), textureId}};
        // The view's destructor calls this without awaiting it. A QCoro task starts at once and
        // runs on after its task object is dropped, and the catch keeps a failure from going
        // anywhere.
        co_await channel().invokeMethod(method, argument);
    } catch (const std::exception &) {}
}

QVariantMap TgcallsMediaEngine::startConfig(const CallReadyConfig &config)
{
    QVariantList servers;
    for (const QJsonValue &server : config.servers) {
        // A server whose id cannot be read is left out and the others keep their order; the call
        // still starts, even with an empty list.
        if (const auto normalized = normalizeServer(server.toObject()))
            servers << *normalized;
    }
    QVariantList versions;
    for (const QString &version : config.libraryVersions)
        versions << version;
    // QVariantMap orders its keys itself; the host reads them by name.
    return QVariantMap{{QStringLiteral("callId"), config.callId},
                       {QStringLiteral("isOutgoing"), config.isOutgoing},
                       {QStringLiteral("isVideo"), config.isVideo},
                       {QStringLiteral("p2pAllowed"), config.p2pAllowed},
                       {QStringLiteral("encryptionKey"), config.encryptionKey},
                       {QStringLiteral("libraryVersions"), versions},
                       {QStringLiteral("config"), config.config},
                       {QStringLiteral("customParameters"), config.customParameters},
                       {QStringLiteral("servers"), servers}};
}

std::optional<QVariantMap> TgcallsMediaEngine::normalizeServer(const QJsonObject &server)
{
    const QJsonValue idValue = server.value(QStringLiteral("id"));
    qint64 id = 0;
    // TDLib's JSON writes 64-bit integers as strings, since a double is exact only up to 2^53.
    // Both forms are accepted: "12" and 12 give 12, while "12ab" or a missing id drops the server.
    if (idValue.isString()) {
        bool ok = false;
        id = idValue.toString().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    } else if (idValue.isDouble()) {
        id = idValue.toInteger();
    } else {
        return std::nullopt;
    }
    // Missing fields do not drop the server: an absent address becomes an empty string and an
    // absent port becomes 0.
    QVariantMap out{{QStringLiteral("id"), id},
                    {QStringLiteral("ipv4"), server.value(QStringLiteral("ip_address")).toString()},
                    {QStringLiteral("ipv6"), server.value(QStringLiteral("ipv6_address")).toString()},
                    {QStringLiteral("port"), server.value(QStringLiteral("port")).toInt()}};
    const QJsonObject type = server.value(QStringLiteral("type")).toObject();
    // Both branches fill the same six keys, so the host finds the same set for either kind of
    // server. A WebRTC server brings its own credentials and its TURN and STUN flags, and has no
    // peer tag.
    if (type.value(QStringLiteral("@type")).toString() == u"callServerTypeWebrtc") {
        out.insert(QStringLiteral("username"), type.value(QStringLiteral("username")).toString());
        out.insert(QStringLiteral("password"), type.value(QStringLiteral("password")).toString());
        out.insert(QStringLiteral("turn"), type.value(QStringLiteral("supports_turn")).toBool());
        out.insert(QStringLiteral("stun"), type.value(QStringLiteral("supports_stun")).toBool());
        out.insert(QStringLiteral("tcp"), false);
        out.insert(QStringLiteral("peerTag"), QVariant());
    } else {
        // Any other type, including a missing one, is described as a relay: TURN on, STUN off, no
        // credentials, with the peer tag to identify it.
        out.insert(QStringLiteral("username"), QString());
        out.insert(QStringLiteral("password"), QString());
        out.insert(QStringLiteral("turn"), true);
        out.insert(QStringLiteral("stun"), false);
        out.insert(QStringLiteral("tcp"), type.value(QStringLiteral("is_tcp")).toBool());
        const auto tag = decodeBase64(type.value(QStringLiteral("peer_tag")).toString());
        // A tag that is missing or not valid base64 becomes an invalid QVariant, the same value
        // the WebRTC branch stores, and not an empty byte array.
        out.insert(QStringLiteral("peerTag"), tag ? QVariant(*tag) : QVariant());
    }
    return out;
}

QList<ScreenSource> TgcallsMediaEngine::screenSources(const QVariant &answer)
{
    QList<ScreenSource> sources;
    // An answer that is not a list converts to an empty one, so the result is empty and no error
    // is raised.
    for (const QVariant &item : answer.toList()) {
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap map = item.toMap();
        // The flag counts only when it is a real bool; a number 1 or the text "true" leaves the
        // source marked as a window.
        ScreenSource source{map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("name")).toString(),
                            map.value(QStringLiteral("isDisplay")).typeId() == QMetaType::Bool
                                && map.value(QStringLiteral("isDisplay")).toBool()};
        // The id is what startScreenShare sends back to the host, so an entry without one could
        // not be shared. An empty name is kept.
        if (!source.id.isEmpty())
            sources << source;
    }
    return sources;
}

void TgcallsMediaEngine::onEvent(const QVariant &event)
{
    // Events that are not maps, and types not listed below, are ignored without a log line.
    if (event.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = event.toMap();
    const QString type = map.value(QStringLiteral("type")).toString();
    if (type == u"signaling") {
        const QVariant data = map.value(QStringLiteral("data"));
        // Signalling must arrive as raw bytes; data of another type is dropped, not converted. The
        // callbacks are optional, so each is tested before its call.
        if (data.typeId() == QMetaType::QByteArray && onSignaling)
            onSignaling(data.toByteArray());
    } else if (type == u"state") {
        qCInfo(lcCallMedia).noquote() << "📞 [ntgcalls] state=" + map.value(QStringLiteral("state")).toString();
    } else if (type == u"error") {
        const QVariant message = map.value(QStringLiteral("message"));
        // The default text is used only when the key is absent or null; a message that is present
        // but empty is passed on as it is.
        const QString text = message.isValid() ? message.toString() : QStringLiteral("media error");
        qCWarning(lcCallMedia).noquote() << "📞 [ntgcalls] error=" + text;
        if (onError)
            onError(text);
    } else if (type == u"screenShareStopped") {
        const QString text = map.value(QStringLiteral("message")).toString();
        qCInfo(lcCallMedia).noquote() << "📞 [ntgcalls] screen sharing ended:" << text;
        if (onScreenShareStopped)
            onScreenShareStopped(text);
    } else if (type == u"videoSize") {
        setVideoSize(map.value(QStringLiteral("role")).toString(), map.value(QStringLiteral("width")).toInt(),
                     map.value(QStringLiteral("height")).toInt());
    }
}

void TgcallsMediaEngine::setVideoSize(const QString &role, int width, int height)
{
    // Missing or unreadable dimensions arrive as 0 and are dropped here, so the last good size
    // stays until stop() clears it. Roles other than the two below change nothing.
    if (width <= 0 || height <= 0)
        return;
    if (role == u"local")
        localVideoSize().set(QSizeF(width, height));
    else if (role == u"remote")
        remoteVideoSize().set(QSizeF(width, height));
}
