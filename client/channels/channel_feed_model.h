#pragma once

#include "channel_feed_search_model.h"
#include "channel_post_composer_model.h"
#include "channel_post_detail_model.h"
#include "channel_post_list_model.h"
#include "chats/chat_list_view_model.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

// The channel feed: one timeline of the posts of the user's channels, newest first, albums
// as one entry. Each channel's history is paged 30 posts at a time and merged by message id;
// live updates of the feed's channels and their discussion chats refresh the newest pages
// 450 ms after the last of them; the first 60 entries are hydrated (authors, quotes, like
// names, discussion threads, first comments) 220 ms after the last page. Also the own banner,
// the non-muted filter, the channels the user may post in and the quick reply.
class ChannelFeedModel : public ChannelPostListModel {
    Q_OBJECT
    QML_ELEMENT
    // Pages or a refresh are under way.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The empty feed shows the spinner rather than its empty text.
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY loadingChanged)
    // Only channels that are not muted.
    Q_PROPERTY(bool nonMutedOnly READ nonMutedOnly NOTIFY nonMutedOnlyChanged)
    // The user's name ("Me" until known), photo and banner accents.
    Q_PROPERTY(QString myName READ myName NOTIFY meChanged)
    Q_PROPERTY(qint64 myPhotoId READ myPhotoId NOTIFY meChanged)
    // Some channel takes the user's posts: the banner offers the composer.
    Q_PROPERTY(bool canPost READ canPost NOTIFY postableChanged)
    // The quick reply bar shows; its hint names the answered channel.
    Q_PROPERTY(bool replying READ replying NOTIFY replyChanged)
    Q_PROPERTY(QString replyHint READ replyHint NOTIFY replyChanged)
    Q_PROPERTY(bool sendingReply READ sendingReply NOTIFY replyChanged)
    // Channels known before the feed's own chat list has them (a QList<ChatSummaryPtr>, as
    // the Moments hub hands them): they come first and load at once.
    Q_PROPERTY(
        QVariant initialChannels READ initialChannelsValue WRITE setInitialChannels NOTIFY initialChannelsChanged)
public:
    static constexpr std::chrono::milliseconds kLiveRefreshDelay{450};
    static constexpr std::chrono::milliseconds kHydrationDelay{220};
    static constexpr int kPageSize = 30;
    static constexpr int kHydratedEntries = 60;
    static constexpr int kLikeNameLimit = 4;
    static constexpr int kInlineCommentFetch = 5;
    static constexpr int kInlineCommentLimit = 4;
    // Extent after the viewport below which older pages load.
    static constexpr double kLoadOlderExtent = 600;

    explicit ChannelFeedModel(QObject *parent = nullptr);
    explicit ChannelFeedModel(TdClient *client, QObject *parent = nullptr);
    ~ChannelFeedModel() override;

    bool loading() const { return m_loading; }
    bool showsSpinner() const { return m_loading || !m_inFlight.isEmpty(); }
    bool nonMutedOnly() const { return m_nonMutedOnly; }
    QString myName() const;
    qint64 myPhotoId() const { return m_myPhoto ? m_myPhoto->id : 0; }
    bool canPost() const { return !m_postable.isEmpty(); }
    bool replying() const { return m_replyTarget != nullptr; }
    QString replyHint() const;
    bool sendingReply() const { return m_sendingReply; }
    QVariant initialChannelsValue() const { return QVariant::fromValue(m_initialChannels); }
    void setInitialChannels(const QVariant &channels);
    void setInitialChannels(const QList<ChatSummaryPtr> &channels);
    // The time limit of each request (tests shorten it).
    void setRequestLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    // Starts listening and loading; stop() ends it. Without start nothing is asked.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void toggleNonMutedOnly();
    // The list's extent after its viewport, as it scrolls.
    Q_INVOKABLE void scrolled(double extentAfter);
    Q_INVOKABLE void loadOlder();
    // Where the list scrolls once a row's reply pill was tapped: the row's lower edge (in the
    // window) ends 6 points under the top of the reply bar, which sits 92 points above the
    // window's bottom; a row already below that line does not move. Clamped to the range.
    Q_INVOKABLE static double replyScrollTarget(double offset, double rowBottom, double windowHeight, double minOffset,
                                                double maxOffset);
    // The banner's fill, from the user's accent colour, for a dark or light theme.
    Q_INVOKABLE QColor bannerColor(bool dark) const;
    static QColor bannerColorFor(qint64 profileAccent, qint64 accent, bool dark);

    // Actions on a row.
    Q_INVOKABLE void like(int row);
    Q_INVOKABLE void beginReply(int row);
    Q_INVOKABLE void closeReply();
    Q_INVOKABLE void sendQuickReply(const QString &text);
    // The detail page, search page and composer of the feed, owned by the caller (QML).
    Q_INVOKABLE ChannelPostDetailModel *detailFor(int row);
    Q_INVOKABLE ChannelFeedSearchModel *makeSearch();
    Q_INVOKABLE ChannelPostComposerModel *makeComposer();
    // The composer closed having posted: those channels load again from their newest page.
    Q_INVOKABLE void refreshAfterPost();

    // The channels of the feed, in the chat list's order (main list, then archive).
    QList<ChatSummaryPtr> channels() const;
    QList<ChatSummaryPtr> postableChannels() const { return m_postable; }
    // Channels whose history gave nothing: older pages skip them.
    bool isExhausted(qint64 chatId) const { return m_exhausted.contains(chatId); }
    // The chat-list model the channels come from.
    ChatListViewModel *chatList() const { return m_chatList; }
    // Rebuilds the shown rows at once instead of at the next coalesced publish.
    void flush();

