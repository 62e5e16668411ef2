/*
 * Drives one call at a time through the library. start() ends an earlier call, makes an instance
 * and takes it through its setup steps in a fixed order, waiting for each; stop() ends the call,
 * clears the instance from the context and destroys it. In between, muting, signaling and the
 * video slot act on the instance in the context and do nothing when there is none. The library
 * calls back through static functions, which get the session from the context pointer and pass
 * events to the app or remote frames to the router.
 */
#include "call_session.h"

#include "call_media_bridge.h"
#include "call_media_router.h"

#include <QLoggingCategory>
#include <mutex>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcCallMedia)
Q_LOGGING_CATEGORY(lcCallMediaLibrary, "vesk.host.callmedia.library")

namespace {

const CallMediaAudioSource kAudio{kCallMediaSourceExternal, "", 48000, 1, 1};
const CallMediaVideoSource kCameraVideo{kCallMediaSourceExternal, "", 1280, 720, 30, 0};
const CallMediaVideoSource kNoVideo{kCallMediaSourceExternal, "", 0, 0, 0, 0};

// The description carries pointers, so it points at constants that outlive the call using it. The
// microphone is declared with or without video. A shared screen is declared with the camera's
// video entry as well.
CallMediaDescription captureDescription(bool withVideo)
{
    return CallMediaDescription{&kAudio, nullptr, withVideo ? &kCameraVideo : nullptr, nullptr};
}

CallMediaDescription playbackDescription() { return CallMediaDescription{&kAudio, nullptr, &kNoVideo, nullptr}; }

bool readBool(const QVariantMap &map, const QString &key, bool fallback)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() || !it->isValid() ? fallback : it->toBool();
}

QByteArray readText(const QVariantMap &map, const QString &key) { return map.value(key).toString().toUtf8(); }

// The records of the connect call with the texts and tags they point at; nothing moves
// while the connect call runs.
struct ServerRecords {
    std::vector<QByteArray> texts;
    std::vector<QByteArray> tags;
    std::vector<CallMediaServer> records;

    // Room is reserved for four texts and one tag a server, so three servers need 12 and 3, and
    // neither vector is reallocated while pointers are being taken.
    explicit ServerRecords(const QVariantList &servers)
    {
        texts.reserve(servers.size() * 4);
        tags.reserve(servers.size());
        for (const QVariant &item : servers) {
            const QVariantMap server = item.toMap();
            CallMediaServer record{};
            record.id = server.value(QStringLiteral("id")).toULongLong();
            record.ipv4 = keep(readText(server, QStringLiteral("ipv4")));
            record.ipv6 = keep(readText(server, QStringLiteral("ipv6")));
            record.username = keep(readText(server, QStringLiteral("username")));
            record.password = keep(readText(server, QStringLiteral("password")));
            record.port = static_cast<uint16_t>(server.value(QStringLiteral("port")).toLongLong());
            record.turn = readBool(server, QStringLiteral("turn"), false);
            record.stun = readBool(server, QStringLiteral("stun"), false);
            record.tcp = readBool(server, QStringLiteral("tcp"), false);
            const QVariant tag = server.value(QStringLiteral("peerTag"));
            // A tag counts only as non-empty bytes; otherwise the record keeps the null pointer
            // and zero length it was initialized with. The length goes along because a tag may
            // itself hold zero bytes.
            if (tag.typeId() == QMetaType::QByteArray && !tag.toByteArray().isEmpty()) {
                tags.push_back(tag.toByteArray());
                record.peer_tag = reinterpret_cast<const uint8_t *>(tags.back().constData());
                record.peer_tag_length = static_cast<int32_t>(tags.back().size());
            }
            records.push_back(record);
        }
    }

    // Takes over the text and gives a pointer that is good for as long as this object lives. A
    // missing field gives an empty string, not a null pointer.
    const char *keep(QByteArray text)
    {
        texts.push_back(std::move(text));
        return texts.back().constData();
    }
};

} // namespace

CallSession::CallSession(CallMediaContext &context, CallMediaRouter &router) : m_context(context), m_router(router)
{
    m_context.setLibraryLogger(&CallSession::onLog);
}

CallSession::~CallSession() = default;

