/*
 * Coroutines drive one sheet at a time: open stores the message, bumps m_session and starts load,
 * which finds the thread through resolveThread, fetches a page of history, resolves the senders
 * and fills the list. send goes through sendReply, which shares the cached thread and ends in
 * another load. After a co_await the code tests that the object is alive and, before touching the
 * sheet's state, that its session is still shown, since a close, another open or destruction may
 * have come in between. The tasks read m_message without a null check, so open must set it before
 * they start.
 */
#include "replies_sheet_model.h"

#include "chat_request.h"
#include "chat_view_model.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QLoggingCategory>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcConversation)

RepliesSheetModel::RepliesSheetModel(QObject *parent) : QObject(parent) {}

RepliesSheetModel::~RepliesSheetModel() = default;

void RepliesSheetModel::setChat(ChatViewModel *chat)
{
    if (chat == m_chat)
        return;
    // Closes before the swap, so that answers for the old chat fail serving() and cannot fill a
    // sheet of the new one.
    close();
    m_chat = chat;
    emit chatChanged();
}

TdClient *RepliesSheetModel::client() const
{
    // A chat wins over a client given through setClient. m_chat is a QPointer, so once the chat is
    // destroyed the later requests fall through to the other sources.
    if (m_chat)
        return m_chat->tdClient();
    return m_client ? m_client : ClientContext::of(this);
}

void RepliesSheetModel::setText(const QString &text)
{
    // An unchanged text emits nothing, so a field that writes back what it was just told does not
    // start another round.
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
}

QString RepliesSheetModel::emptyKey() const
{
    // The order of the tests matters. An empty list means nothing while loading, and a failed
    // reload keeps the earlier rows, so the failure has to be tested before the count.
    if (m_loading)
        return {};
    if (m_unavailable)
        return u"messageRepliesUnavailable"_s;
    return m_replies.count() == 0 ? u"messageRepliesEmpty"_s : QString();
}

void RepliesSheetModel::openFor(qint64 messageId)
{
    if (!m_chat)
        return;
    // An id the chat does not know leaves the sheet as it was, even when it is open on another
    // message.
    if (ChatMessagePtr message = m_chat->messageById(messageId))
        open(m_chat->chatId(), message, m_chat->title());
}

void RepliesSheetModel::open(qint64 chatId, ChatMessagePtr message, const QString &fallbackName)
{
    if (!message)
        return;
    // Also bumped when a sheet is already open: if message A loads under session 4 and B is
    // opened, B gets 5 and A's late answers no longer pass serving().
    ++m_session;
    m_chatId = chatId;
    m_message = std::move(message);
    m_fallbackName = fallbackName;
    m_shown = true;
    m_sending = false;
    // The cached thread belongs to the previous message; kept, it would send the next reply into
    // the wrong thread.
    m_thread.reset();
    m_replies.clear();
    m_text.clear();
    emit textChanged();
    // No changed() is emitted here, because load emits it before its first co_await; that is how
    // shown and messageId reach the view.
    detachTask(load(m_session));
}

void RepliesSheetModel::close()
{
    if (!m_shown)
        return;
    // Requests still under way finish unseen.
    ++m_session;
    m_shown = false;
    // The flags must be reset here, as the tasks that set them now return at their serving()
    // check. Message, rows and draft stay until the next open.
    m_loading = false;
    m_sending = false;
    emit changed();
}

void RepliesSheetModel::reload()
{
    // Runs under the same session, so a reply being sent stays valid. A thread found earlier is
    // reused, while a failed lookup is tried again because only success is cached.
    if (m_shown)
        detachTask(load(m_session));
}

