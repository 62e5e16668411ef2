#pragma once

#include "chat_view_model.h"
#include "message_sheet_list.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <chrono>

class TdClient;

// The pinned messages of one chat (up to 100, in TDLib's order) as cards with their
// sender, date and text or picture. A card may be unpinned where TDLib allows it; opening
// a card asks the screen to show the conversation at that message.
class PinnedMessagesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat: its id, title and client; or set chatId (and title) alone.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // The chat; set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatChanged)
    // The chat's title: the name of senders that cannot be resolved.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY chatChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(MessageSheetList *messages READ messages CONSTANT)
public:
    static constexpr std::chrono::milliseconds kRequestLimit{15000};
    static constexpr int kLimit = 100;

    explicit PinnedMessagesModel(QObject *parent = nullptr);
    ~PinnedMessagesModel() override;

    // Without a chat model: the client every request goes to (nullptr: the one of the QML
    // engine that made the model).
    void setClient(TdClient *client) { m_client = client; }
    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool loading() const { return m_loading; }
    MessageSheetList *messages() { return &m_messages; }

    // Loads the list again; the previous cards stay when it fails.
    Q_INVOKABLE void load();
    // Unpins a card's message where that is allowed; the card goes at once and comes back
    // when TDLib refuses.
    Q_INVOKABLE void unpin(qint64 messageId);
    // A tap on a card.
    Q_INVOKABLE void openMessage(qint64 messageId);
    // A tap on a card's picture: the player for a video, else the image viewer.
    Q_INVOKABLE void openMedia(qint64 messageId);
    // A card's message; null when no card shows it.
    ChatMessagePtr message(qint64 messageId) const;

signals:
    void chatChanged();
    void changed();
    void openMessageRequested(qint64 chatId, qint64 messageId);
    // A card's media, which may lie outside the chat's loaded messages (message()).
    void openVideoRequested(qint64 messageId, qint64 videoFileId);
    void openImageRequested(qint64 messageId, qint64 imageFileId);
    // A ready text for the toast.
    void toastRequested(const QString &text);

private:
    QCoro::Task<> loadTask(quint64 generation);
    QCoro::Task<> checkUnpin(quint64 generation, QList<qint64> ids);
    QCoro::Task<> unpinTask(quint64 generation, MessageSheetRow row, int position);
    TdClient *client() const;
    MessageSheetRow rowFor(const ChatMessagePtr &message) const;

    TdClient *m_client = nullptr;
    QPointer<ChatViewModel> m_chat;
    qint64 m_chatId = 0;
    QString m_title;
    bool m_loading = false;
    int m_running = 0;
    MessageSheetList m_messages;
    // Senders TDLib did not know; their cards show the chat's title.
    QSet<qint64> m_unknownSenders;
    QHash<qint64, bool> m_canUnpin;
    // Bumped by a new chat; answers for the previous one are dropped.
    quint64 m_generation = 0;
};
