/*
 * Builds one newest-first feed out of recent posts from the topics of many forum chats. Starting
 * shows the account's cached posts, then follows a chat list model; each change it reports starts
 * a load for the forums not yet loaded or loading. A load is a coroutine that checks membership,
 * asks for the topics, takes their histories one after another, stores the posts by chat, saves
 * the cache and rebuilds the rows. Coroutines that touch members after a wait first check that the
 * object still lives and that their generation is current. Stopping and switching the filter raise
 * the generation, so older loads drop their results.
 */
#include "topic_channels_view_model.h"

#include "chats/chat_list_view_model.h"
#include "chats/detached_task.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "forum_topics.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "platform/preferences.h"
#include "settings/topic_group_display_mode.h"
#include "tdlib/chat_membership.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"
#include "topic_post_rules.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <algorithm>

// The forum component's one category.
Q_DECLARE_LOGGING_CATEGORY(lcForum)

namespace {

using namespace Qt::StringLiterals;

// A value that is no object, or that the parser throws on, becomes nullptr, so one bad message
// drops out without failing the whole chat's load.
ChatMessagePtr parsedMessage(const QJsonValue &v)
{
    if (!v.isObject())
        return nullptr;
    try {
        return TDParse::message(v.toObject());
    } catch (const std::exception &) {
        return nullptr;
    }
}

// The first id found wins: "forum_topic_id" in either object comes before "message_thread_id" in
// either. With message_thread_id 7 in info and forum_topic_id 9 in topic the result is 9. The last
// message's id stands in when neither object has one.
std::optional<qint64> topicIdOf(const QJsonObject &info, const QJsonObject &topic, const ChatMessagePtr &last)
{
    for (const std::optional<qint64> &v :
         {TdJson::integer(info, "forum_topic_id"_L1), TdJson::integer(topic, "forum_topic_id"_L1),
          TdJson::integer(info, "message_thread_id"_L1), TdJson::integer(topic, "message_thread_id"_L1)}) {
        if (v)
            return v;
    }
    if (last)
        return last->id;
    return std::nullopt;
}

// Zero and negative counts give an empty label, 12 gives "12".
QString countLabel(qint64 n) { return n > 0 ? QString::number(n) : QString(); }

} // namespace

// Ties each role to its QML name and to the getter that reads it from a row. The list is static,
// so it is built on the first call and shared by all instances; a new role needs an entry here as
// well as in the enum.
const QList<TopicFeedListModel::Field> &TopicFeedListModel::fields() const
{
    using R = TopicFeedRow;
    static const QList<Field> list{
        {KeyRole, "postKey", [](const R &r) { return QVariant(r.key); }},
        {ChatIdRole, "chatId", [](const R &r) { return QVariant(r.chatId); }},
        {ThreadIdRole, "threadId", [](const R &r) { return QVariant(r.threadId); }},
        {MessageIdRole, "messageId", [](const R &r) { return QVariant(r.messageId); }},
        {ChatTitleRole, "chatTitle", [](const R &r) { return QVariant(r.chatTitle); }},
        {TopicNameRole, "topicName", [](const R &r) { return QVariant(r.topicName); }},
        {ChatPhotoFileIdRole, "chatPhotoFileId", [](const R &r) { return QVariant(r.chatPhotoFileId); }},
        {TextRole, "text", [](const R &r) { return QVariant(r.text); }},
        {HasImageRole, "hasImage", [](const R &r) { return QVariant(r.hasImage); }},
        {ImageFileIdRole, "imageFileId", [](const R &r) { return QVariant(r.imageFileId); }},
        {ImageThumbnailIdRole, "imageThumbnailId", [](const R &r) { return QVariant(r.imageThumbnailId); }},
        {ImageMiniThumbRole, "imageMiniThumb", [](const R &r) { return QVariant(r.imageMiniThumb); }},
        {ImageRatioRole, "imageRatio", [](const R &r) { return QVariant(r.imageRatio); }},
        {HasDocumentRole, "hasDocument", [](const R &r) { return QVariant(r.hasDocument); }},
        {FileNameRole, "fileName", [](const R &r) { return QVariant(r.fileName); }},
        {ButtonTextsRole, "buttonTexts", [](const R &r) { return QVariant(r.buttonTexts); }},
        {HasContentRole, "hasContent", [](const R &r) { return QVariant(r.hasContent); }},
        {DateLabelRole, "dateLabel", [](const R &r) { return QVariant(r.dateLabel); }},
        {ReactionLabelRole, "reactionLabel", [](const R &r) { return QVariant(r.reactionLabel); }},
        {CommentLabelRole, "commentLabel", [](const R &r) { return QVariant(r.commentLabel); }},
    };
    return list;
}

