/*
 * Holds at most one call in m_call and moves it along from three sides: the user's actions,
 * TDLib's updates and the media engine's callbacks. start() connects the last two and asks for the
 * media protocol; until that arrives, startCall() and accept() refuse with a message. Actions send
 * requests without reading the answers, and handle() then advances the phase as updates come in. A
 * call ends through clear(), either from end() or when TDLib reports it over. One signal,
 * changed(), serves all the properties, so code that alters their state has to emit it.
 */
#include "call_manager.h"

#include "call_ringtone_player.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "platform/platform_exception.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJSEngine>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcCalls, "vesk.call")

namespace {

// Items that are not strings are skipped, and a value that is not an array gives an empty list.
QStringList textItems(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString())
            out << item.toString();
    }
    return out;
}

// Malformed base64 gives an empty key, the same as a missing one; handle() refuses to start media
// with either.
QByteArray decodedKey(const QJsonValue &value)
{
    const auto decoded
        = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

} // namespace

CallManager::CallManager(Options options, QObject *parent)
    : QObject(parent),
      m_client(options.client),
      m_engine(options.engine ? std::move(options.engine) : std::make_unique<TgcallsMediaEngine>()),
      m_ringtone(std::make_unique<CallRingtonePlayer>(std::move(options.ringtoneEngine))),
      m_now(std::move(options.now))
{}

CallManager::CallManager(QObject *parent) : CallManager(Options{}, parent) {}

// A client passed in Options is kept. Without one from either source the manager stays unstarted.
void CallManager::componentComplete()
{
    if (!m_client)
        m_client = ClientContext::of(this);
    if (m_client)
        start();
}

CallManager::~CallManager() { dispose(); }

TdClient &CallManager::client() const { return TdClient::given(m_client); }

void CallManager::start()
{
    // A second run would subscribe again and handle each update twice.
    if (m_started)
        return;
    m_started = true;
    QPointer<CallManager> self(this);
    // The lambda captures nothing and takes the pointer as a parameter: parameters are copied into
    // the coroutine frame, while captures would die with the temporary lambda at the first
    // suspension.
    [](QPointer<CallManager> self) -> QCoro::Task<> {
        const std::optional<QVariantMap> protocol = co_await self->m_engine->queryProtocol();
        if (self)
            self->onProtocol(protocol);
    }(self);
    // The engine's callbacks hold a QPointer, so one that fires after the manager is gone does
    // nothing.
    m_engine->onSignaling = [self](const QByteArray &data) {
        if (self)
            self->sendSignaling(data);
    };
    m_engine->onError = [self](const QString &text) {
        if (!self)
            return;
        self->m_message = text;
        qCWarning(lcCalls).noquote() << "📞 media error:" << text;
        emit self->changed();
    };
    // Ignored unless sharing is on. An empty text means there is nothing to tell the user, and the
    // current message stays.
    m_engine->onScreenShareStopped = [self](const QString &text) {
        if (!self || !self->m_screenSharing)
            return;
        self->m_screenSharing = false;
        if (!text.isEmpty())
            self->m_message = text;
        emit self->changed();
    };
    // The handler captures this directly, so the subscription must not outlive the manager;
    // dispose() ends it.
    m_subscription = client().updates().subscribe(this, {"updateCall", "updateNewCallSignalingData"},
                                                  [this](const QJsonObject &update) { handleUpdate(update); });
}

void CallManager::onProtocol(const std::optional<QVariantMap> &protocol)
{
    if (!protocol) {
        m_mediaReady = false;
        // A message already set, such as a media error from the engine, is kept in favour of this
        // general one.
        if (!m_message)
            m_message = AppStrings::t(QStringLiteral("callMediaUnavailableDesktop"));
    } else {
        m_mediaReady = true;
        m_message.reset();
        QStringList versions;
        for (const QVariant &item : protocol->value(QStringLiteral("versions")).toList()) {
            if (item.typeId() == QMetaType::QString)
                versions << item.toString();
        }
        // An empty list keeps the built-in versions, so callProtocol() does not end up offering
        // none.
        if (!versions.isEmpty())
            m_libraryVersions = versions;
        // toInt() would turn a missing or non-numeric value into 0, so the type is checked first
        // and the default layers 65 and 92 stay in place otherwise.
        const auto integer = [](const QVariant &v) {
            return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::UInt
                || v.typeId() == QMetaType::ULongLong;
        };
        if (integer(protocol->value(QStringLiteral("min"))))
            m_minLayer = protocol->value(QStringLiteral("min")).toInt();
        if (integer(protocol->value(QStringLiteral("max"))))
            m_maxLayer = protocol->value(QStringLiteral("max")).toInt();
        qCInfo(lcCalls).noquote() << "📞 ntgcalls protocol versions=" + m_libraryVersions.join(u',')
                + " min=" + QString::number(m_minLayer) + " max=" + QString::number(m_maxLayer);
    }
    emit changed();
}

