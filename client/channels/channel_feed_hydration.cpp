// The feed's hydration: what the rows show beyond the bare messages, for the first entries
// of the timeline, and the channels the user may post in.
#include "channel_feed_model.h"

#include "chats/detached_task.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Message ids are unique only within a chat, so the key joins both: chat -100 and message 5 give
// "-100:5". The loading sets use it to tell whether a request for a post is already running.
QString postKeyOf(const ChannelPost &post)
{
    return QString::number(post.chat->id) + u':' + QString::number(post.message->id);
}

} // namespace

void ChannelFeedModel::touched(const ChannelPostPtr &post) { postChanged(post.get()); }

// Waits for a burst of pages to settle. Three pages landing together take tickets 1, 2 and 3, and
// after the delay only the task holding 3 still matches m_hydrationTicket. stop() raises the
// counter too, which cancels a waiting task.
void ChannelFeedModel::scheduleHydration()
{
    const quint64 ticket = ++m_hydrationTicket;
    detach(hydrateAfterDelay(ticket));
}

QCoro::Task<> ChannelFeedModel::hydrateAfterDelay(quint64 ticket)
{
    QPointer<ChannelFeedModel> self(this);
    auto wait = Clock::shared().sleep(kHydrationDelay);
    co_await std::move(wait);
    // self has to be tested first: the model may have been destroyed during the sleep, and the
    // members read after it would then be gone.
    if (!self || ticket != m_hydrationTicket || !m_started)
        co_return;
    // A rebuild may still be waiting on its timer, so it is done now. Otherwise the slice below
    // would be cut from a timeline without the latest pages.
    flush();
    hydrate(m_timeline.mid(0, kHydratedEntries));
}

// Runs again after later pages, so each pass skips posts that have their value, and all but the
// author pass also skip those whose key is in a loading set. The requests are detached and
// independent: a slow quote does not hold back comments or names.
void ChannelFeedModel::hydrate(const QList<ChannelPostPtr> &posts)
{
    for (const ChannelPostPtr &p : posts) {
        if (ChannelPosts::isSelfPost(*p)) {
            p->authorName.reset();
            p->authorPhoto.reset();
        } else if (!p->authorName) {
            detach(resolveAuthor(p));
        }
    }
    for (const ChannelPostPtr &p : posts) {
        const ChatMessage &m = *p->message;
        if (!m.replyToMessageId || !m.replyToText.value_or(QString()).trimmed().isEmpty())
            continue;
        // The quoted id is part of the key, as in "-100:5:3", so the same post pointing at another
        // quoted message counts as a separate request.
        const QString key = postKeyOf(*p) + u':' + QString::number(*m.replyToMessageId);
        if (m_quotesLoading.contains(key))
            continue;
        // The key goes in before the task starts, here and in the passes below. A QCoro task runs
        // at once up to its first suspension, and one that finished without suspending would
        // remove its key before it was added, leaving the post marked as loading.
        m_quotesLoading.insert(key);
        detach(resolveReplyQuote(p, key));
    }
    for (const ChannelPostPtr &p : posts) {
        const QString key = postKeyOf(*p);
        // likeNames that is set but empty still counts as loaded. A post whose names failed to
        // load is therefore not asked again until invalidateInteractions() resets the value.
        if (ChannelPosts::reactionTotal(*p->message) <= 0 || p->likeNames || m_likeNamesLoading.contains(key))
            continue;
        m_likeNamesLoading.insert(key);
        detach(loadLikeNames(p, key));
    }
    for (const ChannelPostPtr &p : posts) {
        const QString key = postKeyOf(*p);
        // A lookup without a result leaves threadTarget unset and its key removed, so a later pass
        // tries this post again.
        if (p->threadTarget || m_threadsLoading.contains(key))
            continue;
        m_threadsLoading.insert(key);
        detach(resolveThread(p, key));
    }
    for (const ChannelPostPtr &p : posts) {
        const QString key = postKeyOf(*p);
        if (p->message->commentCount <= 0 || p->comments || m_commentsLoading.contains(key))
            continue;
        m_commentsLoading.insert(key);
        detach(loadInlineComments(p, key));
    }
}