// With both left null, client() looks the client up through ClientContext and start() takes the
// shared preferences.
TopicChannelsViewModel::TopicChannelsViewModel(QObject *parent) : TopicChannelsViewModel(nullptr, nullptr, parent) {}

TopicChannelsViewModel::TopicChannelsViewModel(TdClient *client, std::shared_ptr<Preferences> store, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_store(std::move(store)),
      m_rows(new TopicFeedListModel(this))
{}

// stop() raises the generation and cuts the connections; loads still waiting find their QPointer
// null and end.
TopicChannelsViewModel::~TopicChannelsViewModel() { stop(); }

TdClient *TopicChannelsViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

// Without a client it returns before m_started is set, so a later call can still start it.
void TopicChannelsViewModel::start()
{
    TdClient *c = client();
    if (m_started || !c)
        return;
    m_started = true;
    if (!m_store)
        m_store = Preferences::shared();
    // The slot and the store must be set before the cache is read, since both pick the value that
    // loadCachedPosts() reads.
    m_slot = c->activeSlot();
    loadCachedPosts();
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Channel, m_store);
    // Another account: its own cache and its own forums.
    connect(c, &TdClient::activeSlotChanged, this, &TopicChannelsViewModel::restart, Qt::UniqueConnection);
    m_model = new ChatListViewModel(c, this);
    // The list may report many changes. loadTopics() skips chats that are loaded or loading, so a
    // repeated signal does not query them again.
    connect(m_model, &ChatListViewModel::changed, this, [this] {
        rebuild();
        loadTopics();
    });
    m_model->onAppear();
}

void TopicChannelsViewModel::stop()
{
    if (!m_started)
        return;
    m_started = false;
    // Loads still waiting carry the old number and will drop what they get.
    ++m_generation;
    if (m_model) {
        // Disconnected before dispose(), so nothing the model emits from then on calls back into
        // this object. Deletion is left to the event loop.
        disconnect(m_model, nullptr, this, nullptr);
        m_model->dispose();
        m_model->deleteLater();
        m_model = nullptr;
    }
    if (TdClient *c = client())
        disconnect(c, &TdClient::activeSlotChanged, this, nullptr);
}

// All state bound to the account is cleared after stop() and before start(), which reads the new
// active slot. The unmuted filter is kept. m_loading is set directly, so stateChanged is emitted
// by hand here.
void TopicChannelsViewModel::restart()
{
    stop();
    m_postsByChat.clear();
    m_loadingChats.clear();
    m_loadedChats.clear();
    m_joinedByChat.clear();
    m_loading = true;
    rebuild();
    emit stateChanged();
    start();
}

// --- Cache ---

void TopicChannelsViewModel::loadCachedPosts()
{
    const QString key = TopicFeedCache::key(m_slot);
    const std::optional<QString> text = m_store->getString(key);
    if (!text || text->isEmpty())
        return;
    const std::optional<QList<TopicFeedPost>> posts = TopicFeedCache::decode(*text);
    if (!posts) {
        // Another version's or a broken value: gone, and written again by the next load.
        qCInfo(lcForum) << "dropping an unreadable feed cache";
        m_store->remove(key);
        return;
    }
    // The cache fills an empty feed only; posts already held are not replaced by cached ones.
    if (posts->isEmpty() || !m_postsByChat.empty())
        return;
    // The cache is one flat list, regrouped here by chat in order of first appearance: posts of
    // chats A, B, A become A with two posts and B with one.
    for (const TopicFeedPost &p : *posts) {
        auto it = std::find_if(m_postsByChat.begin(), m_postsByChat.end(),
                               [&](const auto &entry) { return entry.first == p.chat->id; });
        if (it == m_postsByChat.end())
            m_postsByChat.emplace_back(p.chat->id, QList<TopicFeedPost>{p});
        else
            it->second << p;
    }
    rebuild();
}

void TopicChannelsViewModel::saveCachedPosts(int slot)
{
    // The whole feed is written, not just the chat that finished, so chats still loading keep
    // their cached posts in the stored value. An empty encoding leaves the stored value as it was.
    const QString text = TopicFeedCache::encode(feed());
    if (text.isEmpty())
        return;
    m_store->setString(TopicFeedCache::key(slot), text);
}

// --- Loading ---

