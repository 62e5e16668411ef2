#pragma once

#include "tdlib/chat_message.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <memory>

class MessageMenuBackend;

// The switches of the delete dialog for one message, and applying them.
class DeleteOptionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the message menu")
    Q_PROPERTY(bool deleteMessage READ deleteMessage WRITE setDeleteMessage NOTIFY changed)
    // Delete the message for every member too (the default, as before).
    Q_PROPERTY(bool forEveryone READ forEveryone WRITE setForEveryone NOTIFY changed)
    Q_PROPERTY(bool reportSpam READ reportSpam WRITE setReportSpam NOTIFY changed)
    Q_PROPERTY(bool blockSender READ blockSender WRITE setBlockSender NOTIFY changed)
    Q_PROPERTY(bool deleteAllFromSender READ deleteAllFromSender WRITE setDeleteAllFromSender NOTIFY changed)
    // Report and block are offered: an incoming message with a sender.
    Q_PROPERTY(bool showSenderOptions READ showSenderOptions CONSTANT)
    // Delete-all is offered: the sender options and the right to delete others' messages.
    Q_PROPERTY(bool canDeleteAll READ canDeleteAll CONSTANT)
    // The for-everyone switch is offered: a single message is deleted.
    Q_PROPERTY(bool showForEveryone READ showForEveryone NOTIFY changed)
    // Names the sender in the delete-all switch.
    Q_PROPERTY(QString senderName READ senderName CONSTANT)
    // At least one switch is on.
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
public:
    struct Options {
        bool deleteMessage = true;
        bool forEveryone = true;
        bool reportSpam = false;
        bool blockSender = false;
        bool deleteAllFromSender = false;
        bool operator==(const Options &) const = default;
    };

    DeleteOptionsModel(ChatMessagePtr message, bool canDeleteMessages, QObject *parent = nullptr);

    ChatMessagePtr message() const { return m_message; }
    Options options() const { return m_options; }
    bool deleteMessage() const { return m_options.deleteMessage; }
    bool forEveryone() const { return m_options.forEveryone; }
    bool reportSpam() const { return m_options.reportSpam; }
    bool blockSender() const { return m_options.blockSender; }
    bool deleteAllFromSender() const { return m_options.deleteAllFromSender; }
    void setDeleteMessage(bool on);
    void setForEveryone(bool on);
    void setReportSpam(bool on);
    void setBlockSender(bool on);
    void setDeleteAllFromSender(bool on);
    bool showSenderOptions() const { return m_showSenderOptions; }
    bool canDeleteAll() const { return m_canDeleteAll; }
    bool showForEveryone() const { return m_options.deleteMessage && !m_options.deleteAllFromSender; }
    QString senderName() const { return m_senderName; }
    bool canConfirm() const;

    // The sender's name, else their title, else "Users".
    static QString deleteSenderName(const ChatMessage &message);

    // Applies the options in order: report (unless blocking), block and report, delete
    // everything from the sender or this message. The first failure stops the rest. Gives
    // the toast text: done, or the failure.
    static QCoro::Task<QString> apply(std::shared_ptr<MessageMenuBackend> backend, qint64 chatId, ChatMessagePtr message,
                                      Options options);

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