// The shared pointer keeps the post alive across the wait, so the answer can be written even when
// the model is gone; only the row notification needs self. Without a name nothing is changed, and
// the next hydrate() asks again.
QCoro::Task<> ChannelFeedModel::resolveAuthor(ChannelPostPtr post)
{
    QPointer<ChannelFeedModel> self(this);
    auto lookup = ChannelRequests::postAuthor(account(), post->message);
    const std::optional<ChannelRequests::Author> author = co_await std::move(lookup);
    if (!author || !author->name)
        co_return;
    post->authorName = author->name;
    post->authorPhoto = author->photo;
    if (self)
        touched(post);
}

QCoro::Task<> ChannelFeedModel::resolveReplyQuote(ChannelPostPtr post, QString key)
{
    QPointer<ChannelFeedModel> self(this);
    ChatMessage &m = *post->message;
    const QString channelTitle = post->chat->title;
    try {
        auto get = ChannelRequests::ask(account(),
                                        QJsonObject{{u"@type"_s, u"getMessage"_s},
                                                    {u"chat_id"_s, post->chat->id},
                                                    {u"message_id"_s, *m.replyToMessageId}});
        const QJsonObject answer = co_await std::move(get);
        const ChatMessagePtr quoted = TDParse::message(answer);
        if (quoted) {
            m.replyToText = ChannelPosts::replyPreview(*quoted);
            auto name = ChannelRequests::senderName(account(), quoted);
            const std::optional<QString> sender = co_await std::move(name);
            m.replyToSenderName = sender.value_or(channelTitle);
        }
    } catch (const std::exception &) {
        // Only gaps are filled. If the quoted message arrived but its sender's name failed, the
        // text set above stays and just the name falls back to the channel title. An empty text
        // still counts as missing in hydrate(), so a later pass repeats the request.
        if (!m.replyToText)
            m.replyToText = QString();
        if (!m.replyToSenderName)
            m.replyToSenderName = channelTitle;
    }
    if (!self)
        co_return;
    m_quotesLoading.remove(key);
    touched(post);
}

QCoro::Task<> ChannelFeedModel::loadLikeNames(ChannelPostPtr post, QString key)
{
    QPointer<ChannelFeedModel> self(this);
    // The account is copied into the coroutine because the loop sends further requests after
    // suspending, when the model may no longer exist to be asked for it.
    const ChannelAccount acc = account();
    QStringList names;
    try {
        auto list = ChannelRequests::ask(
            acc,
            QJsonObject{{u"@type"_s, u"getMessageAddedReactions"_s},
                        {u"chat_id"_s, post->chat->id},
                        {u"message_id"_s, post->message->id},
                        {u"reaction_type"_s, QJsonObject{{u"@type"_s, u"reactionTypeEmoji"_s}, {u"emoji"_s, u"👍"_s}}},
                        {u"offset"_s, QString()},
                        {u"limit"_s, kLikeNameLimit}});
        const QJsonObject answer = co_await std::move(list);
        auto reactions = TdJson::objects(answer, "added_reactions"_L1);
        if (!reactions)
            reactions = TdJson::objects(answer, "reactions"_L1);
        for (const QJsonObject &r : reactions.value_or(QList<QJsonObject>())) {
            const QJsonObject sender = TdJson::obj(r, "sender_id"_L1).value_or(QJsonObject());
            const QString type = sender.value("@type"_L1).toString();
            std::optional<QString> name;
            try {
                if (type == QLatin1StringView("messageSenderUser")) {
                    if (const auto id = TdJson::integer(sender, "user_id"_L1)) {
                        auto user = ChannelRequests::ask(acc, {{u"@type"_s, u"getUser"_s}, {u"user_id"_s, *id}});
                        name = TDParse::userName(co_await std::move(user)).trimmed();
                    }
                } else if (type == QLatin1StringView("messageSenderChat")) {
                    if (const auto id = TdJson::integer(sender, "chat_id"_L1)) {
                        auto chat = ChannelRequests::ask(acc, {{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, *id}});
                        name = TdJson::str(co_await std::move(chat), "title"_L1).value_or(QString()).trimmed();
                    }
                }
            } catch (const StaleAccountError &) {
                // A change of account concerns the whole list, so it is passed on and ends the
                // loop. Other failures cost only the one sender whose name could not be read.
                throw;
            } catch (const std::exception &) {
                name.reset();
            }
            // Names keep the order of the answer, and equal ones are merged: two different users
            // both called "Anna" appear once.
            if (name && !name->isEmpty() && !names.contains(*name))
                names << *name;
        }
    } catch (const std::exception &) {
        names.clear();
    }
    // Stored even when empty or failed, since a set value is what keeps hydrate() from asking
    // again.
    post->likeNames = names;
    if (!self)
        co_return;
    m_likeNamesLoading.remove(key);
    touched(post);
}

