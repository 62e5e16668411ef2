#pragma once

#include "message_actions.h"
#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <memory>

class ChatViewModel;

// The switches of the delete dialog for one message, and applying them.
class DeleteOptionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the message menu")
    Q_PROPERTY(bool deleteMessage READ deleteMessage WRITE setDeleteMessage NOTIFY changed)
    Q_PROPERTY(bool reportSpam READ reportSpam WRITE setReportSpam NOTIFY changed)
    Q_PROPERTY(bool blockSender READ blockSender WRITE setBlockSender NOTIFY changed)
    Q_PROPERTY(bool deleteAllFromSender READ deleteAllFromSender WRITE setDeleteAllFromSender NOTIFY changed)
    // Report and block are offered: an incoming message with a sender.
    Q_PROPERTY(bool showSenderOptions READ showSenderOptions CONSTANT)
    // Delete-all is offered: the sender options and the right to delete others' messages.
    Q_PROPERTY(bool canDeleteAll READ canDeleteAll CONSTANT)
    // Names the sender in the delete-all switch.
    Q_PROPERTY(QString senderName READ senderName CONSTANT)
    // At least one switch is on.
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
public:
    using Options = MessageDeleteOptions;

    DeleteOptionsModel(ChatMessagePtr message, bool canDeleteMessages, QObject *parent = nullptr);

    ChatMessagePtr message() const { return m_message; }
    Options options() const { return m_options; }
    bool deleteMessage() const { return m_options.deleteMessage; }
    bool reportSpam() const { return m_options.reportSpam; }
    bool blockSender() const { return m_options.blockSender; }
    bool deleteAllFromSender() const { return m_options.deleteAllFromSender; }
    void setDeleteMessage(bool on);
    void setReportSpam(bool on);
    void setBlockSender(bool on);
    void setDeleteAllFromSender(bool on);
    bool showSenderOptions() const { return m_showSenderOptions; }
    bool canDeleteAll() const { return m_canDeleteAll; }
    QString senderName() const { return m_senderName; }
    bool canConfirm() const;

    // The sender's name, else their title, else "Users".
    static QString deleteSenderName(const ChatMessage &message);

    // Applies the options through the chat in order: report (unless blocking), block and
    // report, delete everything from the sender or this message. The first failure stops
    // the rest. Gives the toast text: done, or the failure; nothing when the chat is gone.
    static QCoro::Task<QString> apply(QPointer<ChatViewModel> chat, ChatMessagePtr message, Options options);

signals:
    void changed();

private:
    void set(bool Options::*field, bool on);

    ChatMessagePtr m_message;
    Options m_options;
    bool m_showSenderOptions = false;
    bool m_canDeleteAll = false;
    QString m_senderName;
};