QVariantMap CallSession::protocol()
{
    CallMediaProtocol protocol{};
    if (m_context.library().getProtocol(&protocol) != 0)
        throw std::runtime_error("ntg_get_protocol failed");
    QStringList versions;
    for (uint64_t i = 0; protocol.versions && i < protocol.version_count; ++i) {
        if (protocol.versions[i])
            versions << QString::fromUtf8(protocol.versions[i]);
    }
    return {{QStringLiteral("min"), protocol.min_layer},
            {QStringLiteral("max"), protocol.max_layer},
            {QStringLiteral("versions"), versions}};
}

// The order is callbacks, call, capture and playback sources, key, connection, then the devices. A
// step that throws after init() leaves the instance in the context, where stop() finds it; the
// next start() calls stop() before anything else.
void CallSession::start(const QVariantMap &config)
{
    stop();
    const int64_t callId = config.value(QStringLiteral("callId")).toLongLong();
    const bool outgoing = readBool(config, QStringLiteral("isOutgoing"), false);
    const bool video = readBool(config, QStringLiteral("isVideo"), false);
    const bool p2pAllowed = readBool(config, QStringLiteral("p2pAllowed"), true);
    const QByteArray key = config.value(QStringLiteral("encryptionKey")).toByteArray();
    std::vector<QByteArray> versionTexts;
    for (const QVariant &version : config.value(QStringLiteral("libraryVersions")).toList())
        versionTexts.push_back(version.typeId() == QMetaType::QString ? version.toString().toUtf8() : QByteArray());
    const ServerRecords servers(config.value(QStringLiteral("servers")).toList());
    qCInfo(lcCallMedia).noquote() << "starting call" << callId << (outgoing ? "outgoing" : "incoming")
                                  << (video ? "with video" : "audio only") << "over" << servers.records.size()
                                  << "servers";

    m_context.videoEnabled = video;
    m_context.useFront = true;
    // The call id is set with handle 0, so the context names the new call while checks for a
    // handle still see none.
    m_context.setInstance({0, callId});
    const CallMediaHandle handle = m_context.library().init();
    if (handle == 0)
        throw std::runtime_error("ntg_init failed");
    m_context.setInstance({handle, callId});
    CallMediaLibrary &library = m_context.library();
    // The callbacks are set before the call is created, so nothing it reports early is missed.
    // They carry this session as a plain pointer, so it must outlive the instance, which stop()
    // destroys.
    library.onSignalingData(handle, &CallSession::onSignaling, this);
    library.onConnectionChange(handle, &CallSession::onConnection, this);
    library.onFrames(handle, &CallSession::onFrames, this);

    CallMediaBridge::runSync(handle, "create_p2p",
                             [&](CallMediaCompletion done) { return library.createP2p(handle, callId, done); });
    CallMediaBridge::runSync(handle, "set_stream_sources capture", [&](CallMediaCompletion done) {
        return library.setStreamSources(handle, callId, kCallMediaCapture, captureDescription(video), done);
    });
    CallMediaBridge::runSync(handle, "set_stream_sources playback", [&](CallMediaCompletion done) {
        return library.setStreamSources(handle, callId, kCallMediaPlayback, playbackDescription(), done);
    });
    CallMediaBridge::runSync(handle, "skip_exchange", [&](CallMediaCompletion done) {
        return library.skipExchange(handle, callId, reinterpret_cast<const uint8_t *>(key.constData()),
                                    static_cast<int32_t>(key.size()), outgoing, done);
    });
    // The library gets bare pointers; versionTexts and servers own the bytes and stay untouched
    // until connect_p2p has returned.
    std::vector<const char *> versions;
    for (const QByteArray &text : versionTexts)
        versions.push_back(text.constData());
    CallMediaBridge::runSync(handle, "connect_p2p", [&](CallMediaCompletion done) {
        return library.connectP2p(handle, callId, servers.records.data(), servers.records.size(), versions.data(),
                                  versions.size(), p2pAllowed, done);
    });

    // A call whose microphone cannot start fails, rather than going on unheard.
    const QString audioError = m_router.startAudio();
    if (!audioError.isEmpty())
        throw std::runtime_error(audioError.toStdString());
    // The camera comes after the microphone, so a call that fails for lack of a microphone does
    // not turn it on.
    if (video)
        m_router.startCameraCapture();
    try {
        CallMediaBridge::runSync(handle, "unmute",
                                 [&](CallMediaCompletion done) { return library.unmute(handle, callId, done); });
    } catch (const std::exception &e) {
        qCWarning(lcCallMedia) << "unmute at the start ignored:" << e.what();
    }
}