// Shared by hydration, inline comments and quick replies. The first successful lookup is kept in
// the post, so later callers get it without a request; a missing target is not remembered.
QCoro::Task<std::optional<ChannelPostThreadTarget>> ChannelFeedModel::threadOf(ChannelPostPtr post)
{
    if (post->threadTarget)
        co_return post->threadTarget;
    QPointer<ChannelFeedModel> self(this);
    auto lookup = ChannelRequests::threadTarget(account(), post->chat->id, post->message->id, true);
    const std::optional<ChannelPostThreadTarget> target = co_await std::move(lookup);
    if (target) {
        post->threadTarget = target;
        if (self)
            touched(post);
    }
    co_return target;
}

QCoro::Task<> ChannelFeedModel::resolveThread(ChannelPostPtr post, QString key)
{
    QPointer<ChannelFeedModel> self(this);
    auto resolve = threadOf(post);
    // The returned target is dropped on purpose: threadOf() has already stored it in the post and
    // notified the row.
    co_await std::move(resolve);
    if (self)
        m_threadsLoading.remove(key);
}

QCoro::Task<> ChannelFeedModel::loadInlineComments(ChannelPostPtr post, QString key)
{
    QPointer<ChannelFeedModel> self(this);
    const ChannelAccount acc = account();
    QList<ChannelPostComment> comments;
    try {
        auto resolve = threadOf(post);
        const std::optional<ChannelPostThreadTarget> target = co_await std::move(resolve);
        if (!self)
            co_return;
        auto history = ChannelRequests::ask(acc,
                                            QJsonObject{{u"@type"_s, u"getMessageThreadHistory"_s},
                                                        {u"chat_id"_s, post->chat->id},
                                                        {u"message_id"_s, post->message->id},
                                                        {u"from_message_id"_s, 0},
                                                        {u"offset"_s, 0},
                                                        {u"limit"_s, kInlineCommentFetch}});
        const QJsonObject answer = co_await std::move(history);
        QList<QPair<qint64, ChatMessagePtr>> kept;
        for (const QJsonObject &o : TdJson::objects(answer, "messages"_L1).value_or(QList<QJsonObject>())) {
            ChatMessagePtr m = TDParse::message(o);
            // The thread's history can contain its own starting message, either as the channel
            // post or as its counterpart in the discussion chat. Both are left out, or the post
            // would be listed as a comment on itself.
            if (!m || m->isService || m->id == post->message->id || (target && m->id == target->messageThreadId))
                continue;
            if (ChannelPosts::commentText(*m).isEmpty())
                continue;
            kept << qMakePair(ChannelRequests::objectChatId(o).value_or(post->chat->id), m);
        }
        // Sorting comes before the cut, so the oldest comments are the ones kept: dates 30, 20, 10
        // with a limit of 2 leave 10 and 20. The sort is stable, so comments with equal dates stay
        // in the order of the answer.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const auto &a, const auto &b) { return a.second->date < b.second->date; });
        if (kept.size() > kInlineCommentLimit)
            kept.resize(kInlineCommentLimit);
        for (const auto &[chatId, m] : kept) {
            // Names are looked up after the cut, so that no request is spent on a comment that
            // will not be shown. Waiting for them one by one also keeps the comments in date
            // order.
            auto name = ChannelRequests::senderName(acc, m);
            const std::optional<QString> sender = co_await std::move(name);
            ChannelPostComment c;
            c.chatId = chatId;
            c.messageId = m->id;
            c.authorName = sender && !sender->isEmpty() ? *sender : AppStrings::t(u"topicChatUsers"_s);
            c.text = ChannelPosts::commentText(*m);
            c.entities = ChannelPosts::keepsEntities(m->text) ? m->textEntities : QList<MessageTextEntity>();
            comments << c;
        }
    } catch (const std::exception &) {
        comments.clear();
    }
    post->comments = comments;
    if (!self)
        co_return;
    m_commentsLoading.remove(key);
    touched(post);
}