QJsonObject CallManager::callProtocol() const
{
    return QJsonObject{{"@type", "callProtocol"}, {"udp_p2p", true},
                       {"udp_reflector", true},   {"min_layer", m_minLayer},
                       {"max_layer", m_maxLayer}, {"library_versions", QJsonArray::fromStringList(m_libraryVersions)}};
}

// The coroutine gets the client and not the manager, so a request that is still waiting does not
// touch a manager destroyed meanwhile.
void CallManager::sendRequest(QJsonObject request)
{
    // Failures are swallowed and answers not read: the call follows TDLib's updates.
    [](TdClient *client, QJsonObject request) -> QCoro::Task<> {
        try {
            co_await client->query(std::move(request));
        } catch (const std::exception &error) {
            qCInfo(lcCalls) << "📞 request failed:" << error.what();
        }
    }(&client(), std::move(request));
}

// The call is shown at once in the Requesting phase with callId 0. The id comes later, when
// bindCallId() takes it from TDLib's first update for the call.
void CallManager::startCall(qint64 userId, bool isVideo)
{
    if (!m_mediaReady) {
        if (!m_message)
            m_message = AppStrings::t(QStringLiteral("callMediaUnavailable"));
        emit changed();
        return;
    }
    m_message.reset();
    m_muted = false;
    m_videoEnabled = isVideo;
    m_screenSharing = false;
    ActiveCall call;
    call.userId = userId;
    call.isOutgoing = true;
    call.isVideo = isVideo;
    call.phase = CallPhase::Requesting;
    m_call = call;
    emit changed();
    // Needs m_call to be set already, because the answer is applied only if its user is still the
    // current peer.
    resolvePeer(userId);
    m_engine->prepareCallAudio();
    // The desktop asks for no microphone or camera permission: the call goes on at once.
    sendRequest(
        QJsonObject{{"@type", "createCall"}, {"user_id", userId}, {"protocol", callProtocol()}, {"is_video", isVideo}});
}

// The phase is not changed here: it moves on when TDLib reports that keys are being exchanged.
void CallManager::accept()
{
    if (!m_call)
        return;
    if (!m_mediaReady) {
        if (!m_message)
            m_message = AppStrings::t(QStringLiteral("callMediaUnavailable"));
        emit changed();
        return;
    }
    m_message.reset();
    sendRequest(QJsonObject{{"@type", "acceptCall"}, {"call_id", m_call->callId}, {"protocol", callProtocol()}});
    emit changed();
}

void CallManager::end()
{
    if (!m_call)
        return;
    // A call active since 12:00:00 and ended at 12:01:30 lasts 90 seconds. One that never became
    // active counts as 0, and so does one whose start lies ahead because the clock was set back.
    const qint64 duration = m_call->activeSince ? std::max<qint64>(0, m_call->activeSince->secsTo(now())) : 0;
    // Views get to see the Ending phase before clear() removes the call.
    m_call->phase = CallPhase::Ending;
    emit changed();
    m_ringtone->stop();
    // An outgoing call has id 0 until TDLib reports it, and discardCall needs a real id.
    if (m_call->callId != 0) {
        sendRequest(QJsonObject{{"@type", "discardCall"},
                                {"call_id", m_call->callId},
                                {"is_disconnected", false},
                                {"invite_link", QString()},
                                {"duration", duration},
                                {"is_video", m_call->isVideo},
                                {"connection_id", 0}});
    }
    m_engine->stop();
    // Comes last, since the request above reads its id and video flag from m_call.
    clear();
}