// May run without a call, as it does from start(); it then stops the devices and clears the call
// id a failed init() left. With a call, the screen share ends first, while the instance can still
// take a new capture description. The devices stop on the main thread without being waited for, so
// it is the cleared flags that end video sending right away. Failures are logged and passed over
// so that destroy() is still reached.
void CallSession::stop()
{
    try {
        m_router.stopScreenShare();
    } catch (const std::exception &e) {
        qCWarning(lcCallMedia) << "ending the screen share at the stop failed:" << e.what();
    }
    m_router.stopCameraCapture();
    m_router.stopAudio();
    m_context.videoEnabled = false;
    m_context.screenSharing = false;
    const CallInstance current = m_context.instance();
    if (current.handle == 0) {
        m_context.setInstance({});
        return;
    }
    try {
        CallMediaBridge::runSync(current.handle, "stop", [&](CallMediaCompletion done) {
            return m_context.library().stop(current.handle, current.call, done);
        });
    } catch (const std::exception &e) {
        qCWarning(lcCallMedia) << "the library's stop failed, the call ends all the same:" << e.what();
    }
    // No frame is handed to the instance once it is cleared here; sends under way finish first.
    m_context.setInstance({});
    m_context.library().destroy(current.handle);
    CallMediaBridge::abandon(current.handle);
    qCInfo(lcCallMedia) << "call" << current.call << "ended";
}

// Declares the capture side of the running call anew. A failure is thrown on to the router, which
// catches it where a share has to end regardless.
void CallSession::setCaptureSourcesVideo(bool withVideo)
{
    const CallInstance current = m_context.instance();
    if (current.handle == 0)
        return;
    CallMediaBridge::runSync(current.handle, "set_stream_sources capture", [&](CallMediaCompletion done) {
        return m_context.library().setStreamSources(current.handle, current.call, kCallMediaCapture,
                                                    captureDescription(withVideo), done);
    });
}

// Nothing is kept for a later call: without an instance this does nothing, and start() unmutes
// each new call.
void CallSession::setMuted(bool muted)
{
    const CallInstance current = m_context.instance();
    if (current.handle == 0)
        return;
    CallMediaBridge::runSync(current.handle, muted ? "mute" : "unmute", [&](CallMediaCompletion done) {
        return muted ? m_context.library().mute(current.handle, current.call, done)
                     : m_context.library().unmute(current.handle, current.call, done);
    });
}

void CallSession::receiveSignaling(const QByteArray &data)
{
    const CallInstance current = m_context.instance();
    if (current.handle == 0)
        return;
    CallMediaBridge::runSync(current.handle, "send_signaling_data", [&](CallMediaCompletion done) {
        return m_context.library().sendSignalingData(current.handle, current.call,
                                                     reinterpret_cast<const uint8_t *>(data.constData()),
                                                     static_cast<int32_t>(data.size()), done);
    });
}

// Waits for the library to finish with the frame. The router clears its busy flag only after this
// returns, so the library's pace decides how many frames are dropped. sendIfCurrent() gets the
// instance taken at capture, so the frame is matched against its own call and not one started
// since.
void CallSession::sendMicrophoneFrame(const CallInstance &taken, const QByteArray &pcm, int64_t captureMs)
{
    CallMediaBridge::runSync(taken.handle, "send_external_frame microphone", [&](CallMediaCompletion done) {
        return m_context.sendIfCurrent(taken, [&](CallInstance instance) {
            return m_context.library().sendExternalFrame(instance.handle, instance.call, kCallMediaMicrophone,
                                                         reinterpret_cast<const uint8_t *>(pcm.constData()),
                                                         static_cast<int32_t>(pcm.size()),
                                                         CallMediaFrameData{captureMs, 0, 0, 0}, done);
        });
    });
}

