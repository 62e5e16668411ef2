/*
 * Runs the page of one channel post: its comment thread, the reply bar and likes. start()
 * subscribes to TDLib updates and loads the comments; a relevant update schedules a delayed
 * reload, and a sent reply or a comment like reloads at once. loadComments() resolves the
 * discussion thread, reads its history, looks up the senders and hands the grouped rows to
 * ChannelCommentRows, which changes its list step by step. The requests are coroutines that can
 * outlive the page, so they hold a QPointer to it and test that after waiting. Two counters,
 * m_reloadTicket and m_loads, make outdated reloads and loads drop out.
 */
#include "channel_post_detail_model.h"

#include "chat/bubbles/telegram_rich_text_model.h"
#include "chats/detached_task.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"

#include <QDateTime>
#include <QPointer>

using namespace Qt::StringLiterals;

// Comment rows.

int ChannelCommentRows::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> ChannelCommentRows::roleNames() const
{
    return {{MessageIdRole, "messageId"},     {AuthorNameRole, "authorName"}, {AuthorPhotoIdRole, "authorPhotoId"},
            {DateTextRole, "dateText"},       {TextRole, "commentText"},      {IsReplyRole, "isReply"},
            {ReplyPrefixRole, "replyPrefix"}, {LikeCountRole, "likeCount"},   {EndsGroupRole, "endsGroup"}};
}

// 0 gives no text, 99 gives "99" and 100 already gives "99+".
QString ChannelCommentRows::likeCountText(qint64 count)
{
    if (count <= 0)
        return QString();
    return count >= 100 ? u"99+"_s : QString::number(count);
}

QVariant ChannelCommentRows::data(const QModelIndex &index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const ChannelPosts::CommentRow &row = m_rows.at(index.row());
    const ChannelPostComment &c = row.comment;
    switch (role) {
    case MessageIdRole:
        return c.messageId;
    case AuthorNameRole:
        return c.authorName;
    case AuthorPhotoIdRole:
        return c.authorPhoto ? c.authorPhoto->id : qint64(0);
    case DateTextRole:
        return DateText::listLabelAt(c.date, QDateTime::currentDateTime());
    case TextRole:
        return c.text;
    case IsReplyRole:
        return row.isReply;
    case ReplyPrefixRole:
        return row.answers.isEmpty() ? QString() : AppStrings::t(u"momentsReplyPrefix"_s, {{u"value1"_s, row.answers}});
    case LikeCountRole:
        return likeCountText(c.reactionCount);
    case EndsGroupRole:
        // True for the last row and for a row followed by a root. The rows root, reply, reply,
        // root give false, false, true, true.
        return index.row() == count() - 1 || !m_rows.at(index.row() + 1).isReply;
    default:
        return {};
    }
}

// Turns the present rows into the given ones by removing, moving and inserting, so a view keeps
// its items and scroll position where a model reset would lose them. Rows are matched by message
// id. From A, B, C to C, A, D: B is removed, C moves to the front, A is already in place and D is
// inserted at the end; the count is 3 before and after, so countChanged stays silent.
void ChannelCommentRows::publish(const QList<ChannelPosts::CommentRow> &rows)
{
    const int before = count();
    QSet<qint64> incoming;
    for (const ChannelPosts::CommentRow &r : rows)
        incoming.insert(r.comment.messageId);
    // From the bottom up, so a removal does not shift the rows still to be checked.
    for (int row = count() - 1; row >= 0; --row) {
        if (incoming.contains(m_rows.at(row).comment.messageId))
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    for (int i = 0; i < rows.size(); ++i) {
        const qint64 id = rows.at(i).comment.messageId;
        int at = -1;
        // Rows before i are already in their final place, so the search starts at i and a hit can
        // only move upwards.
        for (int j = i; j < count(); ++j) {
            if (m_rows.at(j).comment.messageId == id) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, rows.at(i));
            endInsertRows();
            continue;
        }
        // Qt refuses a move of a row onto itself, so a row already in place skips this. As at is
        // greater than i here, i is a valid destination for beginMoveRows and matches what
        // QList::move does.
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            m_rows.move(at, i);
            endMoveRows();
        }
        // A comment that stayed may have new text, likes or grouping, so its content is replaced
        // even when its position did not change.
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (count() != before)
        emit countChanged();
}

// The page.

ChannelPostDetailModel::ChannelPostDetailModel(QObject *parent) : ChannelPostListModel(nullptr, parent), m_rows(this) {}

ChannelPostDetailModel::ChannelPostDetailModel(TdClient *client, ChannelPostPtr post, QObject *parent)
    : ChannelPostListModel(client, parent),
      m_post(std::move(post)),
      m_rows(this)
{}