void CallManager::clear()
{
    // Checked before the flags are reset below. The stop is not awaited and its errors are
    // dropped, so clearing the call does not depend on it.
    if (m_screenSharing) {
        [](CallMediaEngine *engine) -> QCoro::Task<> {
            try {
                co_await engine->stopScreenShare();
            } catch (const std::exception &) {}
        }(m_engine.get());
    }
    // m_message is left as it is, so the reason for a failure can still be shown once the call is
    // gone.
    m_call.reset();
    m_muted = m_videoEnabled = m_screenSharing = false;
    m_ringtone->stop();
    emit changed();
}

void CallManager::resolvePeer(qint64 userId)
{
    QPointer<CallManager> self(this);
    [](QPointer<CallManager> self, TdClient *client, qint64 userId) -> QCoro::Task<> {
        QJsonObject user;
        try {
            const QJsonObject request{{"@type", "getUser"}, {"user_id", userId}};
            user = co_await client->query(request);
        } catch (const std::exception &) {
            // On failure the call goes on without a name or photo.
            co_return;
        }
        // During the wait the call may have ended or given way to one with another user; the late
        // answer must not label that one.
        if (!self || !self->m_call || self->m_call->userId != userId)
            co_return;
        self->m_call->peerName = TDParse::userName(user);
        const QJsonValue photo = user.value(QStringLiteral("profile_photo"));
        const std::optional<TdFileRef> small
            = TDParse::smallPhoto(photo.isObject() ? std::optional(photo.toObject()) : std::nullopt);
        self->m_call->peerPhotoFileId = small ? small->id : 0;
        self->m_call->peerPhotoMiniThumb = small ? small->miniThumb.value_or(QByteArray()) : QByteArray();
        emit self->changed();
    }(self, &client(), userId);
}

