#pragma once

#include "tdlib/chat_message.h"
#include "tdlib/message_reaction.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <chrono>
#include <exception>

// Forwarding refused for a message that may not be forwarded or copied.
class ForwardBlockedException : public std::exception {
public:
    const char *what() const noexcept override { return "ForwardBlockedException"; }
};

// The delete-options dialog for a message of another sender: its switches and result.
struct MessageDeleteOptions {
    bool deleteMessage = true;
    bool reportSpam = false;
    bool blockSender = false;
    bool deleteAllFromSender = false;
    bool operator==(const MessageDeleteOptions &) const = default;
};

class HistoryWindow;
class TdClient;

// The actions on the messages of one list: send, edit, delete, react, pin, forward, report
// and tick a checklist task. An action that shows its change at once (delete, edit, a
// ticked task) puts it back when TDLib refuses. Tasks throw TdError on a refusal or when
// the time limit passes.
class MessageActions : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRequestLimit{15000};

    MessageActions(TdClient *client, HistoryWindow *window, QObject *parent = nullptr);

    qint64 chatId() const;
    // Awaits the request under the time limit.
    QCoro::Task<QJsonObject> ask(QJsonObject request);

    // A ready send request, unawaited: its message comes back as updates.
    void send(const QJsonObject &request);
    // The edit request of a message whose record already shows newText; the old text and
    // mark come back when TDLib refuses, unless something newer replaced the text.
    QCoro::Task<> edit(qint64 messageId, QJsonObject request, QString newText, QString oldText, bool oldEdited);
    // The records leave at once and come back when TDLib refuses.
    QCoro::Task<> deleteMessages(QList<qint64> ids);
    // Every message of the message's sender; the loaded ones leave once TDLib agrees.
    QCoro::Task<> deleteFromSender(ChatMessagePtr message);
    // Adds a reaction (a TDLib "ReactionType"), or takes the chosen one back.
    void react(qint64 messageId, const QJsonObject &reactionType);
    void toggleReaction(const ChatMessagePtr &message, const MessageReaction &reaction);
    QCoro::Task<> pin(ChatMessagePtr message);
    QCoro::Task<> unpin(ChatMessagePtr message);
    QCoro::Task<> forward(qint64 toChatId, QList<qint64> ids);
    // Reports the message's content, with TDLib's first option when it asks for one.
    QCoro::Task<> report(ChatMessagePtr message);
    // The card ticked the task already; a refusal puts it back.
    QCoro::Task<> toggleChecklistTask(ChatMessagePtr message, int taskId, bool done);

private:
    TdClient *m_client;
    HistoryWindow *m_window;
};