// The update callback captures this, so the subscription has to end with the model.
ChannelPostDetailModel::~ChannelPostDetailModel() { stop(); }

// The generic label stands in until loadMe() has a name, and stays if that request fails.
QString ChannelPostDetailModel::myName() const
{
    return m_myName.isEmpty() ? AppStrings::t(u"chatMeLabel"_s) : m_myName;
}

// The message's own flag lets the bar appear before resolveThread() has found the thread.
bool ChannelPostDetailModel::showsReplyBar() const
{
    return m_post && !m_postDeleted && (m_target.has_value() || m_post->message->hasCommentThread);
}

QString ChannelPostDetailModel::replyBanner() const
{
    return m_replyTo ? AppStrings::t(u"momentsReplyToUser"_s, {{u"value1"_s, m_replyTo->authorName}}) : QString();
}

QString ChannelPostDetailModel::replyHint() const
{
    return m_replyTo ? AppStrings::t(u"momentsReplyToUserPlaceholder"_s, {{u"value1"_s, m_replyTo->authorName}})
                     : AppStrings::t(u"momentsCommentPlaceholder"_s);
}

// Does nothing without a post or client, or when already running. The account, the target and
// m_started must be set before the loads are launched: the requests go out under m_account, and
// loadComments() returns at once while m_started is false. A thread target already known to the
// post spares resolveThread() its lookup.
void ChannelPostDetailModel::start()
{
    if (m_started || !m_post || !client())
        return;
    m_started = true;
    m_account = ChannelAccount::active(client(), m_limit);
    m_target = m_post->threadTarget;
    publish({m_post});
    subscribe();
    detach(loadMe());
    detach(loadComments());
}

// Raising both counters disowns work in flight: a waiting reload finds its ticket outdated, and a
// running load finds its number outdated and does not publish its comments.
void ChannelPostDetailModel::stop()
{
    if (!m_started)
        return;
    m_started = false;
    ++m_reloadTicket;
    ++m_loads;
    if (TdClient *c = client())
        c->updates().unsubscribe(m_updatesId);
    m_updatesId = -1;
}

void ChannelPostDetailModel::subscribe()
{
    m_updatesId = client()->updates().subscribe(this,
                                                {"updateNewMessage", "updateMessageContent", "updateMessageEdited",
                                                 "updateMessageInteractionInfo", "updateDeleteMessages"},
                                                [this](const QJsonObject &u) { onUpdate(u); });
}

// For a page that knows only the ids. The account is set here because open() sends requests before
// start() runs.
void ChannelPostDetailModel::openMessage(qint64 chatId, qint64 messageId)
{
    if (m_post || !client())
        return;
    m_account = ChannelAccount::active(client(), m_limit);
    detach(open(chatId, messageId));
}

// Fetches the chat, then the message, and calls start() once both were parsed. A failed request
// puts the page in the same state as a deleted post.
QCoro::Task<> ChannelPostDetailModel::open(qint64 chatId, qint64 messageId)
{
    QPointer<ChannelPostDetailModel> self(this);
    try {
        auto getChat = ChannelRequests::ask(m_account, {{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, chatId}});
        const ChatSummaryPtr chat = TDParse::chat(co_await std::move(getChat));
        if (!self)
            co_return;
        auto getMessage = ChannelRequests::ask(
            m_account, {{u"@type"_s, u"getMessage"_s}, {u"chat_id"_s, chatId}, {u"message_id"_s, messageId}});
        const ChatMessagePtr message = TDParse::message(co_await std::move(getMessage));
        if (!self || !chat || !message)
            co_return;
        m_post = std::make_shared<ChannelPost>(chat, message);
        start();
    } catch (const std::exception &) {
        if (!self)
            co_return;
        m_loading = false;
        m_postDeleted = true;
        emit stateChanged();
    }
}

