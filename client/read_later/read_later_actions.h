#pragma once

#include "chat/conversation/chat_view_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class ReadLaterStore;
class TdClient;

// What the rest of the app does with the read-later list: save a message from the
// conversation's menu, and the number of unread items for the own profile's row. Binds the
// shared store to the app's preferences on first use.
class ReadLaterActions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ReadLater)
    QML_SINGLETON
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)

public:
    explicit ReadLaterActions(QObject *parent = nullptr);
    // store: nullptr for the shared one.
    explicit ReadLaterActions(ReadLaterStore *store, QObject *parent = nullptr);

    int unreadCount() const;

    // Saves a message of a conversation, with a toast over the context saying whether it
    // was new. The conversation's own copy of the message is used when it has one, else
    // the message is asked of TDLib.
    Q_INVOKABLE void save(QQuickItem *context, ChatViewModel *chat, qint64 chatId, qint64 messageId);

signals:
    void unreadCountChanged();
    // The outcome of a save, as the toast's key.
    void saved(QString toastKey);

private:
    QCoro::Task<> fetchAndSave(QPointer<QQuickItem> context, qint64 chatId, qint64 messageId, QString title);
    void finish(QQuickItem *context, bool added);
    ReadLaterStore &store() const;

    ReadLaterStore *m_store = nullptr;
    int m_unread = 0;
};
