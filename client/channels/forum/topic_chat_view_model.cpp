/*
 * Shows one forum chat as a feed of its topics' posts, and sends posts, replies, reactions and
 * button presses to it. Loading fetches the topics, then the histories of those in view, and keeps
 * the posts by topic; rows are merged from these two stores and rebuilt after changes. Sender
 * names arrive later through lookups of their own. After a successful post or reaction the stored
 * posts are cleared and loading runs again. Public calls start detached coroutines, which hold a
 * guarded pointer to the object and check it after a wait before they use members.
 */
#include "topic_chat_view_model.h"

#include "chat/composer/rich_text_composer_model.h"
#include "chats/detached_task.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "settings/topic_group_display_mode.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"
#include "topic_comments_model.h"
#include "topic_post_rules.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <vector>

// Defines the category that the feed's source file only declares. The program may hold just one
// such definition.
Q_LOGGING_CATEGORY(lcForum, "vesk.channels.forum")

namespace {

using namespace Qt::StringLiterals;
namespace Rules = TopicPostRules;

} // namespace

TopicChatViewModel::TopicChatViewModel(QObject *parent) : TopicChatViewModel(nullptr, parent) {}

TopicChatViewModel::TopicChatViewModel(TdClient *client, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_posts(new TopicPostListModel(this))
{}

TopicChatViewModel::~TopicChatViewModel() = default;

// A client given to the constructor wins; otherwise the one of the surrounding context is used,
// which may be null.
TdClient *TopicChatViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

// A plain function, not a coroutine: without a client it throws at the call itself, so the call
// must stand inside the caller's try block.
QCoro::Task<QJsonObject> TopicChatViewModel::ask(QJsonObject request)
{
    TdClient *c = client();
    if (!c)
        throw std::runtime_error("No TDLib client");
    return c->query(std::move(request));
}

// Fixed once started, because the topics and posts held belong to this chat.
void TopicChatViewModel::setChatId(qint64 chatId)
{
    if (m_chatId == chatId || m_started)
        return;
    m_chatId = chatId;
    emit chatChanged();
}

void TopicChatViewModel::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit chatChanged();
}

void TopicChatViewModel::setLastMessageText(const QString &text)
{
    if (m_lastMessageText == text)
        return;
    m_lastMessageText = text;
    emit chatChanged();
    emit selectionChanged();
}

// Ignored after start(), which reads it once.
void TopicChatViewModel::setInitialTopicId(qint64 topicId)
{
    if (m_initialTopicId == topicId || m_started)
        return;
    m_initialTopicId = topicId;
    emit chatChanged();
}

void TopicChatViewModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

// Counts all loaded topics, not just those that get a tab. Until topics are loaded it shows a
// general title.
QString TopicChatViewModel::subtitle() const
{
    if (m_topics.isEmpty())
        return AppStrings::t(u"topicChatGroupChatTitle"_s);
    return AppStrings::t(u"topicChatTopicCount"_s, {{u"value1"_s, QString::number(m_topics.size())}});
}

QVariantList TopicChatViewModel::tabs() const
{
    QVariantList out;
    // The emoji id is passed as text because a JavaScript number cannot hold every 64-bit integer
    // exactly. The colour is padded to six hex digits: 255 becomes "#0000ff". Each map carries its
    // own selected flag, so a change of selection must emit tabsChanged.
    for (qsizetype i = 0; i < m_topics.size() && i < kTabCount; ++i) {
        const ForumTopic &t = m_topics.at(i);
        out << QVariantMap{{u"topicId"_s, t.id},
                           {u"name"_s, t.name},
                           {u"emojiId"_s, t.iconCustomEmojiId ? QString::number(t.iconCustomEmojiId) : QString()},
                           {u"color"_s, t.iconColor ? u"#%1"_s.arg(*t.iconColor, 6, 16, QLatin1Char('0')) : QString()},
                           {u"selected"_s, m_selectedTopicId == t.id}};
    }
    return out;
}

QStringList TopicChatViewModel::reactionMenu() const { return Rules::reactionMenu(); }

void TopicChatViewModel::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
    emit postsStateChanged();
}