// Narrows the subscribed updates to the post's channel and, once the thread is resolved, its
// discussion chat. Permanent deletion of the post ends the page's activity; whatever else passes
// the filter leads to a delayed reload, deleted comments included.
void ChannelPostDetailModel::onUpdate(const QJsonObject &update)
{
    if (!m_started || !m_post)
        return;
    std::optional<qint64> chatId = TdJson::integer(update, "chat_id"_L1);
    // Some updates, such as updateNewMessage, carry the chat id inside their message object
    // instead of at the top level.
    if (!chatId) {
        if (const auto message = TdJson::obj(update, "message"_L1))
            chatId = TdJson::integer(*message, "chat_id"_L1);
    }
    if (!chatId || (*chatId != m_post->chat->id && (!m_target || *chatId != m_target->chatId)))
        return;
    if (update.value("@type"_L1).toString() == QLatin1StringView("updateDeleteMessages") && *chatId == m_post->chat->id
        && TdJson::boolean(update, "is_permanent"_L1) == true) {
        const QList<qint64> ids = TdJson::int64Array(update, "message_ids"_L1).value_or(QList<qint64>());
        if (ids.contains(m_post->message->id)) {
            // The post is gone: the page says so and takes no more replies.
            m_postDeleted = true;
            m_replyTo.reset();
            emit stateChanged();
            return;
        }
    }
    // Each update outdates the reload scheduled before it. Three updates in quick succession take
    // tickets 1, 2 and 3; when the first two wake up, m_reloadTicket is 3 and they give up, so a
    // burst costs one load.
    const quint64 ticket = ++m_reloadTicket;
    detach(reloadAfterDelay(ticket));
}

QCoro::Task<> ChannelPostDetailModel::reloadAfterDelay(quint64 ticket)
{
    QPointer<ChannelPostDetailModel> self(this);
    auto wait = Clock::shared().sleep(kReloadDelay);
    co_await std::move(wait);
    // During the wait the page may have been destroyed or stopped, a newer update may have taken
    // over, or the post may have been deleted.
    if (!self || ticket != m_reloadTicket || !m_started || m_postDeleted)
        co_return;
    auto load = loadComments();
    co_await std::move(load);
}

// Answers from m_target when it is known. A lookup without result is not remembered, so the next
// load or reply asks again.
QCoro::Task<std::optional<ChannelPostThreadTarget>> ChannelPostDetailModel::resolveThread()
{
    if (m_target)
        co_return m_target;
    QPointer<ChannelPostDetailModel> self(this);
    const ChannelPostPtr post = m_post;
    auto lookup = ChannelRequests::threadTarget(m_account, post->chat->id, post->message->id, false);
    const std::optional<ChannelPostThreadTarget> target = co_await std::move(lookup);
    if (target) {
        // The post is shared through its pointer, so the target is stored there even if this page
        // is gone, and other holders of the post can use it.
        post->threadTarget = target;
        if (self) {
            m_target = target;
            emit stateChanged();
        }
    }
    co_return target;
}

// Finds a comment's author by the sign of the sender id: positive is a user, negative a chat, and
// 0 stands for no sender. The looked-up name comes first, then the message's signature, then a
// generic label.
QCoro::Task<ChannelRequests::Author> ChannelPostDetailModel::commentSender(ChatMessagePtr message)
{
    const bool hasSignature = message->senderTitle.has_value();
    const QString signature = message->senderTitle.value_or(QString()).trimmed();
    const QString users = AppStrings::t(u"topicChatUsers"_s);
    const qint64 sender = message->senderId.value_or(0);
    ChannelRequests::Author author;
    try {
        if (sender > 0) {
            auto get = ChannelRequests::ask(m_account, {{u"@type"_s, u"getUser"_s}, {u"user_id"_s, sender}});
            const QJsonObject user = co_await std::move(get);
            const QString name = TDParse::userName(user).trimmed();
            author.name = !name.isEmpty() ? name : hasSignature ? signature : users;
            author.photo = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
            co_return author;
        }
        if (sender < 0) {
            auto get = ChannelRequests::ask(m_account, {{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, sender}});
            const QJsonObject chat = co_await std::move(get);
            const QString title = TdJson::str(chat, "title"_L1).value_or(QString()).trimmed();
            author.name = !title.isEmpty() ? title : hasSignature ? signature : users;
            author.photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
            co_return author;
        }
    } catch (const StaleAccountError &) {
        // An account change must end the whole load, so it is passed on to loadComments(). Other
        // failures fall through to the signature or the generic label, so one unreachable sender
        // does not cost the page its comments.
        throw;
    } catch (const std::exception &) {}
    author.name = !signature.isEmpty() ? signature : users;
    author.photo.reset();
    co_return author;
}

