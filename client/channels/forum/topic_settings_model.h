#pragma once

#include "components/screen_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class TdClient;
class TopicChatViewModel;

// The settings page of a forum read as a feed: its member count and recent members, and the
// pin, mute and delete of the topic the feed shows (none in the all-topics tab). Every
// change goes to TDLib at once; the feed reloads after each one that succeeded.
class TopicSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The feed the page belongs to; its chat, title and selected topic are read once, before start().
    Q_PROPERTY(TopicChatViewModel *feed READ feed WRITE setFeed NOTIFY feedChanged)
    // The page whose window shows toasts and the confirmation.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY feedChanged)
    Q_PROPERTY(QString title READ title NOTIFY feedChanged)
    // "Channel No. 1000000003003".
    Q_PROPERTY(QString numberText READ numberText NOTIFY feedChanged)
    Q_PROPERTY(bool hasTopic READ hasTopic NOTIFY feedChanged)
    // The topic's name, or the all-topics text.
    Q_PROPERTY(QString messagesDetail READ messagesDetail NOTIFY feedChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY membersChanged)
    // "Loading", else "N members".
    Q_PROPERTY(QString membersDetail READ membersDetail NOTIFY membersChanged)
    // The first 4 members: {name, fileId}.
    Q_PROPERTY(QVariantList members READ members NOTIFY membersChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY switchesChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY switchesChanged)
public:
    static constexpr int kMemberLimit = 30;
    static constexpr int kResolvedMembers = 12;
    static constexpr int kShownMembers = 4;
    static constexpr int kMuteForever = 2147483647;

    explicit TopicSettingsModel(QObject *parent = nullptr);
    explicit TopicSettingsModel(TdClient *client, QObject *parent = nullptr);

    TopicChatViewModel *feed() const { return m_feed; }
    void setFeed(TopicChatViewModel *feed);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    QString title() const { return m_title; }
    QString numberText() const;
    bool hasTopic() const { return m_topicId != 0; }
    QString messagesDetail() const;
    bool loading() const { return m_loading; }
    QString membersDetail() const;
    QVariantList members() const;
    int memberCount() const { return m_memberCount; }
    QStringList memberNames() const;
    bool pinned() const { return m_pinned; }
    bool muted() const { return m_muted; }

    Q_INVOKABLE void start();
    QCoro::Task<> loadMembers();
    // The switches; nothing without a topic.
    Q_INVOKABLE void setPinned(bool on);
    Q_INVOKABLE void setMuted(bool on);
    QCoro::Task<> setPinnedTask(bool on);
    QCoro::Task<> setMutedTask(bool on);
    // Deletes the topic for every member, after the user confirmed.
    Q_INVOKABLE void deleteTopic();
    QCoro::Task<> deleteTopicTask();
    // The messages row: the page closes and the feed shows the topic.
    Q_INVOKABLE void openMessages();

    // The action's text, then "：" and the failure's message (or its text form).
    static QString actionError(const QString &actionKey, const std::exception &error);

signals:
    void feedChanged();
    void membersChanged();
    void switchesChanged();
    // The page should close.
    void closeRequested();

private:
    QCoro::Task<> resolveMembers(QList<QJsonObject> members);
    QCoro::Task<> reloadFeed();
    TdClient *client() const;
    QCoro::Task<QJsonObject> ask(QJsonObject request);
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }

    QPointer<TdClient> m_client;
    QPointer<TopicChatViewModel> m_feed;
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
    qint64 m_chatId = 0;
    QString m_title;
    qint64 m_topicId = 0;
    QString m_topicName;
    bool m_started = false;
    bool m_loading = true;
    int m_memberCount = 0;
    struct Member {
        QString name;
        qint64 fileId = 0;
    };
    QList<Member> m_members;
    bool m_pinned = false;
    bool m_muted = false;
};
