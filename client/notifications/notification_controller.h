#pragma once

#include "components/decoy_state.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class NotificationService;
class TdClient;

// Raises a desktop notification for each new incoming message of an unmuted chat of the
// active account while the app is in the background, and turns a click on one into a
// request to open its chat (ChatDeepLinkController). Opened with the decoy PIN it raises
// none and opens none.
class NotificationController : public QObject {
    Q_OBJECT
public:
    static NotificationController &shared();
    // The client the shared one works with; the app gives it before the start.
    void setClient(TdClient *client);
    // client: nullptr binds the shared client; service: nullptr uses the session bus's
    // freedesktop notification service.
    explicit NotificationController(TdClient *client = nullptr, std::unique_ptr<NotificationService> service = {},
                                    QObject *parent = nullptr);
    ~NotificationController() override;

    // Follows the application's state and subscribes to new messages; idempotent.
    void start();
    bool isStarted() const { return m_started; }
    bool isEnabled() const { return m_enabled; }

    // Whether the app is in the foreground (its window active); follows the application
    // state from start on.
    void setForeground(bool foreground) { m_foreground = foreground; }
    bool isForeground() const { return m_foreground; }

    // While this answers true (the app lock is on), notifications show neither the chat's
    // title nor the message text. Unset: content is shown.
    void setContentHidden(std::function<bool()> hidden) { m_contentHidden = std::move(hidden); }

    // The decoy state it follows (nullptr: none); the installed one at creation.
    void setDecoyState(DecoyState *state) { m_decoy = state; }

    // Notifications shown and not yet closed or clicked.
    int openCount() const { return int(m_targets.size()); }

    // The one-line body of a message content: its text, or "[Message]" when it has none.
    static QString bodyText(const QJsonObject &content);
    // A body as a notification shows it: up to kBodyLength characters, cut at a character
    // boundary (never inside an emoji or a letter with its marks) and ended with "…".
    static constexpr qsizetype kBodyLength = 300;
    static QString shownBody(const QString &text);
    // Whether a chat's notification settings mute it.
    static bool isMuted(const QJsonObject &chat);

signals:
    // A notification was shown (tests and logs).
    void shown(quint32 id);
    // The user clicked a notification this run showed: the host brings the window to the
    // front, from the tray or the task bar too, while its chat opens.
    void clicked();

private:
    struct Target {
        int slot = 0;
        qint64 chatId = 0;
        qint64 messageId = 0;
    };

    void onNewMessage(const QJsonObject &update);
    QCoro::Task<> notify(QJsonObject message);
    QCoro::Task<> open(quint32 id);
    QCoro::Task<std::optional<QJsonObject>> fetchChat(qint64 chatId);

    QPointer<TdClient> m_client;
    std::unique_ptr<NotificationService> m_service;
    std::function<bool()> m_contentHidden;
    QPointer<DecoyState> m_decoy;
    QHash<quint32, Target> m_targets;
    bool m_foreground = true;
    bool m_started = false;
    bool m_enabled = true;
};