// Several loads can overlap, because replies, likes and updates start them independently. Each
// takes a number from m_loads, and the highest one owns both the result and the loading flag: if
// load 1 answers after load 2 has begun, it drops its comments and leaves m_loading to load 2.
QCoro::Task<> ChannelPostDetailModel::loadComments()
{
    if (!m_started)
        co_return;
    QPointer<ChannelPostDetailModel> self(this);
    const quint64 load = ++m_loads;
    m_loading = true;
    emit stateChanged();
    // Captures by reference, which holds because the lambda lives in this coroutine's frame and is
    // called only from here.
    const auto finish = [&] {
        if (self && load == m_loads) {
            m_loading = false;
            emit stateChanged();
        }
    };
    auto resolve = resolveThread();
    const std::optional<ChannelPostThreadTarget> target = co_await std::move(resolve);
    if (!self)
        co_return;
    if (!target) {
        finish();
        co_return;
    }
    const ChannelPostPtr post = m_post;
    try {
        // The history is requested with the channel post's own chat and message id; TDLib finds
        // the discussion thread from them.
        auto history = ChannelRequests::ask(m_account,
                                            {{u"@type"_s, u"getMessageThreadHistory"_s},
                                             {u"chat_id"_s, post->chat->id},
                                             {u"message_id"_s, post->message->id},
                                             {u"from_message_id"_s, 0},
                                             {u"offset"_s, 0},
                                             {u"limit"_s, kCommentLimit}});
        const QJsonObject answer = co_await std::move(history);
        if (!self)
            co_return;
        QList<ChannelPostComment> comments;
        for (const QJsonObject &o : TdJson::objects(answer, "messages"_L1).value_or(QList<QJsonObject>())) {
            const ChatMessagePtr m = TDParse::message(o);
            // The thread's root represents the post in the discussion chat, so it is left out
            // along with the post itself and service messages.
            if (!m || m->isService || m->id == post->message->id || m->id == target->messageThreadId)
                continue;
            const QString text = ChannelPosts::commentText(*m);
            if (text.isEmpty())
                continue;
            // Senders are looked up one after another, and the page can close during any of these
            // waits, so self is tested in every round.
            auto sender = commentSender(m);
            const ChannelRequests::Author author = co_await std::move(sender);
            if (!self)
                co_return;
            ChannelPostComment c;
            c.chatId = ChannelRequests::objectChatId(o).value_or(target->chatId);
            c.messageId = m->id;
            c.authorName = author.name.value_or(QString());
            c.authorPhoto = author.photo;
            c.text = text;
            // Entity offsets count from the start of the untrimmed text and would point at the
            // wrong characters if trimming had moved it.
            c.entities = ChannelPosts::keepsEntities(m->text) ? m->textEntities : QList<MessageTextEntity>();
            c.date = m->date;
            if (m->replyToMessageId)
                c.replyToMessageId = *m->replyToMessageId;
            c.reactionCount = ChannelPosts::reactionTotal(*m);
            comments << c;
        }
        // Comments read oldest first. Dates are whole seconds, so ties occur; the stable sort
        // leaves those in the order of the answer.
        std::stable_sort(comments.begin(), comments.end(),
                         [](const ChannelPostComment &a, const ChannelPostComment &b) { return a.date < b.date; });
        // A slower, older load never overwrites a newer one.
        if (load != m_loads)
            co_return;
        m_comments = comments;
        m_rows.publish(ChannelPosts::commentThread(m_comments, post->message->id, target->messageThreadId));
        finish();
    } catch (const std::exception &) {
        // A failed load keeps the comments already shown.
        finish();
    }
}

// Keeps a copy of the comment, not its row, because a reload may move or remove the row while the
// user is typing. A row out of range clears the reply target.
void ChannelPostDetailModel::beginReply(int commentRow)
{
    if (commentRow >= 0 && commentRow < m_rows.count())
        m_replyTo = m_rows.rows().at(commentRow).comment;
    else
        m_replyTo.reset();
    emit stateChanged();
}

void ChannelPostDetailModel::cancelReply()
{
    m_replyTo.reset();
    emit stateChanged();
}

void ChannelPostDetailModel::sendReply(const QString &text)
{
    if (m_started && !m_sending && !m_postDeleted)
        detach(reply(text.trimmed()));
}

