#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QJSEngine;
class QQmlEngine;

class AccountSession;
class Preferences;

// Whether a chat opens as a forum's post feed: a forum supergroup, while the topic display
// preference is not "chat".
class ForumOpening : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ForumOpening(QObject *parent = nullptr) : QObject(parent) {}
    // The engine's instance, which reads the engine's client.
    static ForumOpening *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    Q_INVOKABLE bool opensAsFeed(qint64 chatId) const;
    // A forum supergroup, whatever the display preference says.
    Q_INVOKABLE bool isForum(qint64 chatId) const;
    // The preview of the chat's last message, for the feed's pinned line.
    Q_INVOKABLE QString lastMessagePreview(qint64 chatId) const;

    // The rule over a session's stores; store: the process's preferences unless given.
    static bool opensAsFeed(AccountSession *session, qint64 chatId, std::shared_ptr<Preferences> store = nullptr);
    static bool isForum(AccountSession *session, qint64 chatId);
};