QCoro::Task<std::optional<ThreadTarget>> RepliesSheetModel::resolveThread(quint64 session)
{
    // An empty result means either that no thread was found or that the session ended, so callers
    // test serving() before they treat it as a failure.
    if (m_thread)
        co_return m_thread;
    QPointer<RepliesSheetModel> self(this);
    const QJsonObject target{{u"chat_id"_s, m_chatId}, {u"message_id"_s, m_message->id}};
    QJsonObject properties = target;
    properties.insert(u"@type"_s, u"getMessageProperties"_s);
    const ChatAnswer props = co_await askChat(client(), properties, kRequestLimit);
    if (!self || !serving(session))
        co_return std::nullopt;
    // Only an explicit false ends the search. If the properties request fails or lacks the field,
    // getMessageThread decides.
    if (props && props.value->value("can_get_message_thread"_L1) == QJsonValue(false))
        co_return std::nullopt;
    QJsonObject threadRequest = target;
    threadRequest.insert(u"@type"_s, u"getMessageThread"_s);
    const ChatAnswer info = co_await askChat(client(), threadRequest, kRequestLimit);
    if (!self || !serving(session) || !info)
        co_return std::nullopt;
    // The chat comes from the answer and may differ from m_chatId: comments on a channel post live
    // in its discussion group.
    const auto chatId = TdJson::int64(*info.value, "chat_id"_L1);
    const auto threadId = TdJson::int64(*info.value, "message_thread_id"_L1);
    if (!chatId || !threadId || *threadId == 0)
        co_return std::nullopt;
    // Stored only after serving() held, so a late answer cannot put another message's thread into
    // the cache.
    m_thread = ThreadTarget{*chatId, *threadId};
    co_return m_thread;
}

QString RepliesSheetModel::untitledSenderName() { return AppStrings::t(u"topicChatUsers"_s); }

MessageSheetRow RepliesSheetModel::rowFor(const ChatMessagePtr &reply) const
{
    MessageSheetRow row{reply,
                        {},
                        0,
                        SheetTexts::trimmedOrPlaceholder(reply->text),
                        DateText::listLabelAt(reply->date, QDateTime::currentDateTime()),
                        false};
    TdClient *td = client();
    // Nothing is awaited here, so load has to resolve the senders first. One that is still unknown
    // gets the name carried by the reply, then its title, then the fallback; empty names are
    // skipped and the photo id stays 0.
    const std::optional<SheetSender> known = reply->senderId && td
        ? knownSheetSender(AccountSession::of(*td), *reply->senderId, untitledSenderName())
        : std::nullopt;
    if (known) {
        row.name = known->name;
        row.photoFileId = known->photoFileId;
    } else if (reply->senderName && !reply->senderName->isEmpty()) {
        row.name = *reply->senderName;
    } else if (reply->senderTitle && !reply->senderTitle->isEmpty()) {
        row.name = *reply->senderTitle;
    } else {
        row.name = m_fallbackName;
    }
    return row;
}

