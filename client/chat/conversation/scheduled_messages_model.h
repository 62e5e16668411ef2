#pragma once

#include "chat_view_model.h"
#include "message_sheet_list.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <chrono>

class TdClient;

// The scheduled messages of one chat, in TDLib's order, each with its planned sending time;
// a message can be cancelled (deleted). The list stays on screen while it is reloaded.
class ScheduledMessagesModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The open chat: its id, title and client; or set chatId (and title) alone.
    Q_PROPERTY(ChatViewModel *chat READ chat WRITE setChat NOTIFY chatChanged)
    // The chat; set before load().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatChanged)
    // Only the first load shows the spinner.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(MessageSheetList *messages READ messages CONSTANT)
public:
    static constexpr std::chrono::milliseconds kRequestLimit{15000};

    explicit ScheduledMessagesModel(QObject *parent = nullptr);
    ~ScheduledMessagesModel() override;

    // Without a chat model: the client every request goes to (nullptr: the one of the QML
    // engine that made the model).
    void setClient(TdClient *client) { m_client = client; }
    ChatViewModel *chat() const { return m_chat; }
    void setChat(ChatViewModel *chat);
    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    bool loading() const { return m_loading; }
    MessageSheetList *messages() { return &m_messages; }

    Q_INVOKABLE void load();
    // Deletes the scheduled message, says whether that worked, then reloads.
    Q_INVOKABLE void cancel(qint64 messageId);

signals:
    void chatChanged();
    void changed();
    // A ready text for the toast.
    void toastRequested(const QString &text);

private:
    QCoro::Task<> reload(quint64 generation);
    QCoro::Task<> cancelTask(quint64 generation, qint64 messageId);
    TdClient *client() const;

    TdClient *m_client = nullptr;
    QPointer<ChatViewModel> m_chat;
    qint64 m_chatId = 0;
    bool m_loading = true;
    MessageSheetList m_messages;
    // Bumped by a new chat; answers for the previous one are dropped.
    quint64 m_generation = 0;
};
