#pragma once

#include "components/keyed_list_model.h"
#include "topic_feed_cache.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ChatListViewModel;
class Preferences;
class TdClient;

// One row of the feed across forums, as its delegate shows it.
struct TopicFeedRow {
    // "<chat id>:<message id>".
    QString key;
    qint64 chatId = 0;
    qint64 threadId = 0;
    qint64 messageId = 0;
    QString chatTitle;
    QString topicName;
    qint64 chatPhotoFileId = 0;
    // The body text; empty when the post has none to show.
    QString text;
    bool hasImage = false;
    qint64 imageFileId = 0;
    qint64 imageThumbnailId = 0;
    QByteArray imageMiniThumb;
    double imageRatio = 0.62;
    bool hasDocument = false;
    QString fileName;
    QStringList buttonTexts;
    bool hasContent = false;
    QString dateLabel;
    // Empty for 0.
    QString reactionLabel;
    QString commentLabel;
};

class TopicFeedListModel : public KeyedListModel<TopicFeedRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TopicChannelsViewModel")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        ChatIdRole,
        ThreadIdRole,
        MessageIdRole,
        ChatTitleRole,
        TopicNameRole,
        ChatPhotoFileIdRole,
        TextRole,
        HasImageRole,
        ImageFileIdRole,
        ImageThumbnailIdRole,
        ImageMiniThumbRole,
        ImageRatioRole,
        HasDocumentRole,
        FileNameRole,
        ButtonTextsRole,
        HasContentRole,
        DateLabelRole,
        ReactionLabelRole,
        CommentLabelRole,
    };
    Q_ENUM(Role)
    using KeyedListModel::KeyedListModel;

protected:
    const QList<Field> &fields() const override;
    QString keyOf(const TopicFeedRow &row) const override { return row.key; }
};

// The Channels screen's feed: the recent root posts of the topics of every forum the user
// belongs to, newest first. It shows the account's cached posts at once, then loads each
// forum once (its topics, then each topic's recent history) and keeps what it loaded for
// its life; the filter switch loads again with the unmuted forums only. A forum shown from
// the cache is still loaded once, and its live posts take the cached ones' place.
class TopicChannelsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TopicFeedListModel *posts READ posts CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool nonMutedOnly READ nonMutedOnly NOTIFY stateChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY stateChanged)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY stateChanged)
public:
    static constexpr int kTopicLimit = 40;
    static constexpr int kHistoryLimit = 30;

    explicit TopicChannelsViewModel(QObject *parent = nullptr);
    // client: nullptr for the engine's; store: the process's preferences unless given.
    TopicChannelsViewModel(TdClient *client, std::shared_ptr<Preferences> store, QObject *parent = nullptr);
    ~TopicChannelsViewModel() override;

    TopicFeedListModel *posts() const { return m_rows; }
    bool loading() const { return m_loading; }
    bool nonMutedOnly() const { return m_nonMutedOnly; }
    bool showsSpinner() const { return m_rows->isEmpty() && m_loading; }
    bool showsEmpty() const { return m_rows->isEmpty() && !m_loading; }

    // Reads the cache, then follows the account's chats. Once.
    Q_INVOKABLE void start();
    Q_INVOKABLE void toggleNonMutedOnly();
    // The row's topic: asks for the forum at that topic.
    Q_INVOKABLE void openPost(int row);

    // The feed order: every loaded post, newest first.
    QList<TopicFeedPost> feed() const;
    // The slot whose cache the feed read; -1 before start.
    int slot() const { return m_slot; }

signals:
    void stateChanged();
    // identity: "channel-<chat>-<thread>-<message>".
    void openTopicRequested(qint64 chatId, const QString &title, qint64 threadId, const QString &identity);

private:
    using PostsByChat = std::vector<std::pair<qint64, QList<TopicFeedPost>>>;
    TdClient *client() const;
    QList<ChatSummaryPtr> topicChats() const;
    void loadCachedPosts();
    void loadTopics();
    QCoro::Task<> loadChat(ChatSummaryPtr chat, quint64 generation, int slot);
    QCoro::Task<bool> isJoined(ChatSummaryPtr chat);
    QCoro::Task<QList<ChatMessagePtr>> recentRoots(qint64 chatId, std::optional<qint64> threadId, ChatMessagePtr last);
    void saveCachedPosts(int slot);
    void setPostsOf(qint64 chatId, QList<TopicFeedPost> posts);
    void removePostsOf(qint64 chatId);
    bool hasPostsOf(qint64 chatId) const;
    void restart();
    void stop();
    void setLoading(bool on);
    void rebuild();
    TopicFeedRow rowOf(const TopicFeedPost &post, const QStringList &fileLabels) const;

    QPointer<TdClient> m_client;
    std::shared_ptr<Preferences> m_store;
    TopicFeedListModel *m_rows;
    ChatListViewModel *m_model = nullptr;
    bool m_started = false;
    int m_slot = -1;
    PostsByChat m_postsByChat;
    QSet<qint64> m_loadingChats;
    // Chats whose live load ended this view life (cached posts alone do not count).
    QSet<qint64> m_loadedChats;
    QHash<qint64, bool> m_joinedByChat;
    bool m_loading = true;
    bool m_nonMutedOnly = false;
    quint64 m_generation = 0;
};