QList<ChatSummaryPtr> TopicChannelsViewModel::topicChats() const
{
    QList<ChatSummaryPtr> out;
    if (!m_model)
        return out;
    // Maps a chat id to its index in the result. A chat found in both lists keeps its first place
    // but takes the later record: chats 5 and 8 followed by an archived 5 give the archived record
    // of 5, then 8.
    QHash<qint64, qsizetype> at;
    for (const QList<ChatSummaryPtr> &list : {m_model->chats(), m_model->archivedChatList()}) {
        for (const ChatSummaryPtr &chat : list) {
            // A chat whose membership is not known yet counts as joined, so that it reaches
            // loadChat(), which finds out.
            if (!chat || !chat->viewAsTopics || !m_joinedByChat.value(chat->id, true))
                continue;
            if (m_nonMutedOnly && chat->isMuted)
                continue;
            const auto known = at.constFind(chat->id);
            if (known != at.cend()) {
                out[*known] = chat;
                continue;
            }
            at.insert(chat->id, out.size());
            out << chat;
        }
    }
    return out;
}

void TopicChannelsViewModel::loadTopics()
{
    TdClient *c = client();
    if (!m_started || !c)
        return;
    const QList<ChatSummaryPtr> chats = topicChats();
    if (chats.isEmpty()) {
        // Until the list has its first chats, none is known to be a forum yet.
        setLoading(!m_loadingChats.isEmpty() || (m_model && m_model->isInitialLoading()));
        return;
    }
    // The id goes into m_loadingChats before the coroutine is called, because a QCoro task runs at
    // once up to its first wait. Were it inserted afterwards, a load that ended at once would
    // leave its chat marked as loading.
    for (const ChatSummaryPtr &chat : chats) {
        if (m_loadedChats.contains(chat->id) || m_loadingChats.contains(chat->id))
            continue;
        m_loadingChats.insert(chat->id);
        detach(loadChat(chat, m_generation, m_slot));
    }
    setLoading(!m_loadingChats.isEmpty());
}

// Answers from m_joinedByChat when it can. A failed check throws to loadChat() and stores nothing,
// so the next load asks again.
QCoro::Task<bool> TopicChannelsViewModel::isJoined(ChatSummaryPtr chat)
{
    const auto known = m_joinedByChat.constFind(chat->id);
    if (known != m_joinedByChat.cend())
        co_return *known;
    QPointer<TopicChannelsViewModel> self(this);
    QPointer<TdClient> c(client());
    const quint64 generation = m_generation;
    auto check = isJoinedGroupOrChannelChat(chat->id, std::nullopt, [c](QJsonObject r) -> QCoro::Task<QJsonObject> {
        if (!c)
            throw std::runtime_error("No TDLib client");
        return c->query(std::move(r));
    });
    const bool joined = co_await std::move(check);
    // An answer from an older generation is returned but not remembered, as it may belong to
    // another account.
    if (!self || generation != m_generation)
        co_return joined;
    m_joinedByChat.insert(chat->id, joined);
    // Cached posts of a chat the user is not in leave the feed, and topicChats() passes over the
    // chat from now on.
    if (!joined) {
        removePostsOf(chat->id);
        rebuild();
    }
    co_return joined;
}

// Tries the topic history, then the thread history, then the topic's last message alone. The last
// message is used even if it is a reply, but not if it is a service message.
QCoro::Task<QList<ChatMessagePtr>> TopicChannelsViewModel::recentRoots(qint64 chatId, std::optional<qint64> threadId,
                                                                       ChatMessagePtr last)
{
    const auto lastAlone
        = [&] { return last && !last->isService ? QList<ChatMessagePtr>{last} : QList<ChatMessagePtr>{}; };
    if (!threadId)
        co_return lastAlone();
    // Taken before the first wait. After it the coroutine uses its own parameters and locals and
    // no members, so it needs no check that the view model still exists.
    QPointer<TdClient> c(client());
    std::optional<QJsonObject> answer;
    try {
        if (!c)
            throw std::runtime_error("No TDLib client");
        answer = co_await c->query(ForumTopics::historyRequest(chatId, *threadId, kHistoryLimit));
    } catch (const std::exception &) {}
    // The second request is sent only if the first one threw; an answer with no messages counts as
    // an answer.
    if (!answer) {
        try {
            if (c)
                answer = co_await c->query(ForumTopics::threadHistoryRequest(chatId, *threadId, kHistoryLimit));
        } catch (const std::exception &) {}
    }
    if (!answer)
        co_return lastAlone();
    QList<ChatMessagePtr> roots;
    for (const QJsonValue &v : answer->value("messages"_L1).toArray()) {
        ChatMessagePtr m = parsedMessage(v);
        if (m && !m->replyToMessageId)
            roots << std::move(m);
    }
    ForumTopics::sortNewestFirst(roots);
    QList<ChatMessagePtr> plain;
    for (const ChatMessagePtr &m : roots) {
        if (!m->isService)
            plain << m;
    }
    if (!plain.isEmpty())
        co_return plain;
    // Only service messages are left here. loadChat() skips them, so such a topic adds no post and
    // does not fall back to its last message.
    if (!roots.isEmpty())
        co_return roots;
    co_return lastAlone();
}