QCoro::Task<> RepliesSheetModel::load(quint64 session)
{
    QPointer<RepliesSheetModel> self(this);
    m_loading = true;
    m_unavailable = false;
    emit changed();
    const std::optional<ThreadTarget> thread = co_await resolveThread(session);
    // m_loading is left alone on purpose: close has already cleared it, or the load of a newer
    // open owns it.
    if (!self || !serving(session))
        co_return;
    // Unset means the replies are unavailable, while an empty list means there are none; emptyKey
    // shows a different text for each.
    std::optional<QList<ChatMessagePtr>> page;
    if (thread) {
        // Starting from message 0 with offset 0 yields the newest messages, so a longer thread
        // shows its latest page. The request names the commented message, not the thread's root.
        const QJsonObject request{{u"@type"_s, u"getMessageThreadHistory"_s},
                                  {u"chat_id"_s, m_chatId},
                                  {u"message_id"_s, m_message->id},
                                  {u"from_message_id"_s, 0},
                                  {u"offset"_s, 0},
                                  {u"limit"_s, kPageLimit}};
        const ChatAnswer history = co_await askChat(client(), request, kRequestLimit);
        if (!self || !serving(session))
            co_return;
        if (history)
            page = sheetMessages(*history.value);
    }
    if (!page) {
        // The rows of an earlier load are kept; m_unavailable alone stops send and changes the
        // empty text.
        m_loading = false;
        m_unavailable = true;
        emit changed();
        co_return;
    }
    // For a post with id 5 in chat 10, a reply with id 5 in chat 20 is kept, because both chat and
    // id must match.
    QList<ChatMessagePtr> replies;
    // Message ids are per chat: a reply in the discussion group may share the post's id.
    const auto isPost = [&](const ChatMessage &m) { return m.chatId == m_chatId && m.id == m_message->id; };
    // thread can be dereferenced here, since page is set only in the branch that had one.
    const auto isRoot
        = [&](const ChatMessage &m) { return m.chatId == thread->chatId && m.id == thread->messageThreadId; };
    for (const ChatMessagePtr &m : *page) {
        if (!m->isService && !isPost(*m) && !isRoot(*m))
            replies.append(m);
    }
    // Oldest first; TDLib answers newest first, and replies of the same second keep their ids' order.
    std::sort(replies.begin(), replies.end(), [](const ChatMessagePtr &a, const ChatMessagePtr &b) {
        // Date first, then id: (100, 7), (100, 5), (90, 9) become (90, 9), (100, 5), (100, 7).
        return std::pair(a->date, a->id) < std::pair(b->date, b->id);
    });
    // A sender that failed is asked for again by the next load, not by each of its replies.
    QSet<qint64> asked;
    for (const ChatMessagePtr &reply : replies) {
        // client() is asked for in each round, because the chat may have gone away during the
        // previous wait.
        if (!reply->senderId || asked.contains(*reply->senderId) || !client())
            continue;
        const qint64 senderId = *reply->senderId;
        // Marked before the wait and whatever its outcome, so thirty replies by three senders
        // cause three lookups.
        asked.insert(senderId);
        co_await resolveSheetSender(&AccountSession::of(*client()), senderId, untitledSenderName());
        if (!self || !serving(session))
            co_return;
    }
    // Rows are built only after the last sender was awaited, because rowFor just reads what is
    // known by then.
    QList<MessageSheetRow> rows;
    for (const ChatMessagePtr &reply : replies)
        rows.append(rowFor(reply));
    m_replies.setRows(rows);
    m_loading = false;
    emit changed();
    // Comes after setRows, so that the view already holds the rows it is to scroll to.
    emit scrollToEndRequested();
}

void RepliesSheetModel::send()
{
    const QString text = m_text.trimmed();
    if (!m_shown || text.isEmpty() || m_sending || m_unavailable)
        return;
    // The task gets its own trimmed copy, so typing on while it runs does not change what is
    // posted.
    detachTask(sendReply(m_session, text));
}

