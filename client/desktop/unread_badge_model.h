#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class TdClient;

// The active account's unread counts, as the tab bar, the tray and the chat list read them.
// Follows account switches: a switch also reports new unread counts.
class UnreadBadgeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the app")
    // Unread chats of the active account.
    Q_PROPERTY(int chatCount READ chatCount NOTIFY changed)
    // Unread messages of the active account.
    Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)
    // The account slot whose counts are held; -1 before the first read.
    Q_PROPERTY(int slot READ slot NOTIFY changed)
public:
    // client: nullptr binds the shared client.
    explicit UnreadBadgeModel(TdClient *client = nullptr, QObject *parent = nullptr);

    int chatCount() const { return m_chatCount; }
    int messageCount() const { return m_messageCount; }
    int slot() const { return m_slot; }
    // The count a badge shows: chats when counting chats, else messages.
    Q_INVOKABLE int badgeCount(bool countChats) const { return countChats ? m_chatCount : m_messageCount; }

    // Reads the counts once and follows them from then on; idempotent.
    void start();
    bool isStarted() const { return m_started; }

signals:
    // The slot or one of the counts changed.
    void changed();

private:
    void syncFromCache();

    QPointer<TdClient> m_client;
    int m_chatCount = 0;
    int m_messageCount = 0;
    int m_slot = -1;
    bool m_started = false;
};