// The generation and slot are those of the moment the load began. The slot makes sure the posts
// are saved under the account they came from.
QCoro::Task<> TopicChannelsViewModel::loadChat(ChatSummaryPtr chat, quint64 generation, int slot)
{
    QPointer<TopicChannelsViewModel> self(this);
    const qint64 chatId = chat->id;
    // Tells the handler below whether the live posts were already in place when something threw,
    // as saving the cache comes after storing them.
    bool stored = false;
    try {
        auto membership = isJoined(chat);
        const bool joined = co_await std::move(membership);
        if (!self)
            co_return;
        // A chat the user is not in skips to the end: it leaves the loading set without being
        // marked as loaded.
        if (joined && generation == m_generation) {
            QPointer<TdClient> c(client());
            if (!c)
                throw std::runtime_error("No TDLib client");
            const QJsonObject answer = co_await c->query(ForumTopics::topicsRequest(chatId, kTopicLimit));
            if (!self)
                co_return;
            QList<TopicFeedPost> posts;
            QSet<qint64> seen;
            for (const QJsonValue &v : answer.value("topics"_L1).toArray()) {
                const QJsonObject topic = v.toObject();
                // The topic's details may be nested under "info" or sit in the topic itself; in
                // the second case both names refer to the same fields.
                const QJsonObject info = topic.value("info"_L1).isObject() ? topic.value("info"_L1).toObject() : topic;
                const ChatMessagePtr last = parsedMessage(topic.value("last_message"_L1));
                const std::optional<qint64> threadId = topicIdOf(info, topic, last);
                auto fetching = recentRoots(chatId, threadId, last);
                const QList<ChatMessagePtr> roots = co_await std::move(fetching);
                if (!self)
                    co_return;
                if (generation != m_generation)
                    break;
                QString name = chat->title;
                // Info is asked before topic, and a missing or null name in both leaves the chat's
                // title. A name of another type fails the load of the whole chat.
                for (const QJsonObject *o : {&info, &topic}) {
                    const QJsonValue n = o->value("name"_L1);
                    if (n.isUndefined() || n.isNull())
                        continue;
                    if (!n.isString())
                        throw std::runtime_error("topic name is not a text");
                    name = n.toString();
                    break;
                }
                for (const ChatMessagePtr &m : roots) {
                    // seen spans all topics of the chat, so a message returned for two topics is
                    // shown once, under the first.
                    if (m->isService || seen.contains(m->id))
                        continue;
                    seen.insert(m->id);
                    posts << TopicFeedPost{chat, name, threadId.value_or(m->id), m};
                }
            }
            if (generation != m_generation)
                co_return;
            // Replaces the cached posts, even when the live list is empty.
            setPostsOf(chatId, std::move(posts));
            m_loadedChats.insert(chatId);
            stored = true;
            saveCachedPosts(slot);
        }
    } catch (const std::exception &e) {
        qCWarning(lcForum) << "forum load failed:" << e.what();
        if (!self)
            co_return;
        // The chat counts as loaded; posts it showed from the cache stay.
        if (generation == m_generation && !stored) {
            if (!hasPostsOf(chatId))
                setPostsOf(chatId, {});
            m_loadedChats.insert(chatId);
        }
    }
    // After a change of generation the loading set belongs to newer loads, so a stale one must not
    // take its chat out of it.
    if (!self || generation != m_generation)
        co_return;
    m_loadingChats.remove(chatId);
    rebuild();
    setLoading(!m_loadingChats.isEmpty());
}

// Raises the generation before clearing, so running loads cannot put posts back under the new
// filter. Known memberships stay, because they do not depend on it.
void TopicChannelsViewModel::toggleNonMutedOnly()
{
    m_nonMutedOnly = !m_nonMutedOnly;
    ++m_generation;
    m_postsByChat.clear();
    m_loadingChats.clear();
    m_loadedChats.clear();
    m_loading = true;
    rebuild();
    emit stateChanged();
    loadTopics();
}

