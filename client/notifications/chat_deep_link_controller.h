#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// A request to open a chat, optionally at one of its messages.
struct ChatDeepLinkRequest {
    qint64 chatId = 0;
    QString title;
    std::optional<qint64> messageId;
    bool operator==(const ChatDeepLinkRequest &) const = default;
};

// Holds the latest request to open a chat (from a notification or a link) until the main
// tab view takes it.
class ChatDeepLinkController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the app")
    // A request waits to be taken.
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY changed)
public:
    static ChatDeepLinkController &shared();
    explicit ChatDeepLinkController(QObject *parent = nullptr);

    bool hasPending() const { return m_pending.has_value(); }
    const std::optional<ChatDeepLinkRequest> &pending() const { return m_pending; }

    // Replaces what is pending (the latest request wins) and notifies.
    void openChat(qint64 chatId, std::optional<qint64> messageId, const QString &title);
    void openChat(const ChatDeepLinkRequest &request) { openChat(request.chatId, request.messageId, request.title); }
    // The pending request, once; clears it.
    std::optional<ChatDeepLinkRequest> consumePending();

signals:
    void changed();

private:
    std::optional<ChatDeepLinkRequest> m_pending;
};