void TopicChatViewModel::setComposerText(const QString &text)
{
    if (m_composerText == text)
        return;
    m_composerText = text;
    emit composerTextChanged();
}

// The pointer leads into m_topics and dies when loadTopics() assigns a new list, so it must not be
// kept across a wait.
const ForumTopic *TopicChatViewModel::topicOf(qint64 topicId) const
{
    for (const ForumTopic &t : m_topics) {
        if (t.id == topicId)
            return &t;
    }
    return nullptr;
}

// --- Loading ---

void TopicChatViewModel::start()
{
    // Runs once, and only after a chat id is set; a call with id 0 leaves it free to start later.
    if (m_started || m_chatId == 0)
        return;
    m_started = true;
    // An initial id of 0 means no topic is selected, which shows all of them.
    if (m_initialTopicId != 0)
        m_selectedTopicId = m_initialTopicId;
    emit selectionChanged();
    detach(loadTopics());
}

void TopicChatViewModel::refresh()
{
    // loadThreadMessages() passes over topics that have an entry, so without this clearing the
    // histories would not be asked for again.
    m_postsByTopic.clear();
    detach(loadTopics());
}

// The same as refresh(), but the caller can wait for the end. A failed load ends normally too,
// since loadTopics() catches the error.
QCoro::Task<> TopicChatViewModel::reloadAll()
{
    m_postsByTopic.clear();
    auto loading = loadTopics();
    co_await std::move(loading);
}

// Rebuilds twice: first with what the topics alone offer, then with their histories. On a failed
// request the topics held before stay.
QCoro::Task<> TopicChatViewModel::loadTopics()
{
    QPointer<TopicChatViewModel> self(this);
    setLoading(true);
    try {
        const QJsonObject request{{u"@type"_s, u"getForumTopics"_s}, {u"chat_id"_s, m_chatId},
                                  {u"query"_s, QString()},           {u"offset_date"_s, 0},
                                  {u"offset_message_id"_s, 0},       {u"offset_forum_topic_id"_s, 0},
                                  {u"limit"_s, kTopicLimit}};
        const QJsonObject answer = co_await ask(request);
        if (!self)
            co_return;
        m_topics = ForumTopics::parseList(answer, m_chatId, AppStrings::t(u"topicChatTopicTitle"_s));
        // A selected topic that the answer does not contain gives way to all topics; otherwise
        // mergedPosts() would filter out every post.
        if (m_selectedTopicId && !topicOf(*m_selectedTopicId)) {
            m_selectedTopicId.reset();
            emit selectionChanged();
        }
        emit topicsChanged();
        emit tabsChanged();
        // Topics without stored posts show their last message here, so the feed is filled before
        // the histories arrive.
        rebuild();
        co_await loadVisibleThreads();
        if (!self)
            co_return;
        setLoading(false);
        rebuild();
    } catch (const std::exception &e) {
        qCWarning(lcForum) << "forum topics failed:" << e.what();
        if (self) {
            setLoading(false);
            rebuild();
        }
    }
}

// With a topic selected only that one is loaded, otherwise the first kVisibleTopics in list order.
// QCoro tasks start when they are created, so filling the vector sends the requests and the second
// loop merely waits for them.
QCoro::Task<> TopicChatViewModel::loadVisibleThreads()
{
    QList<qint64> ids;
    for (const ForumTopic &t : m_topics) {
        if (m_selectedTopicId ? t.id == *m_selectedTopicId : ids.size() < kVisibleTopics)
            ids << t.id;
    }
    // All at once; then each awaited to its end.
    std::vector<QCoro::Task<>> loads;
    for (qint64 id : ids)
        loads.push_back(loadThreadMessages(id));
    for (QCoro::Task<> &load : loads)
        co_await load;
}

// A failed topic request is followed by the thread request. If that fails too, its error goes to
// the caller.
QCoro::Task<QJsonObject> TopicChatViewModel::queryTopicHistory(qint64 topicId, int limit)
{
    try {
        co_return co_await ask(ForumTopics::historyRequest(m_chatId, topicId, limit));
    } catch (const std::exception &) {}
    co_return co_await ask(ForumTopics::threadHistoryRequest(m_chatId, topicId, limit));
}

