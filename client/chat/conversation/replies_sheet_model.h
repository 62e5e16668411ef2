#pragma once

#include "chat/bubbles/telegram_rich_text_model.h"
#include "chat_view_model.h"
#include "message_sheet_list.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <chrono>
#include <optional>

class TdClient;

// The chat and id of a message's comment thread.
struct ThreadTarget {
    qint64 chatId = 0;
    qint64 messageThreadId = 0;
};

// The replies sheet of one message of the open chat: finds the message's thread, loads one
// page of its replies (oldest first) with their senders, and posts a plain-text reply into
// the thread. Closing it drops every later answer, except that a reply that was sent still
// counts on the message. A reply that cannot reach the thread is not posted anywhere else.
class RepliesSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat; the sheet's message is one of its records.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // The sheet is shown.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // The commented message; 0 when none.
    Q_PROPERTY(qint64 messageId READ messageId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // No thread could be found or its history failed: no composer.
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    // The replies, oldest first.
    Q_PROPERTY(MessageSheetList *replies READ replies CONSTANT)
    // The reply field's text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // The send button is active.
    Q_PROPERTY(bool canSend READ canSend NOTIFY textChanged)
    // String key of the body's empty state; "" while loading or with replies.
    Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kRequestLimit{15000};
    static constexpr int kPageLimit = 100;

    explicit RepliesSheetModel(QObject *parent = nullptr);
    ~RepliesSheetModel() override;

    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    // Without a chat model: the client every request goes to (nullptr: the one of the QML
    // engine that made the model).
    void setClient(TdClient *client) { m_client = client; }

    bool shown() const { return m_shown; }
    qint64 messageId() const { return m_message ? m_message->id : 0; }
    bool loading() const { return m_loading; }
    bool unavailable() const { return m_unavailable; }
    bool sending() const { return m_sending; }
    MessageSheetList *replies() { return &m_replies; }
    QString text() const { return m_text; }
    void setText(const QString &text);
    bool canSend() const { return !m_sending && !m_loading && !m_unavailable && !m_text.trimmed().isEmpty(); }
    QString emptyKey() const;

    // Opens the sheet on a message of the chat model and starts loading.
    Q_INVOKABLE void openFor(qint64 messageId);
    // The same for a record and chat given directly; fallbackName names unresolved senders.
    void open(qint64 chatId, ChatMessagePtr message, const QString &fallbackName);
    Q_INVOKABLE void close();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void send();

    // Puts a reply's text, trimmed, with its formatting into a rich text view's content;
    // "[Message]" when blank.
    Q_INVOKABLE void fillReplyText(int row, TelegramRichTextModel *content) const;

    // The cached thread of the shown message; none until found.
    std::optional<ThreadTarget> thread() const { return m_thread; }

signals:
    void chatChanged();
    void changed();
    void textChanged();
    // A ready text for the toast.
    void toastRequested(const QString &text);
    // The list should show its end (the newest reply).
    void scrollToEndRequested();
    // A reply was posted (also after the sheet was closed).
    void replySent(qint64 messageId);

private:
    QCoro::Task<> load(quint64 session);
    QCoro::Task<std::optional<ThreadTarget>> resolveThread(quint64 session);
    QCoro::Task<> sendReply(quint64 session, QString text);
    TdClient *client() const;
    bool serving(quint64 session) const { return m_shown && session == m_session; }
    void countReply(ChatMessagePtr message);
    MessageSheetRow rowFor(const ChatMessagePtr &reply) const;
    // The name of a sending chat without a title.
    static QString untitledSenderName();

    QPointer<ChatViewModel> m_chat;
    TdClient *m_client = nullptr;
    qint64 m_chatId = 0;
    ChatMessagePtr m_message;
    QString m_fallbackName;
    bool m_shown = false;
    bool m_loading = false;
    bool m_unavailable = false;
    bool m_sending = false;
    QString m_text;
    MessageSheetList m_replies;
    std::optional<ThreadTarget> m_thread;
    // Bumped by every open and close; answers for another showing are dropped.
    quint64 m_session = 0;
};