// Sends the text into the thread, as an answer to m_replyTo if one is chosen. A failure keeps
// m_replyTo, so another attempt still answers the same comment.
QCoro::Task<> ChannelPostDetailModel::reply(QString text)
{
    QPointer<ChannelPostDetailModel> self(this);
    auto resolve = resolveThread();
    const std::optional<ChannelPostThreadTarget> target = co_await std::move(resolve);
    // m_sending is tested again because it is set only below: two quick calls can both pass
    // sendReply() while the thread is being resolved, and the second must stop here.
    if (!self || !target || text.isEmpty() || m_sending)
        co_return;
    m_sending = true;
    emit stateChanged();
    const QJsonObject content = ChannelRequests::plainText(text);
    const QJsonObject topic{{u"@type"_s, u"messageTopicThread"_s}, {u"message_thread_id"_s, target->messageThreadId}};
    // Copied before the request, since the user may pick or cancel a reply target while it is
    // under way.
    const std::optional<ChannelPostComment> answered = m_replyTo;
    try {
        if (!answered) {
            auto send = ChannelRequests::ask(m_account,
                                             {{u"@type"_s, u"sendMessage"_s},
                                              {u"chat_id"_s, target->chatId},
                                              {u"topic_id"_s, topic},
                                              {u"input_message_content"_s, content}});
            co_await std::move(send);
        } else {
            QJsonObject request{
                {u"@type"_s, u"sendMessage"_s},
                {u"chat_id"_s, target->chatId},
                {u"topic_id"_s, topic},
                {u"reply_to"_s,
                 QJsonObject{{u"@type"_s, u"inputMessageReplyToMessage"_s}, {u"message_id"_s, answered->messageId}}},
                {u"input_message_content"_s, content}};
            // The second attempt is made after the handler, guided by this flag, because C++ does
            // not allow co_await inside a catch block.
            bool sent = false;
            try {
                auto send = ChannelRequests::ask(m_account, request);
                co_await std::move(send);
                sent = true;
            } catch (const StaleAccountError &) {
                throw;
            } catch (const std::exception &) {}
            // The second attempt drops the topic and relies on reply_to alone. If it fails too,
            // the outer handlers deal with the error.
            if (!sent) {
                request.remove(u"topic_id"_s);
                auto again = ChannelRequests::ask(m_account, request);
                co_await std::move(again);
            }
        }
        if (!self)
            co_return;
        // The page is released before the reload, so a slow load does not block the next reply.
        m_sending = false;
        m_replyTo.reset();
        emit stateChanged();
        emit replySent();
        auto reload = loadComments();
        co_await std::move(reload);
    } catch (const StaleAccountError &) {
        if (self) {
            // After an account change there is no toast; only the sending flag is released.
            m_sending = false;
            emit stateChanged();
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_sending = false;
        emit stateChanged();
        toast(AppStrings::t(u"momentsReplyFailed"_s, {{u"value1"_s, failureText(e)}}));
    }
}

void ChannelPostDetailModel::likeComment(int commentRow)
{
    if (commentRow >= 0 && commentRow < m_rows.count())
        detach(like(m_rows.rows().at(commentRow).comment));
}

// Takes the comment by value: a reference into the rows could dangle once a reload changes them
// while the request is waiting. The new count comes from the reload, not from a local increment.
QCoro::Task<> ChannelPostDetailModel::like(ChannelPostComment comment)
{
    QPointer<ChannelPostDetailModel> self(this);
    try {
        auto add = ChannelRequests::ask(
            m_account,
            {{u"@type"_s, u"addMessageReaction"_s},
             {u"chat_id"_s, comment.chatId},
             {u"message_id"_s, comment.messageId},
             {u"reaction_type"_s, QJsonObject{{u"@type"_s, u"reactionTypeEmoji"_s}, {u"emoji"_s, u"👍"_s}}},
             {u"is_big"_s, false},
             {u"update_recent_reactions"_s, true}});
        co_await std::move(add);
        if (!self)
            co_return;
        auto reload = loadComments();
        co_await std::move(reload);
    } catch (const StaleAccountError &) {
    } catch (const std::exception &e) {
        if (self)
            toast(AppStrings::t(u"momentsLikeFailed"_s, {{u"value1"_s, failureText(e)}}));
    }
}

void ChannelPostDetailModel::likePost()
{
    if (m_started && m_post)
        detach(react(m_account, m_post));
}

// The comment's entities have no role in the rows, so text and entities are handed over together
// here. A null content or a row out of range is ignored.
void ChannelPostDetailModel::fillCommentText(int commentRow, TelegramRichTextModel *content) const
{
    if (!content || commentRow < 0 || commentRow >= m_rows.count())
        return;
    const ChannelPostComment &c = m_rows.rows().at(commentRow).comment;
    content->setContent(c.text, c.entities);
}

QCoro::Task<> ChannelPostDetailModel::loadMe()
{
    QPointer<ChannelPostDetailModel> self(this);
    try {
        auto me = ChannelRequests::ask(m_account, {{u"@type"_s, u"getMe"_s}});
        const QJsonObject user = co_await std::move(me);
        if (!self)
            co_return;
        const QString name = TDParse::userName(user).trimmed();
        // A blank name does not replace what myName() already shows.
        if (!name.isEmpty())
            m_myName = name;
        m_myPhoto = TDParse::smallPhoto(TdJson::obj(user, "profile_photo"_L1));
        emit stateChanged();
    } catch (const std::exception &) {}
}
