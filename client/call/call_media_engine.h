#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class EventChannel;

// What TDLib agreed on when a call became ready: the media side starts from it.
struct CallReadyConfig {
    qint64 callId = 0;
    // TDLib's callServer objects.
    QJsonArray servers;
    QByteArray encryptionKey;
    QString config;
    QString customParameters;
    QStringList libraryVersions;
    bool isOutgoing = false;
    bool isVideo = false;
    bool p2pAllowed = true;
};

// One display or window that can be shared.
struct ScreenSource {
    QString id;
    QString name;
    bool isDisplay = false;
};

// The media side of a call, commanded by the call manager.
class CallMediaEngine {
public:
    virtual ~CallMediaEngine() = default;

    // The host's protocol description ({"min", "max", "versions"}), or none when it fails.
    virtual QCoro::Task<std::optional<QVariantMap>> queryProtocol() = 0;
    virtual void prepareCallAudio() = 0;
    // A failure reaches onError.
    virtual void start(const CallReadyConfig &config) = 0;
    virtual void stop() = 0;
    virtual void receiveSignaling(const QByteArray &data) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void setVideoEnabled(bool enabled, bool front = true) = 0;
    // Empty on failure.
    virtual QCoro::Task<QList<ScreenSource>> listScreenSources() = 0;
    // Both throw the host's error.
    virtual QCoro::Task<> startScreenShare(QString sourceId) = 0;
    virtual QCoro::Task<> stopScreenShare() = 0;

    // Outgoing signalling of the media library, for TDLib.
    std::function<void(const QByteArray &)> onSignaling;
    // A media error for the user.
    std::function<void(const QString &)> onError;
    // The system ended the shared screen's capture; the text says why.
    std::function<void(const QString &)> onScreenShareStopped;
};

// The frame size of one of the call's video textures, or none.
class CallVideoSize : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QSizeF size READ size NOTIFY changed)
public:
    using QObject::QObject;
    bool known() const { return m_size.has_value(); }
    QSizeF size() const { return m_size.value_or(QSizeF()); }
    std::optional<QSizeF> value() const { return m_size; }
    // Notifies only when the value changes.
    void set(std::optional<QSizeF> size);

signals:
    void changed();

private:
    std::optional<QSizeF> m_size;
};

// The engine over the host's "vesk/call_media" channel and its event stream.
class TgcallsMediaEngine : public QObject, public CallMediaEngine {
    Q_OBJECT
public:
    static constexpr const char *kChannel = "vesk/call_media";
    static constexpr const char *kEvents = "vesk/call_media/events";

    explicit TgcallsMediaEngine(QObject *parent = nullptr);
    ~TgcallsMediaEngine() override;

    QCoro::Task<std::optional<QVariantMap>> queryProtocol() override;
    void prepareCallAudio() override;
    void start(const CallReadyConfig &config) override;
    void stop() override;
    void receiveSignaling(const QByteArray &data) override;
    void setMuted(bool muted) override;
    void setVideoEnabled(bool enabled, bool front = true) override;
    QCoro::Task<QList<ScreenSource>> listScreenSources() override;
    QCoro::Task<> startScreenShare(QString sourceId) override;
    QCoro::Task<> stopScreenShare() override;

    // The process-wide sizes of the local and remote textures.
    static CallVideoSize &localVideoSize();
    static CallVideoSize &remoteVideoSize();
    // A texture of the role ("local" or "remote") from the host; none on failure.
    static QCoro::Task<std::optional<qint64>> createVideoTexture(QString role);
    static QCoro::Task<> disposeVideoTexture(qint64 textureId);

    // The "start" argument's config map, keys in the host's order.
    static QVariantMap startConfig(const CallReadyConfig &config);
    // One TDLib callServer as the host's server map; none when its id cannot be read.
    static std::optional<QVariantMap> normalizeServer(const QJsonObject &server);
    // The host's answer of "listScreenSources" as sources.
    static QList<ScreenSource> screenSources(const QVariant &answer);

private:
    void onEvent(const QVariant &event);
    static void setVideoSize(const QString &role, int width, int height);

    EventChannel *m_events = nullptr;
};
