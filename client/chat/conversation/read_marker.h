#pragma once

#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

class ChatStateModel;
class HistoryWindow;
class TdClient;

// Marks a list's messages read: the newest one when the reader reaches it, each message
// that arrives while the list is shown, and the hidden messages (blocked senders, keywords)
// up to what the reader has seen. Read receipts go out unless withheld; the chat's state
// and the account's chats show the read at once.
class ReadMarker : public QObject {
    Q_OBJECT
public:
    ReadMarker(TdClient *client, HistoryWindow *window, ChatStateModel *state, std::function<bool()> receiptsWithheld,
               QObject *parent = nullptr);

    // Reads through the newest message of the chat; one run at a time.
    QCoro::Task<> markLoadedRead();
    // Messages that arrived together in the shown list: one receipt for them all.
    void markArrived(const QList<ChatMessagePtr> &messages);
    // The hidden messages up to the newest shown one.
    void markHiddenRead();
    // Removed messages may come back as new ones.
    void forget(const QSet<qint64> &gone);

    // Drops what is in flight: a chat closed, disposed or another account.
    void reset();

signals:
    void changed();

private:
    bool serving(quint64 generation) const;
    void view(const QList<qint64> &ids);

    TdClient *m_client;
    HistoryWindow *m_window;
    ChatStateModel *m_state;
    std::function<bool()> m_receiptsWithheld;
    quint64 m_generation = 0;
    int m_activeSlot = 0;
    std::optional<qint64> m_lastMarkedId;
    bool m_inFlight = false;
    QSet<qint64> m_hiddenMarkedIds;
};
