#pragma once

#include "chat/composer/rich_text_composer_model.h"
#include "components/screen_prompts.h"
#include "forum_topics.h"
#include "topic_post_list_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class TdClient;
class TopicCommentsModel;
Q_MOC_INCLUDE("channels/forum/topic_comments_model.h")

// A forum group read as a feed of root posts with topic tabs: the topics, the merged
// posts of the visible ones (six each of the twelve most recent in the all-topics tab,
// forty in a topic's own tab), their senders, posting into the selected topic, reactions
// and the buttons of the posts. It does not follow updates: posts made elsewhere show after
// the next refresh.
class TopicChatViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The forum; set once, before start().
    Q_PROPERTY(qint64 chatId READ chatId WRITE setChatId NOTIFY chatChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY chatChanged)
    // The preview of the forum's last message, for the pinned line; may be empty.
    Q_PROPERTY(QString lastMessageText READ lastMessageText WRITE setLastMessageText NOTIFY chatChanged)
    // The topic to open on; 0 for the all-topics tab.
    Q_PROPERTY(qint64 initialTopicId READ initialTopicId WRITE setInitialTopicId NOTIFY chatChanged)
    // The page whose window shows toasts.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY pageChanged)
    // The topic list is loading.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // 0 in the all-topics tab.
    Q_PROPERTY(qint64 selectedTopicId READ selectedTopicId NOTIFY selectionChanged)
    // "3 topics", or the forum's generic subtitle without topics.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY topicsChanged)
    // The tabs after "All": the first 8 topics as {topicId, name, emojiId, color, selected}.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(bool allSelected READ allSelected NOTIFY selectionChanged)
    // The pinned line shows (all-topics tab, a preview given).
    Q_PROPERTY(bool showsPinnedLine READ showsPinnedLine NOTIFY selectionChanged)
    Q_PROPERTY(TopicPostListModel *posts READ posts CONSTANT)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY postsStateChanged)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY postsStateChanged)
    // The last composed text until a post of it went out.
    Q_PROPERTY(QString composerText READ composerText NOTIFY composerTextChanged)
    // The rich text composer while it is open.
    Q_PROPERTY(RichTextComposerModel *richComposer READ richComposer NOTIFY richComposerChanged)
    // The reaction menu's emoji.
    Q_PROPERTY(QStringList reactionMenu READ reactionMenu CONSTANT)
public:
    static constexpr int kTopicLimit = 80;
    static constexpr int kVisibleTopics = 12;
    static constexpr int kAllTopicsPostLimit = 6;
    static constexpr int kTopicPostLimit = 40;
    static constexpr int kTabCount = 8;

    explicit TopicChatViewModel(QObject *parent = nullptr);
    // client: nullptr for the client of the engine that made it.
    explicit TopicChatViewModel(TdClient *client, QObject *parent = nullptr);
    ~TopicChatViewModel() override;

    qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString lastMessageText() const { return m_lastMessageText; }
    void setLastMessageText(const QString &text);
    qint64 initialTopicId() const { return m_initialTopicId; }
    void setInitialTopicId(qint64 topicId);
    QQuickItem *page() const { return m_pagePrompts.page(); }
    void setPage(QQuickItem *page);
    // Test seam: the prompts (the page's own unless set). Not owned.
    void setPrompts(ScreenPrompts *prompts) { m_prompts = prompts; }

    bool loading() const { return m_loading; }
    qint64 selectedTopicId() const { return m_selectedTopicId.value_or(0); }
    QString subtitle() const;
    QVariantList tabs() const;
    bool allSelected() const { return !m_selectedTopicId; }
    bool showsPinnedLine() const { return !m_selectedTopicId && !m_lastMessageText.isEmpty(); }
    TopicPostListModel *posts() const { return m_posts; }
    bool showsSpinner() const { return m_loading && m_posts->isEmpty(); }
    bool showsEmpty() const { return !m_loading && m_posts->isEmpty(); }
    QString composerText() const { return m_composerText; }
    RichTextComposerModel *richComposer() const { return m_richComposer; }
    QStringList reactionMenu() const;

    const QList<ForumTopic> &topics() const { return m_topics; }
    // The merged posts of the counted topics, newest first.
    struct Post {
        const ForumTopic *topic;
        ChatMessagePtr message;
    };
    QList<Post> mergedPosts() const;
    const QHash<qint64, TopicSenderInfo> &senders() const { return m_senders; }

    // Starts loading once the chat is set.
    Q_INVOKABLE void start();
    // A tab: a topic id, or 0 for all topics.
    Q_INVOKABLE void selectTopic(qint64 topicId);
    // Forgets the loaded posts and loads the topics again.
    Q_INVOKABLE void refresh();
    QCoro::Task<> loadTopics();
    // The refresh, awaitable: the loaded posts forgotten and the topics loaded again.
    QCoro::Task<> reloadAll();

    // The like control and the reaction menu's choice.
    Q_INVOKABLE void like(qint64 messageId);
    Q_INVOKABLE void react(qint64 messageId, const QString &emoji);
    QCoro::Task<> addReaction(qint64 messageId, QString emoji);
    // Opens the rich text composer over the composer text; its result is posted.
    Q_INVOKABLE void openComposer();
    QCoro::Task<> sendPostText(QString text, QJsonArray entities);
    QCoro::Task<> sendPostMedia(QString text, QJsonArray entities, QStringList paths);
    // A tap on the button at row and column of a post's inline keyboard.
    Q_INVOKABLE void pressButton(qint64 messageId, int row, int column);
    QCoro::Task<> pressButtonTask(qint64 messageId, int row, int column);
    // The comments sheet of a post; owned by QML.
    Q_INVOKABLE TopicCommentsModel *comments(qint64 messageId);
    // Sets the display mode to chat, then asks for the conversation.
    Q_INVOKABLE void openConversation();

    // The sender's record, looked up once for the screen and its sheets; nothing when the
    // lookup fails.
    QCoro::Task<std::optional<TopicSenderInfo>> loadSender(std::optional<qint64> senderId);
    // Sends a reply to a post (with the fallback without topic); the post's comment count
    // goes up on success, whether or not the sheet is still open. Throws the failure.
    QCoro::Task<> sendReply(qint64 postId, QString text, QJsonArray entities);
    // A request of the forum's client; throws its failure.
    QCoro::Task<QJsonObject> ask(QJsonObject request);
    // The post of a message id among the listed ones.
    std::optional<Post> postOf(qint64 messageId) const;