QCoro::Task<> TopicChatViewModel::loadThreadMessages(qint64 topicId)
{
    // Skips a topic whose posts are held or on their way, so calls that overlap do not ask twice.
    if (m_postsByTopic.contains(topicId) || m_loadingTopicIds.contains(topicId))
        co_return;
    QPointer<TopicChatViewModel> self(this);
    m_loadingTopicIds.insert(topicId);
    // Read before the wait, so the limit fits the selection at the time of the call.
    const int limit = m_selectedTopicId ? kTopicPostLimit : kAllTopicsPostLimit;
    QList<ChatMessagePtr> posts;
    try {
        const QJsonObject answer = co_await queryTopicHistory(topicId, limit);
        if (!self)
            co_return;
        posts = ForumTopics::rootPosts(answer);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCInfo(lcForum) << "topic history failed:" << e.what();
    }
    // Reached with an empty history and also after a failure. The topic is looked up now, because
    // m_topics may have been replaced during the wait. The result is stored either way, so a
    // failed topic is not asked for again until the posts are cleared.
    if (posts.isEmpty()) {
        if (const ForumTopic *t = topicOf(topicId))
            posts << t->lastMessage;
    }
    // Stored before the senders are looked up: resolveSenders() rebuilds at once when it has
    // nothing to ask, and needs the posts in place. It is detached so that names do not hold up
    // the posts.
    m_postsByTopic.insert(topicId, posts);
    detach(resolveSenders(posts));
    m_loadingTopicIds.remove(topicId);
    rebuild();
}

// Each result points into m_topics, so it is good only until the topics are replaced.
QList<TopicChatViewModel::Post> TopicChatViewModel::mergedPosts() const
{
    QList<Post> out;
    for (const ForumTopic &t : m_topics) {
        if (m_selectedTopicId && t.id != *m_selectedTopicId)
            continue;
        const auto it = m_postsByTopic.constFind(t.id);
        // No entry means the history is not loaded yet, so the last message stands in. It must not
        // be null, as the sort below reads its date.
        if (it == m_postsByTopic.cend()) {
            out << Post{&t, t.lastMessage};
            continue;
        }
        for (const ChatMessagePtr &m : *it)
            out << Post{&t, m};
    }
    // Posts with the same date stay in topic order.
    std::stable_sort(out.begin(), out.end(),
                     [](const Post &a, const Post &b) { return a.message->date > b.message->date; });
    return out;
}

// Searches the posts of the current selection only, so a message of a topic that is filtered out
// is not found. The result carries a pointer into m_topics, which must not be used after a wait.
std::optional<TopicChatViewModel::Post> TopicChatViewModel::postOf(qint64 messageId) const
{
    for (const Post &p : mergedPosts()) {
        if (p.message->id == messageId)
            return p;
    }
    return std::nullopt;
}

// --- Senders ---

QCoro::Task<TopicSenderInfo> TopicChatViewModel::lookUpSender(qint64 senderId)
{
    TopicSenderInfo info;
    // Ids below 1 are asked for as chats, the rest as users: -1001 goes to getChat, 42 to getUser.
    // A chat without a title gets a general label.
    if (senderId < 1) {
        const QJsonObject request{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, senderId}};
        const QJsonObject chat = co_await ask(request);
        info.title = TdJson::str(chat, "title"_L1).value_or(QString());
        if (info.title.isEmpty())
            info.title = AppStrings::t(u"topicChatUsers"_s);
        info.photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
    } else {
        const QJsonObject request{{u"@type"_s, u"getUser"_s}, {u"user_id"_s, senderId}};
        const QJsonObject user = co_await ask(request);
        info.title = TDParse::userName(user);
        info.photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
    }
    co_return info;
}

// Looks up unknown senders one after another, so a sender of several posts is asked for once. A
// failed lookup is passed over and stores nothing, which leaves it open to a later call. The rows
// are rebuilt once, at the end.
QCoro::Task<> TopicChatViewModel::resolveSenders(QList<ChatMessagePtr> messages)
{
    QPointer<TopicChatViewModel> self(this);
    for (const ChatMessagePtr &m : messages) {
        if (!m->senderId || m_senders.contains(*m->senderId))
            continue;
        try {
            TopicSenderInfo info = co_await lookUpSender(*m->senderId);
            if (!self)
                co_return;
            m_senders.insert(*m->senderId, std::move(info));
        } catch (const std::exception &) {
            if (!self)
                co_return;
        }
    }
    rebuild();
}