void TopicChannelsViewModel::openPost(int row)
{
    if (row < 0 || row >= m_rows->count())
        return;
    const TopicFeedRow &r = m_rows->at(row);
    // Stored before the signal, so whoever handles it already finds the Channel mode.
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Channel, m_store);
    emit openTopicRequested(r.chatId, r.chatTitle, r.threadId,
                            u"channel-%1-%2-%3"_s.arg(r.chatId).arg(r.threadId).arg(r.messageId));
}

// --- State ---

void TopicChannelsViewModel::setPostsOf(qint64 chatId, QList<TopicFeedPost> posts)
{
    // Replacing in place keeps the chat's position, which decides the order of posts with equal
    // dates.
    for (auto &entry : m_postsByChat) {
        if (entry.first == chatId) {
            entry.second = std::move(posts);
            return;
        }
    }
    m_postsByChat.emplace_back(chatId, std::move(posts));
}

void TopicChannelsViewModel::removePostsOf(qint64 chatId)
{
    std::erase_if(m_postsByChat, [&](const auto &entry) { return entry.first == chatId; });
}

bool TopicChannelsViewModel::hasPostsOf(qint64 chatId) const
{
    // True for a chat with an entry even if its list is empty.
    return std::any_of(m_postsByChat.begin(), m_postsByChat.end(),
                       [&](const auto &entry) { return entry.first == chatId; });
}

void TopicChannelsViewModel::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit stateChanged();
}

QList<TopicFeedPost> TopicChannelsViewModel::feed() const
{
    // The sort is stable, so equal dates keep the order of the chats. Chat A with dates 50 and 30
    // and chat B with 50 and 40 give A50, B50, B40, A30. Each post must have a message.
    QList<TopicFeedPost> all;
    for (const auto &entry : m_postsByChat)
        all << entry.second;
    std::stable_sort(all.begin(), all.end(),
                     [](const TopicFeedPost &a, const TopicFeedPost &b) { return a.message->date > b.message->date; });
    return all;
}

TopicFeedRow TopicChannelsViewModel::rowOf(const TopicFeedPost &post, const QStringList &fileLabels) const
{
    const ChatMessage &m = *post.message;
    TopicFeedRow r;
    // Message ids are unique only within a chat, so the key needs both ids.
    r.key = u"%1:%2"_s.arg(post.chat->id).arg(m.id);
    r.chatId = post.chat->id;
    r.threadId = post.threadId;
    r.messageId = m.id;
    r.chatTitle = post.chat->title;
    r.topicName = post.topicName;
    // File ids are 0 where there is no file.
    r.chatPhotoFileId = post.chat->photo ? post.chat->photo->id : 0;
    const QString display = TopicPostRules::displayText(m, fileLabels);
    r.text = display;
    if (m.image) {
        r.hasImage = true;
        r.imageFileId = m.image->id;
        r.imageThumbnailId = m.image->thumbnail ? m.image->thumbnail->id : 0;
        r.imageMiniThumb = m.image->miniThumb.value_or(QByteArray());
        r.imageRatio = TopicPostRules::imageRatio(m);
    }
    if (m.document) {
        r.hasDocument = true;
        r.fileName = m.document->fileName;
    }
    for (const auto &buttonRow : m.buttonRows) {
        for (const MessageButton &b : buttonRow)
            r.buttonTexts << b.text;
    }
    r.hasContent = TopicPostRules::hasRenderableContent(m, display);
    // Worked out against the present time, so the label stays as it is until the next rebuild.
    r.dateLabel = DateText::listLabelAt(m.date, QDateTime::currentDateTime());
    // Sums over all kinds of reaction: 3 of one and 2 of another show "5".
    qint64 reactions = 0;
    for (const MessageReaction &reaction : m.reactions)
        reactions += reaction.totalCount;
    r.reactionLabel = countLabel(reactions);
    r.commentLabel = countLabel(m.commentCount);
    return r;
}

// Makes all rows anew from the stored posts. showsSpinner and showsEmpty depend on the model being
// empty, so stateChanged is emitted when that flips.
void TopicChannelsViewModel::rebuild()
{
    const bool wasEmpty = m_rows->isEmpty();
    const QStringList fileLabels{AppStrings::t(u"channelsFileAttachment"_s), telegramText(u"channelsFileAttachment"_s)};
    QList<TopicFeedRow> rows;
    for (const TopicFeedPost &p : feed())
        rows << rowOf(p, fileLabels);
    m_rows->setRows(std::move(rows));
    if (wasEmpty != m_rows->isEmpty())
        emit stateChanged();
}
