#pragma once

#include "call_media_engine.h"
#include "call_phase.h"

#include <QDateTime>
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class CallRingtonePlayer;
class MediaEngine;
class TdClient;

// The one current call.
struct ActiveCall {
    qint64 callId = 0;
    qint64 userId = 0;
    QString peerName;
    qint64 peerPhotoFileId = 0;
    QByteArray peerPhotoMiniThumb;
    bool isOutgoing = false;
    bool isVideo = false;
    CallPhase::Value phase = CallPhase::Requesting;
    QStringList emojis;
    std::optional<QDateTime> activeSince;
};

// The controller of one-to-one voice and video calls: the user's actions become TDLib
// requests and media commands, TDLib's call updates the state of the one current call, and
// the encrypted signalling is relayed between TDLib and the media side.
class CallManager : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool hasCall READ hasCall NOTIFY changed)
    Q_PROPERTY(qint64 callId READ callId NOTIFY changed)
    Q_PROPERTY(qint64 peerUserId READ peerUserId NOTIFY changed)
    Q_PROPERTY(QString peerName READ peerName NOTIFY changed)
    Q_PROPERTY(qint64 peerPhotoFileId READ peerPhotoFileId NOTIFY changed)
    Q_PROPERTY(QByteArray peerPhotoMiniThumb READ peerPhotoMiniThumb NOTIFY changed)
    Q_PROPERTY(bool isOutgoing READ isOutgoing NOTIFY changed)
    Q_PROPERTY(bool isVideo READ isVideo NOTIFY changed)
    Q_PROPERTY(int phase READ phase NOTIFY changed)
    Q_PROPERTY(QStringList emojis READ emojis NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool videoEnabled READ videoEnabled NOTIFY changed)
    Q_PROPERTY(bool screenSharing READ screenSharing NOTIFY changed)
    Q_PROPERTY(bool mediaReady READ mediaReady NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    struct Options {
        TdClient *client = nullptr;
        // Default: the engine over the host's call-media channel.
        std::unique_ptr<CallMediaEngine> engine;
        // Default: the platform's playback engine.
        std::shared_ptr<MediaEngine> ringtoneEngine;
        // Default: the wall clock.
        std::function<QDateTime()> now;
    };

    explicit CallManager(Options options, QObject *parent = nullptr);
    // Made by QML: the engine's client, started once complete.
    explicit CallManager(QObject *parent = nullptr);
    ~CallManager() override;

    void classBegin() override {}
    void componentComplete() override;

    // Asks the media side for its protocol and follows TDLib's call updates; once.
    void start();
    Q_INVOKABLE void startCall(qint64 userId, bool isVideo);
    Q_INVOKABLE void accept();
    Q_INVOKABLE void end();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void enableVideo(bool front);
    Q_INVOKABLE void disableVideo();
    QCoro::Task<QList<ScreenSource>> listScreenSources();
    // Throws the media side's error when sharing could not start.
    QCoro::Task<> startScreenShare(ScreenSource source);
    QCoro::Task<> stopScreenShare();
    Q_INVOKABLE void dispose();

    // For QML: the callback gets a list of {id, name, isDisplay}.
    Q_INVOKABLE void listScreenSourcesThen(const QJSValue &callback);
    // The callback gets true when sharing started.
    Q_INVOKABLE void startScreenShareThen(const QString &sourceId, const QString &name, const QJSValue &callback);
    Q_INVOKABLE void stopScreenShareThen(const QJSValue &callback);

    const std::optional<ActiveCall> &call() const { return m_call; }
    bool hasCall() const { return m_call.has_value(); }
    qint64 callId() const { return m_call ? m_call->callId : 0; }
    qint64 peerUserId() const { return m_call ? m_call->userId : 0; }
    QString peerName() const { return m_call ? m_call->peerName : QString(); }
    qint64 peerPhotoFileId() const { return m_call ? m_call->peerPhotoFileId : 0; }
    QByteArray peerPhotoMiniThumb() const { return m_call ? m_call->peerPhotoMiniThumb : QByteArray(); }
    bool isOutgoing() const { return m_call && m_call->isOutgoing; }
    bool isVideo() const { return m_call && m_call->isVideo; }
    int phase() const { return m_call ? int(m_call->phase) : -1; }
    QStringList emojis() const { return m_call ? m_call->emojis : QStringList(); }
    // Milliseconds since the epoch at which the call became active; 0 before.
    Q_INVOKABLE qint64 activeSinceMs() const;
    bool muted() const { return m_muted; }
    bool videoEnabled() const { return m_videoEnabled; }
    bool screenSharing() const { return m_screenSharing; }
    bool mediaReady() const { return m_mediaReady; }
    QString message() const { return m_message.value_or(QString()); }
    bool hasMessage() const { return m_message.has_value(); }

    CallRingtonePlayer &ringtone() { return *m_ringtone; }
    CallMediaEngine &engine() { return *m_engine; }
    int minLayer() const { return m_minLayer; }
    int maxLayer() const { return m_maxLayer; }
    const QStringList &libraryVersions() const { return m_libraryVersions; }
    // The manager's clock.
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTime(); }
    // The protocol object sent with "createCall" and "acceptCall".
    QJsonObject callProtocol() const;

signals:
    void changed();

private:
    void handleUpdate(const QJsonObject &update);
    void handle(const QJsonObject &call);
    void bindCallId(qint64 id);
    void updatePhase(CallPhase::Value phase, qint64 id);
    void clear();
    void resolvePeer(qint64 userId);
    void sendSignaling(const QByteArray &data);
    void onProtocol(const std::optional<QVariantMap> &protocol);
    void sendRequest(QJsonObject request);
    TdClient &client() const;

    TdClient *m_client = nullptr;
    std::unique_ptr<CallMediaEngine> m_engine;
    std::unique_ptr<CallRingtonePlayer> m_ringtone;
    std::function<QDateTime()> m_now;
    bool m_started = false;
    bool m_disposed = false;
    int m_subscription = 0;
    std::optional<ActiveCall> m_call;
    bool m_muted = false;
    bool m_videoEnabled = false;
    bool m_screenSharing = false;
    bool m_mediaReady = false;
    std::optional<QString> m_message;
    int m_minLayer = 65;
    int m_maxLayer = 92;
    QStringList m_libraryVersions{QStringLiteral("4.0.0"), QStringLiteral("3.0.0")};
};
