#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class DecoyState;
class TdClient;

// The active account's unread counts, as the tab bar, the tray and the chat list read them.
// Follows account switches: a switch also reports new unread counts. Opened with the decoy
// PIN it counts nothing.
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

    // The decoy state it follows (nullptr: none); the installed one at creation.
    void setDecoyState(DecoyState *state);

    // Counts are hidden (the decoy state): every count of the active account and of the
    // others reads as none.
    bool hidesCounts() const { return m_hidden; }

    // Reads the counts once and follows them from then on; idempotent.
    void start();
    bool isStarted() const { return m_started; }

signals:
    // The slot, one of the counts or hidesCounts changed.
    void changed();

private:
    void syncFromCache();

    QPointer<TdClient> m_client;
    QPointer<DecoyState> m_decoy;
    QMetaObject::Connection m_decoyConnection;
    int m_chatCount = 0;
    int m_messageCount = 0;
    int m_slot = -1;
    bool m_hidden = false;
    bool m_started = false;
};