// The subscription names two update types, so whatever is not updateCall is treated as signalling
// data.
void CallManager::handleUpdate(const QJsonObject &update)
{
    const QString type = update.value(QStringLiteral("@type")).toString();
    if (type == u"updateCall") {
        const QJsonValue call = update.value(QStringLiteral("call"));
        if (call.isObject())
            handle(call.toObject());
        return;
    }
    const auto data = QByteArray::fromBase64Encoding(update.value(QStringLiteral("data")).toString().toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    // Data that does not decode cleanly is dropped whole and not passed on in part.
    if (!data)
        return;
    m_engine->receiveSignaling(data.decoded);
}

void CallManager::handle(const QJsonObject &call)
{
    const QJsonValue idValue = call.value(QStringLiteral("id"));
    // Without a numeric id the update cannot be matched to a call.
    if (!idValue.isDouble())
        return;
    const qint64 id = idValue.toInteger();
    const qint64 userId = call.value(QStringLiteral("user_id")).toInteger();
    const bool outgoing = call.value(QStringLiteral("is_outgoing")).toBool();
    const bool isVideo = call.value(QStringLiteral("is_video")).toBool();
    const QJsonObject state = call.value(QStringLiteral("state")).toObject();
    const QString stateType = state.value(QStringLiteral("@type")).toString();

    if (stateType == u"callStatePending") {
        const bool received = state.value(QStringLiteral("is_received")).toBool();
        if (outgoing) {
            // Binding comes first because updatePhase() ignores foreign ids. With callId 0 and an
            // update for id 7, the call becomes 7 and the phase change then applies; the other way
            // round it would be lost.
            bindCallId(id);
            updatePhase(received ? CallPhase::RingingOutgoing : CallPhase::Requesting, id);
        } else if (m_call && m_call->callId == id) {
            updatePhase(CallPhase::RingingIncoming, id);
        } else {
            ActiveCall incoming;
            incoming.callId = id;
            incoming.userId = userId;
            incoming.isOutgoing = false;
            incoming.isVideo = isVideo;
            incoming.phase = CallPhase::RingingIncoming;
            m_call = incoming;
            m_muted = false;
            m_videoEnabled = isVideo;
            m_screenSharing = false;
            emit changed();
            m_engine->prepareCallAudio();
            m_ringtone->syncPhase(CallPhase::RingingIncoming);
            // The call rings before the name is known; the name and photo follow with another
            // changed().
            resolvePeer(userId);
        }
    } else if (stateType == u"callStateExchangingKeys") {
        bindCallId(id);
        updatePhase(CallPhase::ExchangingKeys, id);
    } else if (stateType == u"callStateReady") {
        bindCallId(id);
        // The call may have been ended locally, or the update may belong to another call; media
        // must not start for either.
        if (!m_call || m_call->callId != id)
            return;
        m_call->phase = CallPhase::Active;
        // A repeated ready state keeps the first start time, so the duration does not begin again
        // from zero.
        if (!m_call->activeSince)
            m_call->activeSince = now();
        m_call->emojis = textItems(state.value(QStringLiteral("emojis")));
        m_ringtone->stop();
        emit changed();
        CallReadyConfig config;
        config.callId = id;
        config.servers = state.value(QStringLiteral("servers")).toArray();
        config.encryptionKey = decodedKey(state.value(QStringLiteral("encryption_key")));
        config.config = state.value(QStringLiteral("config")).toString();
        config.customParameters = state.value(QStringLiteral("custom_parameters")).toString();
        // These versions come from the ready state's own protocol. m_libraryVersions holds what
        // this side offers.
        config.libraryVersions
            = textItems(state.value(QStringLiteral("protocol")).toObject().value(QStringLiteral("library_versions")));
        config.isOutgoing = m_call->isOutgoing;
        config.isVideo = m_call->isVideo;
        const QJsonValue p2p = state.value(QStringLiteral("allow_p2p"));
        config.p2pAllowed = p2p.isBool() ? p2p.toBool() : true;
        // Media without a key would not be end-to-end encrypted: it never starts so.
        if (config.encryptionKey.isEmpty()) {
            qCWarning(lcCalls) << "📞 ready call without an encryption key; media not started";
            m_message = AppStrings::t(QStringLiteral("callMediaUnavailable"));
            emit changed();
            return;
        }
        m_engine->start(config);
    } else if (stateType == u"callStateHangingUp") {
        // The ringtone is shared, so another call hanging up must not silence the current one.
        if (m_call && m_call->callId == id)
            m_ringtone->stop();
        updatePhase(CallPhase::Ending, id);
    } else if (stateType == u"callStateDiscarded" || stateType == u"callStateError") {
        // Only the current call ends: another call's end leaves it alone. An outgoing call
        // still without its id is the one TDLib ends.
        const bool current
            = m_call && (m_call->callId == id || (m_call->callId == 0 && m_call->isOutgoing && outgoing));
        // After end() the call is already cleared, so TDLib's later report of its end stops here.
        if (!current)
            return;
        m_ringtone->stop();
        m_engine->stop();
        clear();
    }
}

// An id of 0 marks a call TDLib has not named yet. Once set, the id is not replaced, so updates
// for other calls cannot take over this one.
void CallManager::bindCallId(qint64 id)
{
    if (m_call && m_call->callId == 0) {
        m_call->callId = id;
        emit changed();
    }
}

// Updates for any call but the current one are ignored. The ringtone gets the same phase as the
// views, which keeps the two in step.
void CallManager::updatePhase(CallPhase::Value phase, qint64 id)
{
    if (!m_call || m_call->callId != id)
        return;
    m_call->phase = phase;
    m_ringtone->syncPhase(phase);
    emit changed();
}

// Signalling needs a call id to be addressed, so data produced before one is known is dropped.
// JSON cannot carry raw bytes, hence the base64 that handleUpdate() undoes in the other direction.
void CallManager::sendSignaling(const QByteArray &data)
{
    if (!m_call || m_call->callId == 0)
        return;
    client().send(QJsonObject{{"@type", "sendCallSignalingData"},
                              {"call_id", m_call->callId},
                              {"data", QString::fromLatin1(data.toBase64())}});
}

void CallManager::toggleMute()
{
    m_muted = !m_muted;
    m_engine->setMuted(m_muted);
    emit changed();
}

// Sharing is stopped before the camera goes on, the counterpart of startScreenShare() clearing the
// video flag. stopScreenShare() does not pass on the engine's standard exceptions, so video is
// still enabled after a failed stop.
void CallManager::enableVideo(bool front)
{
    QPointer<CallManager> self(this);
    [](QPointer<CallManager> self, bool front) -> QCoro::Task<> {
        if (self->m_screenSharing)
            co_await self->stopScreenShare();
        // The manager may have been destroyed while the stop was awaited.
        if (!self)
            co_return;
        self->m_videoEnabled = true;
        self->m_engine->setVideoEnabled(true, front);
        emit self->changed();
    }(self, front);
}

void CallManager::disableVideo()
{
    m_videoEnabled = false;
    m_engine->setVideoEnabled(false);
    emit changed();
}

QCoro::Task<QList<ScreenSource>> CallManager::listScreenSources() { return m_engine->listScreenSources(); }

// The flags change only after the engine has started sharing, so a failed attempt leaves the video
// and sharing state as they were.
QCoro::Task<> CallManager::startScreenShare(ScreenSource source)
{
    QPointer<CallManager> self(this);
    try {
        co_await m_engine->startScreenShare(source.id);
    } catch (const std::exception &error) {
        if (self) {
            // A platform error's own message is preferred; what() is used for other errors or when
            // that message is empty.
            const auto *platform = dynamic_cast<const PlatformException *>(&error);
            m_message
                = platform && !platform->message().isEmpty() ? platform->message() : QString::fromUtf8(error.what());
            qCWarning(lcCalls).noquote() << "📞 startScreenShare failed:" << *m_message;
            emit changed();
        }
        // Passed on so that the caller learns of the failure too; startScreenShareThen() turns it
        // into false.
        throw;
    }
    if (!self)
        co_return;
    m_screenSharing = true;
    m_videoEnabled = false;
    m_message.reset();
    emit changed();
}

QCoro::Task<> CallManager::stopScreenShare()
{
    QPointer<CallManager> self(this);
    try {
        co_await m_engine->stopScreenShare();
    } catch (const std::exception &error) {
        qCWarning(lcCalls) << "📞 stopScreenShare failed:" << error.what();
    }
    if (!self)
        co_return;
    // Cleared even when the engine reported an error, so the views do not stay in the sharing
    // state.
    m_screenSharing = false;
    emit changed();
}

void CallManager::listScreenSourcesThen(const QJSValue &callback)
{
    QPointer<CallManager> self(this);
    [](QPointer<CallManager> self, QJSValue callback) -> QCoro::Task<> {
        const QList<ScreenSource> sources = co_await self->listScreenSources();
        // Looked up after the wait, when the manager may be gone. An object without a JavaScript
        // engine gives null, and then the callback is not called.
        QJSEngine *engine = self ? qjsEngine(self.data()) : nullptr;
        if (!self || !engine || !callback.isCallable())
            co_return;
        QJSValue list = engine->newArray(sources.size());
        for (qsizetype i = 0; i < sources.size(); ++i) {
            QJSValue item = engine->newObject();
            item.setProperty(QStringLiteral("id"), sources[i].id);
            item.setProperty(QStringLiteral("name"), sources[i].name);
            item.setProperty(QStringLiteral("isDisplay"), sources[i].isDisplay);
            list.setProperty(quint32(i), item);
        }
        callback.call({list});
    }(self, callback);
}

// Only the id reaches the engine, so the isDisplay value of false filled in here has no effect.
void CallManager::startScreenShareThen(const QString &sourceId, const QString &name, const QJSValue &callback)
{
    QPointer<CallManager> self(this);
    [](QPointer<CallManager> self, ScreenSource source, QJSValue callback) -> QCoro::Task<> {
        bool ok = true;
        try {
            co_await self->startScreenShare(source);
        } catch (const std::exception &) {
            ok = false;
        }
        if (self && callback.isCallable())
            callback.call({ok});
    }(self, ScreenSource{sourceId, name, false}, callback);
}

void CallManager::stopScreenShareThen(const QJSValue &callback)
{
    QPointer<CallManager> self(this);
    [](QPointer<CallManager> self, QJSValue callback) -> QCoro::Task<> {
        // A failed stop is logged in stopScreenShare(), so the callback runs then as well and gets
        // no result.
        co_await self->stopScreenShare();
        if (self && callback.isCallable())
            callback.call();
    }(self, callback);
}

qint64 CallManager::activeSinceMs() const
{
    return m_call && m_call->activeSince ? m_call->activeSince->toMSecsSinceEpoch() : 0;
}

// Can be called from QML and runs again from the destructor; the flag makes the second call do
// nothing.
void CallManager::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // A subscription of 0 means start() never subscribed, so there is nothing to undo.
    if (m_subscription && m_client)
        m_client->updates().unsubscribe(m_subscription);
    m_subscription = 0;
    if (m_ringtone)
        m_ringtone->stop();
}