signals:
    void loadingChanged();
    void nonMutedOnlyChanged();
    void meChanged();
    void postableChanged();
    void replyChanged();
    void initialChannelsChanged();
    // The quick reply went out: the field is cleared.
    void replySent();

private:
    struct PageRequest {
        quint64 generation = 0;
    };
    void reset();
    void onChatList();
    void onUpdate(const QJsonObject &update);
    void invalidateInteractions(const QJsonObject &update, std::optional<qint64> chatId);
    void removeDeleted(qint64 chatId, const QJsonObject &update);
    void dropChannelsOutsideSet();
    void scheduleRebuild();
    void rebuild();
    void setLoading(bool on);
    QSet<qint64> feedChatIds() const;
    ChannelAccount account() const { return m_account; }

    QCoro::Task<bool> isJoined(ChatSummaryPtr chat);
    QCoro::Task<> loadChannelPosts(bool older);
    QCoro::Task<> loadPage(ChatSummaryPtr chat, qint64 from, quint64 generation);
    void appendPosts(qint64 chatId, const QList<ChannelPostPtr> &incoming);
    QCoro::Task<> liveRefreshAfterDelay(quint64 ticket);
    QCoro::Task<> refreshNow();
    QCoro::Task<> loadMe();
    QCoro::Task<> reply(ChannelPostPtr post, QString text);

    // Hydration (channel_feed_hydration.cpp).
    void scheduleHydration();
    QCoro::Task<> hydrateAfterDelay(quint64 ticket);
    void hydrate(const QList<ChannelPostPtr> &posts);
    QCoro::Task<> resolveAuthor(ChannelPostPtr post);
    QCoro::Task<> resolveReplyQuote(ChannelPostPtr post, QString key);
    QCoro::Task<> loadLikeNames(ChannelPostPtr post, QString key);
    QCoro::Task<> resolveThread(ChannelPostPtr post, QString key);
    QCoro::Task<> loadInlineComments(ChannelPostPtr post, QString key);
    QCoro::Task<std::optional<ChannelPostThreadTarget>> threadOf(ChannelPostPtr post);
    QCoro::Task<> loadPostableChannels();
    QCoro::Task<bool> canPostTo(ChatSummaryPtr chat, qint64 userId);
    void touched(const ChannelPostPtr &post);

    QPointer<ChatListViewModel> m_chatList;
    QList<ChatSummaryPtr> m_initialChannels;
    ChannelAccount m_account;
    std::chrono::milliseconds m_limit{15000};
    bool m_started = false;
    int m_updatesId = -1;
    // Bumped by the filter, an account switch and stop: older answers are dropped.
    quint64 m_generation = 0;
    QHash<qint64, QList<ChannelPostPtr>> m_postsByChannel;
    QHash<qint64, qint64> m_oldestByChannel;
    // Channels whose page is being asked, with the generation it was asked in.
    QHash<qint64, quint64> m_inFlight;
    QSet<qint64> m_exhausted;
    QHash<qint64, bool> m_joined;
    QHash<qint64, ChatSummaryPtr> m_knownChannels;
    bool m_nonMutedOnly = false;
    bool m_loading = false;
    bool m_refreshing = false;
    quint64 m_liveTicket = 0;
    quint64 m_hydrationTicket = 0;
    QTimer m_rebuildTimer;
    // The timeline as last built, and whether the pages changed since.
    QList<ChannelPostPtr> m_timeline;
    bool m_timelineDirty = true;
    // Hydration's requests in flight, by post key.
    QSet<QString> m_likeNamesLoading;
    QSet<QString> m_commentsLoading;
    QSet<QString> m_threadsLoading;
    QSet<QString> m_quotesLoading;
    // The user.
    std::optional<qint64> m_myUserId;
    QString m_myName;
    std::optional<TdFileRef> m_myPhoto;
    qint64 m_myAccent = -1;
    qint64 m_myProfileAccent = -1;
    // The channels the user may post in.
    QList<ChatSummaryPtr> m_postable;
    QString m_postableKey;
    bool m_loadingPostable = false;
    bool m_postableAgain = false;
    std::optional<qint64> m_selectedPostChannel;
    // The quick reply.
    ChannelPostPtr m_replyTarget;
    bool m_sendingReply = false;
};