// Gives nullopt for a missing id and for a failed lookup, so callers need not catch request
// errors. A found sender is stored for the rows as well.
QCoro::Task<std::optional<TopicSenderInfo>> TopicChatViewModel::loadSender(std::optional<qint64> senderId)
{
    if (!senderId)
        co_return std::nullopt;
    if (const auto it = m_senders.constFind(*senderId); it != m_senders.cend())
        co_return *it;
    QPointer<TopicChatViewModel> self(this);
    try {
        TopicSenderInfo info = co_await lookUpSender(*senderId);
        if (self)
            m_senders.insert(*senderId, info);
        co_return info;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// --- Tabs ---

void TopicChatViewModel::selectTopic(qint64 topicId)
{
    // An id of 0 stands for all topics.
    const std::optional<qint64> next = topicId ? std::optional<qint64>(topicId) : std::nullopt;
    if (next != m_selectedTopicId) {
        m_selectedTopicId = next;
        emit selectionChanged();
        emit tabsChanged();
        rebuild();
    }
    // Runs even if the same topic is chosen again: topics already held cost no request, and the
    // list still scrolls to the top.
    detach(loadVisibleThreads());
    emit scrollToTopRequested();
}

// --- Rows ---

TopicPostRow TopicChatViewModel::rowOf(const Post &post, const QStringList &fileLabels)
{
    const ChatMessage &m = *post.message;
    TopicPostRow r;
    r.messageId = m.id;
    r.topicId = post.topic->id;
    r.topicName = post.topic->name;
    // Points into m_senders, which does not change while the row is made. It stays null while the
    // sender is unknown, and authorName() then works without it.
    const TopicSenderInfo *sender = nullptr;
    if (m.senderId) {
        const auto it = m_senders.constFind(*m.senderId);
        if (it != m_senders.cend())
            sender = &*it;
    }
    r.author = Rules::authorName(sender, m, post.topic->name);
    r.avatarFileId = sender && sender->photo ? sender->photo->id : 0;
    r.dateLabel = DateText::listLabelAt(m.date, QDateTime::currentDateTime());
    const QString display = Rules::displayText(m, fileLabels);
    // With a document the text becomes the file's caption further down, so it is not shown twice.
    if (!display.isEmpty() && !m.document) {
        r.text = display;
        r.richText = m_posts->richTextFor(m, display);
    }
    if (m.image) {
        r.hasImage = true;
        r.imageFileId = m.image->id;
        r.imageThumbnailId = m.image->thumbnail ? m.image->thumbnail->id : 0;
        r.imageMiniThumb = m.image->miniThumb.value_or(QByteArray());
        r.imageRatio = Rules::imageRatio(m);
    }
    if (m.document) {
        r.hasDocument = true;
        r.fileName = m.document->fileName;
        r.fileSize = m.document->size;
        r.documentFileId = m.document->file ? m.document->file->id : 0;
        r.documentDownloaded = m.document->isDownloaded;
        r.fileCaption = display;
    }
    // Each button carries its row and column, which pressButton() takes to find it again in the
    // message.
    for (qsizetype row = 0; row < m.buttonRows.size(); ++row) {
        QVariantList buttons;
        for (qsizetype column = 0; column < m.buttonRows.at(row).size(); ++column)
            buttons << QVariantMap{
                {u"text"_s, m.buttonRows.at(row).at(column).text}, {u"row"_s, int(row)}, {u"column"_s, int(column)}};
        r.buttons << QVariant(buttons);
    }
    r.likeCount = Rules::likeCount(m);
    r.commentCount = m.commentCount;
    // The chips sit under the image; a post without one shows none.
    if (m.image) {
        for (const MessageReaction &reaction : Rules::extraReactions(m))
            r.reactionChips << Rules::reactionChip(reaction);
    }
    r.hasContent = Rules::hasRenderableContent(m, display);
    return r;
}

void TopicChatViewModel::rebuild()
{
    const bool wasEmpty = m_posts->isEmpty();
    const QStringList fileLabels{AppStrings::t(u"channelsFileAttachment"_s), telegramText(u"channelsFileAttachment"_s)};
    QList<TopicPostRow> rows;
    // Collects the ids of the posts in the new rows. keepRichTexts() gets them after rowOf() has
    // asked for the rich texts and the rows are set.
    QSet<qint64> ids;
    for (const Post &p : mergedPosts()) {
        rows << rowOf(p, fileLabels);
        ids.insert(p.message->id);
    }
    m_posts->setRows(std::move(rows));
    m_posts->keepRichTexts(ids);
    if (wasEmpty != m_posts->isEmpty())
        emit postsStateChanged();
}

// --- Posting ---

QCoro::Task<QJsonObject> TopicChatViewModel::sendForumMessage(QJsonObject request)
{
    // TDLib 1.8.65 places a message by "topic_id" alone; a reply that the topic refuses is
    // tried once more without it, where the replied post keeps it in its thread.
    const bool retry = request.contains(u"topic_id"_s) && request.contains(u"reply_to"_s);
    // A request without both fields is not tried again and its error goes on to the caller. The
    // request is this coroutine's own copy, so taking a field out does not affect the caller's.
    try {
        co_return co_await ask(request);
    } catch (const std::exception &) {
        if (!retry)
            throw;
    }
    request.remove(u"topic_id"_s);
    co_return co_await ask(request);
}

// One composer at a time: a call while one is open does nothing. The new one starts from the text
// kept from before.
void TopicChatViewModel::openComposer()
{
    if (m_richComposer)
        return;
    RichTextComposerModel::Options options;
    options.hintKey = u"topicChatComposerPlaceholder"_s;
    auto *sheet = new RichTextComposerModel(m_composerText, options, this);
    m_richComposer = sheet;
    connect(sheet, &RichTextComposerModel::finished, this, [this](const RichTextComposerResult &result) {
        // Kept before sending, so that a failed post leaves the text for the next time the
        // composer opens. Media decides the path, since the text then travels with the files.
        setComposerText(result.text);
        if (!result.media.isEmpty())
            detach(sendPostMedia(result.text, result.entities, result.media));
        else
            detach(sendPostText(result.text, result.entities));
    });
    connect(sheet, &RichTextComposerModel::answered, this, [this, sheet] {
        // Clears the member only if it still refers to this composer. Deletion waits for the event
        // loop, because this runs inside the composer's own signal.
        if (m_richComposer == sheet) {
            m_richComposer = nullptr;
            emit richComposerChanged();
        }
        sheet->deleteLater();
    });
    emit richComposerChanged();
}

QCoro::Task<> TopicChatViewModel::sendPostText(QString text, QJsonArray entities)
{
    // Text of nothing but white space is not sent.
    if (text.trimmed().isEmpty())
        co_return;
    QPointer<TopicChatViewModel> self(this);
    try {
        co_await sendForumMessage(Rules::textRequest(m_chatId, m_selectedTopicId, text, entities));
    } catch (const std::exception &e) {
        // The text stays in the composer for another try.
        qCInfo(lcForum) << "post failed:" << e.what();
        if (self)
            prompts().toast(AppStrings::t(u"momentsPostFailed"_s, {{u"value1"_s, failureText(e)}}));
        co_return;
    }
    if (!self)
        co_return;
    // Reached only after a successful send, so the composer text is cleared here and not earlier.
    setComposerText(QString());
    m_postsByTopic.clear();
    co_await loadTopics();
}

QCoro::Task<> TopicChatViewModel::sendPostMedia(QString text, QJsonArray entities, QStringList paths)
{
    QPointer<TopicChatViewModel> self(this);
    const QList<QJsonObject> requests = Rules::mediaRequests(m_chatId, m_selectedTopicId, paths, text, entities);
    try {
        // Requests are sent one at a time, each after the answer to the one before. The first
        // failure ends the loop; what was sent before it stays sent, and the composer text is
        // kept.
        for (const QJsonObject &r : requests) {
            co_await sendForumMessage(r);
            if (!self)
                co_return;
        }
    } catch (const std::exception &e) {
        qCInfo(lcForum) << "media post failed:" << e.what();
        if (self)
            prompts().toast(AppStrings::t(u"momentsPostFailed"_s, {{u"value1"_s, failureText(e)}}));
        co_return;
    }
    setComposerText(QString());
    m_postsByTopic.clear();
    co_await loadTopics();
}

// --- Reactions ---

void TopicChatViewModel::like(qint64 messageId) { detach(addReaction(messageId, Rules::kRedHeart)); }

void TopicChatViewModel::react(qint64 messageId, const QString &emoji) { detach(addReaction(messageId, emoji)); }

QCoro::Task<QString> TopicChatViewModel::resolveReactionEmoji(qint64 messageId, QString requested)
{
    // Stays empty if the request fails; resolveEmoji() then decides with no list to go by.
    QSet<QString> available;
    try {
        const QJsonObject request{{u"@type"_s, u"getMessageAvailableReactions"_s},
                                  {u"chat_id"_s, m_chatId},
                                  {u"message_id"_s, messageId},
                                  {u"row_size"_s, 25}};
        const QJsonObject answer = co_await ask(request);
        available = Rules::availableEmojis(answer);
    } catch (const std::exception &) {}
    const std::optional<QString> emoji = Rules::resolveEmoji(requested, available);
    // Thrown to addReaction(), which shows it as a failed like.
    if (!emoji)
        throw std::runtime_error("Reaction is not available for this message");
    co_return *emoji;
}

QCoro::Task<> TopicChatViewModel::sendReaction(qint64 messageId, QString emoji)
{
    const QJsonObject request{
        {u"@type"_s, u"addMessageReaction"_s},
        {u"chat_id"_s, m_chatId},
        {u"message_id"_s, messageId},
        {u"reaction_type"_s, QJsonObject{{u"@type"_s, u"reactionTypeEmoji"_s}, {u"emoji"_s, emoji}}},
        {u"is_big"_s, false},
        {u"update_recent_reactions"_s, true}};
    co_await ask(request);
}

// Settles which emoji the message accepts, sends it, then loads everything again so that the
// counts come from the server. An error from any of these requests that is not handled on the way
// ends in one toast.
QCoro::Task<> TopicChatViewModel::addReaction(qint64 messageId, QString emoji)
{
    QPointer<TopicChatViewModel> self(this);
    try {
        const QString chosen = co_await resolveReactionEmoji(messageId, emoji);
        if (!self)
            co_return;
        // A refused heart is tried in its other form.
        const std::optional<QString> other = Rules::alternateHeart(chosen);
        // C++ does not allow co_await inside a catch block, so the handler only notes the refusal
        // and the second try follows after it. An emoji without another form passes its error on.
        bool refused = false;
        try {
            co_await sendReaction(messageId, chosen);
        } catch (const std::exception &) {
            if (!other)
                throw;
            refused = true;
        }
        if (!self)
            co_return;
        if (refused)
            co_await sendReaction(messageId, *other);
        if (!self)
            co_return;
        m_postsByTopic.clear();
        co_await loadTopics();
        if (self)
            prompts().toast(u"momentsLiked"_s);
    } catch (const std::exception &e) {
        if (self)
            prompts().toast(AppStrings::t(u"momentsLikeFailed"_s, {{u"value1"_s, failureText(e)}}));
    }
}

// --- Buttons ---

void TopicChatViewModel::pressButton(qint64 messageId, int row, int column)
{
    detach(pressButtonTask(messageId, row, column));
}

QCoro::Task<> TopicChatViewModel::pressButtonTask(qint64 messageId, int row, int column)
{
    // The press names a position in a row that may have changed since it was drawn, so the post
    // and both indexes are checked before use.
    const std::optional<Post> post = postOf(messageId);
    if (!post || row < 0 || row >= post->message->buttonRows.size() || column < 0
        || column >= post->message->buttonRows.at(row).size())
        co_return;
    // The message is held by shared pointer and the button is copied, so both outlast a reload
    // during the wait below.
    const ChatMessagePtr message = post->message;
    const MessageButton button = message->buttonRows.at(row).at(column);
    using Action = Rules::ButtonAction;
    // The cases read optionals such as the url and the user id without checking them, so
    // actionOf() must choose a case only when its values are set. Callback alone goes on to ask
    // the server.
    switch (Rules::actionOf(button, *message)) {
    case Action::MiniApp:
        emit miniAppRequested(*message->senderId, m_chatId, button.text, *button.url);
        co_return;
    case Action::MiniAppUnavailable:
        prompts().toast(u"miniAppOpenFailed"_s);
        co_return;
    case Action::OpenUrl:
        emit linkRequested(*button.url, button.text);
        co_return;
    case Action::OpenUser:
        emit linkRequested(u"tg://user?id="_s + QString::number(*button.userId), QString());
        co_return;
    case Action::CopyText:
        QGuiApplication::clipboard()->setText(*button.copyText);
        prompts().toast(u"topicPostContentCopied"_s);
        co_return;
    case Action::CopyQuery:
        QGuiApplication::clipboard()->setText(*button.query);
        prompts().toast(u"topicPostContentCopiedQuery"_s);
        co_return;
    case Action::None:
        co_return;
    case Action::Callback:
        break;
    }
    QPointer<TopicChatViewModel> self(this);
    try {
        // A button without data sends an empty string.
        const QJsonObject payload{{u"@type"_s, u"callbackQueryPayloadData"_s},
                                  {u"data"_s, button.data.value_or(QString())}};
        const QJsonObject request{{u"@type"_s, u"getCallbackQueryAnswer"_s},
                                  {u"chat_id"_s, m_chatId},
                                  {u"message_id"_s, messageId},
                                  {u"payload"_s, payload}};
        const QJsonObject answer = co_await ask(request);
        if (!self)
            co_return;
        // The url goes before the text. An answer with neither shows nothing.
        const QString url = answer.value("url"_L1).toString();
        const QString text = answer.value("text"_L1).toString();
        // The bot's address goes through the link handler, which asks before leaving the app
        // for an address the button's label does not show.
        if (!url.isEmpty())
            emit linkRequested(url, button.text);
        else if (!text.isEmpty())
            prompts().toast(text);
    } catch (const std::exception &) {
        if (self)
            prompts().toast(u"topicPostContentActionFailed"_s);
    }
}

// --- Comments and the conversation ---

TopicCommentsModel *TopicChatViewModel::comments(qint64 messageId)
{
    // Gives nullptr if the post is not in the current selection.
    const std::optional<Post> post = postOf(messageId);
    if (!post)
        return nullptr;
    // May stay empty when the sender has not been looked up yet.
    std::optional<TopicSenderInfo> sender;
    if (post->message->senderId) {
        const auto it = m_senders.constFind(*post->message->senderId);
        if (it != m_senders.cend())
            sender = *it;
    }
    auto *sheet = new TopicCommentsModel(this, post->topic->id, post->message, sender);
    // Each call makes a new model, and the QML engine's garbage collector is to delete it. Prompts
    // are set before start(), so they are in place from the first request on.
    QQmlEngine::setObjectOwnership(sheet, QQmlEngine::JavaScriptOwnership);
    sheet->setPrompts(m_prompts);
    sheet->start();
    return sheet;
}

// Errors are not shown here but go to the caller, including the one for a post no longer in the
// feed.
QCoro::Task<> TopicChatViewModel::sendReply(qint64 postId, QString text, QJsonArray entities)
{
    QPointer<TopicChatViewModel> self(this);
    qint64 topicId = 0;
    ChatMessagePtr post;
    // The topic's id and the shared message are copied out before the wait, because the pointer in
    // p could dangle after a reload.
    if (const std::optional<Post> p = postOf(postId)) {
        topicId = p->topic->id;
        post = p->message;
    }
    if (!post)
        throw std::runtime_error("The post is gone");
    co_await sendForumMessage(Rules::replyRequest(m_chatId, topicId, postId, text, entities));
    // The shared record counts the reply; the row shows it.
    post->commentCount += 1;
    // Raising the count needs only the shared message, but the rebuild needs this object, so just
    // that is guarded.
    if (self)
        rebuild();
}

void TopicChatViewModel::openConversation()
{
    // Stored before the signal, so its receiver already finds the Chat mode. Opening a post from
    // the feed across forums sets Channel again.
    TopicGroupDisplayPreference::set(TopicGroupDisplayMode::Chat);
    emit conversationRequested();
}