signals:
    void chatChanged();
    void pageChanged();
    void loadingChanged();
    void selectionChanged();
    void topicsChanged();
    void tabsChanged();
    void postsStateChanged();
    void composerTextChanged();
    void richComposerChanged();
    // Asks the shell: a link through the one link handler (shownText: the button's label,
    // so that an address the user did not see is confirmed before it leaves the app), a
    // bot's mini app, the forum as a conversation, the list back to its top.
    void linkRequested(const QString &link, const QString &shownText);
    void miniAppRequested(qint64 botUserId, qint64 chatId, const QString &title, const QString &url);
    void conversationRequested();
    void scrollToTopRequested();

private:
    QCoro::Task<> loadVisibleThreads();
    QCoro::Task<> loadThreadMessages(qint64 topicId);
    QCoro::Task<QJsonObject> queryTopicHistory(qint64 topicId, int limit);
    QCoro::Task<> resolveSenders(QList<ChatMessagePtr> messages);
    QCoro::Task<TopicSenderInfo> lookUpSender(qint64 senderId);
    QCoro::Task<QJsonObject> sendForumMessage(QJsonObject request);
    QCoro::Task<QString> resolveReactionEmoji(qint64 messageId, QString requested);
    QCoro::Task<> sendReaction(qint64 messageId, QString emoji);
    TdClient *client() const;
    ScreenPrompts &prompts() { return m_prompts ? *m_prompts : m_pagePrompts; }
    const ForumTopic *topicOf(qint64 topicId) const;
    void setLoading(bool on);
    void setComposerText(const QString &text);
    void rebuild();
    TopicPostRow rowOf(const Post &post, const QStringList &fileLabels);

    QPointer<TdClient> m_client;
    PagePrompts m_pagePrompts;
    ScreenPrompts *m_prompts = nullptr;
    qint64 m_chatId = 0;
    QString m_title;
    QString m_lastMessageText;
    qint64 m_initialTopicId = 0;
    bool m_started = false;
    bool m_loading = true;
    std::optional<qint64> m_selectedTopicId;
    QList<ForumTopic> m_topics;
    QHash<qint64, QList<ChatMessagePtr>> m_postsByTopic;
    QSet<qint64> m_loadingTopicIds;
    QHash<qint64, TopicSenderInfo> m_senders;
    TopicPostListModel *m_posts;
    QString m_composerText;
    QPointer<RichTextComposerModel> m_richComposer;
};