QCoro::Task<> RepliesSheetModel::sendReply(quint64 session, QString text)
{
    QPointer<RepliesSheetModel> self(this);
    // Held apart from m_message, which another open may replace during the wait; the reply must
    // count on the message it was written for.
    const ChatMessagePtr message = m_message;
    const std::optional<ThreadTarget> thread = co_await resolveThread(session);
    if (!self || !serving(session))
        co_return;
    if (!thread) {
        emit toastRequested(AppStrings::t(u"momentsReplyUnavailable"_s));
        co_return;
    }
    m_sending = true;
    // Both signals are needed: sending is announced by changed, canSend by textChanged.
    emit changed();
    emit textChanged();
    const QJsonObject content{{u"@type"_s, u"inputMessageText"_s},
                              {u"text"_s, QJsonObject{{u"@type"_s, u"formattedText"_s}, {u"text"_s, text}}}};
    // Into the thread as a topic, else as a reply to its root. Posting into the chat of the
    // commented message instead would publish a channel post, so there is no third form.
    const QJsonObject forms[] = {
        {{u"@type"_s, u"sendMessage"_s},
         {u"chat_id"_s, thread->chatId},
         {u"topic_id"_s,
          QJsonObject{{u"@type"_s, u"messageTopicThread"_s}, {u"message_thread_id"_s, thread->messageThreadId}}},
         {u"input_message_content"_s, content}},
        {{u"@type"_s, u"sendMessage"_s},
         {u"chat_id"_s, thread->chatId},
         {u"reply_to"_s,
          QJsonObject{{u"@type"_s, u"inputMessageReplyToMessage"_s}, {u"message_id"_s, thread->messageThreadId}}},
         {u"input_message_content"_s, content}},
    };
    QString error;
    bool sent = false;
    // The second form goes out only when the first got no answer, and the loop stops at the first
    // success, so that a reply is not posted twice.
    for (const QJsonObject &form : forms) {
        const ChatAnswer answer = co_await askChat(client(), form, kRequestLimit);
        // Only the object's life is tested here, not the session: a reply under way when the sheet
        // closes is still finished and counted.
        if (!self)
            co_return;
        if (answer) {
            sent = true;
            break;
        }
        error = answer.error;
        qCDebug(lcConversation) << "reply form refused:" << error;
    }
    // Must stand before the serving() test, or a reply posted after closing would not be counted.
    if (sent)
        countReply(message);
    if (!serving(session))
        co_return;
    m_sending = false;
    emit changed();
    emit textChanged();
    if (!sent) {
        // Shows the error of the last form tried. The draft stays in the field for another
        // attempt.
        emit toastRequested(AppStrings::t(u"momentsReplyFailed"_s, {{u"value1"_s, error}}));
        co_return;
    }
    // The field is emptied only after success; the reload then fetches the new reply instead of a
    // row being made by hand.
    setText(QString());
    co_await load(session);
}

void RepliesSheetModel::countReply(ChatMessagePtr message)
{
    // Without a chat model, as after a direct open, the record is counted up here. The signal
    // carries this message's id, since the sheet may show another by now.
    if (m_chat)
        m_chat->countSentComment(message);
    else
        ++message->commentCount;
    emit replySent(message->id);
}

void RepliesSheetModel::fillReplyText(int row, TelegramRichTextModel *content) const
{
    if (!content || row < 0 || row >= m_replies.count())
        return;
    const ChatMessage &m = *m_replies.rows().at(row).message;
    // Trimmed by index, not with trimmed(), because the entities have to be shifted by the same
    // start.
    qsizetype start = 0;
    qsizetype end = m.text.size();
    while (start < end && m.text.at(start).isSpace())
        ++start;
    while (end > start && m.text.at(end - 1).isSpace())
        --end;
    // Blank text meets here with start at the end; the placeholder gets no entities.
    if (start == end) {
        content->setContent(SheetTexts::trimmedOrPlaceholder(QString()), {});
        return;
    }
    // Entities keep their letters: cut to the trimmed text and moved with it.
    QList<MessageTextEntity> entities;
    for (MessageTextEntity e : m.textEntities) {
        if (e.offset < 0 || e.offset >= end || e.length <= 0)
            continue;
        // Clips the entity to [start, end). In "  hi all " start is 2 and end 8, so an entity at 0
        // of length 4 covers 2 to 4 and becomes offset 0, length 2.
        const qint64 from = std::max<qint64>(e.offset, start);
        // The length is capped before the addition, so a huge one cannot overflow: offset 3 with
        // end 8 gives at most 11, cut to 8.
        const qint64 to = std::min<qint64>(e.offset + std::min<qint64>(e.length, end), end);
        // Drops an entity that lay wholly in the leading blanks, such as offset 0, length 1 with
        // start 2.
        if (from >= to)
            continue;
        e.offset = from - start;
        e.length = to - from;
        entities.append(e);
    }
    content->setContent(m.text.mid(start, end - start), entities);
}