// Only one check runs at a time, because it asks the server once per channel. A call made
// meanwhile just leaves a flag, and the running check starts over when it ends.
QCoro::Task<> ChannelFeedModel::loadPostableChannels()
{
    if (!m_myUserId || !m_started)
        co_return;
    if (m_loadingPostable) {
        // Asked again once the running check ends, for the channels as they are then.
        m_postableAgain = true;
        co_return;
    }
    const QList<ChatSummaryPtr> list = channels();
    QStringList ids;
    for (const ChatSummaryPtr &c : list)
        ids << QString::number(c->id);
    // User 7 with channels -100 and -200 gives "7:-100,-200". The same key means that these
    // channels were already checked, so nothing is asked; clearing m_postableKey forces a new
    // check.
    const QString key = QString::number(*m_myUserId) + u':' + ids.join(u',');
    if (key == m_postableKey)
        co_return;
    QPointer<ChannelFeedModel> self(this);
    const quint64 generation = m_generation;
    m_postableKey = key;
    m_loadingPostable = true;
    QList<ChatSummaryPtr> postable;
    for (const ChatSummaryPtr &c : list) {
        auto check = canPostTo(c, *m_myUserId);
        const bool can = co_await std::move(check);
        if (!self)
            co_return;
        if (can)
            postable << c;
    }
    // Cleared before the result is judged, because the repeated call below would otherwise see a
    // running check and return.
    m_loadingPostable = false;
    if (generation == m_generation && m_started) {
        m_postable = postable;
        // The user's choice survives as long as that channel is still postable. With B selected
        // and A and C as the new list, the selection moves to A; with an empty list there is none.
        if (m_postable.isEmpty()) {
            m_selectedPostChannel.reset();
        } else if (!m_selectedPostChannel
                   || std::none_of(m_postable.cbegin(), m_postable.cend(),
                                   [&](const ChatSummaryPtr &c) { return c->id == *m_selectedPostChannel; })) {
            m_selectedPostChannel = m_postable.first()->id;
        }
        emit postableChanged();
    }
    // A result from an older generation was dropped above, so the check is repeated for the
    // current channels. The repetition ends by itself: an unchanged key, or a stopped model, makes
    // the next call return at once.
    if (m_postableAgain || generation != m_generation) {
        m_postableAgain = false;
        auto again = loadPostableChannels();
        co_await std::move(again);
    }
}

// The creator may post. An administrator may unless can_post_messages is present and false, so
// missing rights count as permission. Other statuses and a failed request mean no.
QCoro::Task<bool> ChannelFeedModel::canPostTo(ChatSummaryPtr chat, qint64 userId)
{
    try {
        auto member = ChannelRequests::ask(
            account(),
            QJsonObject{{u"@type"_s, u"getChatMember"_s},
                        {u"chat_id"_s, chat->id},
                        {u"member_id"_s, QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, userId}}}});
        const QJsonObject answer = co_await std::move(member);
        const QJsonObject status = TdJson::obj(answer, "status"_L1).value_or(QJsonObject());
        const QString type = status.value("@type"_L1).toString();
        if (type == QLatin1StringView("chatMemberStatusCreator"))
            co_return true;
        if (type == QLatin1StringView("chatMemberStatusAdministrator")) {
            const auto rights = TdJson::obj(status, "rights"_L1);
            co_return !rights || TdJson::boolean(*rights, "can_post_messages"_L1).value_or(true);
        }
        co_return false;
    } catch (const std::exception &) {
        co_return false;
    }
}