// Does not wait for completion, unlike the microphone's send, so the capture callback is not held
// up by it. Shared screen frames come this way too and go out as the camera device, since both use
// the one video slot that captureDescription() declares.
void CallSession::sendVideoFrame(const CallInstance &taken, const QByteArray &i420, int64_t captureMs)
{
    CallMediaBridge::runAsync(taken.handle, [&](CallMediaCompletion done) {
        return m_context.sendIfCurrent(taken, [&](CallInstance instance) {
            return m_context.library().sendExternalFrame(
                instance.handle, instance.call, kCallMediaCamera, reinterpret_cast<const uint8_t *>(i420.constData()),
                static_cast<int32_t>(i420.size()), CallMediaFrameData{captureMs, 0, 0, 0}, done);
        });
    });
}

// A negative state becomes a large unsigned number, -1 for instance 4294967295, and so falls to
// the default.
QString CallSession::stateText(int32_t state)
{
    switch (static_cast<uint32_t>(state)) {
    case 0:
        return QStringLiteral("CONNECTING");
    case 1:
        return QStringLiteral("CONNECTED");
    case 2:
        return QStringLiteral("TIMEOUT");
    case 3:
        return QStringLiteral("FAILED");
    case 4:
        return QStringLiteral("CLOSED");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

std::optional<QString> CallSession::logLine(const CallMediaLogRecord &record)
{
    const bool loud = record.level == 8 || record.level == 4;
    const QString message = record.message ? QString::fromUtf8(record.message) : QString();
    if (!loud) {
        static const char *const codecWords[] = {"ncoder", "H264", "VP8", "VP9"};
        bool codec = false;
        for (const char *word : codecWords)
            codec = codec || (record.message && message.contains(QLatin1String(word)));
        if (!codec)
            return std::nullopt;
    }
    const QString file = record.file ? QString::fromUtf8(record.file) : QStringLiteral("?");
    if (file.contains(u"reflector_port") || file.contains(u"stun_port"))
        return std::nullopt;
    const char *letter = record.level == 8 ? "E" : record.level == 4 ? "W" : "I";
    // The four values go into a single arg() call, so a %1 inside a message stays as it is and is
    // not filled by a later value.
    return QStringLiteral("[ntgcalls:%1] %2:%3 %4")
        .arg(QLatin1String(letter), file, QString::number(record.line), message);
}

void CallSession::onLog(CallMediaLogRecord record)
{
    if (const std::optional<QString> line = logLine(record))
        qCInfo(lcCallMediaLibrary).noquote() << *line;
}

// The bytes are copied into the event, which therefore does not depend on the library's buffer
// after the return. Null or empty data gives no event.
void CallSession::onSignaling(CallMediaHandle, int64_t, const uint8_t *data, int32_t length, void *context)
{
    if (length < 1 || !data || !context)
        return;
    auto *session = static_cast<CallSession *>(context);
    session->m_context.emitEvent({{QStringLiteral("type"), QStringLiteral("signaling")},
                                  {QStringLiteral("data"), QByteArray(reinterpret_cast<const char *>(data), length)}});
}

void CallSession::onConnection(CallMediaHandle, int64_t, CallMediaNetworkInfo info, void *context)
{
    if (!context)
        return;
    auto *session = static_cast<CallSession *>(context);
    session->m_context.emitEvent(
        {{QStringLiteral("type"), QStringLiteral("state")}, {QStringLiteral("state"), stateText(info.state)}});
}

// Only playback frames with a count of at least 1 get through, which showRemoteVideo() relies on
// when it reads the first. Devices other than the camera and the microphone are ignored.
void CallSession::onFrames(CallMediaHandle, int64_t, int32_t mode, int32_t device, const CallMediaFrame *frames,
                           uint64_t count, void *context)
{
    if (mode != kCallMediaPlayback || count == 0 || !frames || !context)
        return;
    auto *session = static_cast<CallSession *>(context);
    if (device == kCallMediaCamera)
        session->m_router.showRemoteVideo(frames, count);
    else if (device == kCallMediaMicrophone)
        session->m_router.playRemoteAudio(frames, count);
}
