/*
 * Loads the replies to one post through the feed's client and publishes them as QML rows, and
 * passes new replies to the feed for sending. Plain and rich replies meet in sendReply, which on
 * success clears the field and runs load again. The work is done in coroutines during which this
 * object or the feed may be destroyed, so both are held in QPointers and tested again after a wait
 * before members are touched.
 */
#include "topic_comments_model.h"

#include "chat/composer/rich_text_composer_model.h"
#include "chats/detached_task.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"
#include "topic_chat_view_model.h"
#include "topic_post_rules.h"

#include <QDateTime>

namespace {

using namespace Qt::StringLiterals;

} // namespace

// A null feed is accepted: the chat id is then 0, and load and sendReply end without a request.
TopicCommentsModel::TopicCommentsModel(TopicChatViewModel *feed, qint64 topicId, ChatMessagePtr post,
                                       std::optional<TopicSenderInfo> postSender, QObject *parent)
    : QObject(parent),
      m_feed(feed),
      m_chatId(feed ? feed->chatId() : 0),
      m_topicId(topicId),
      m_post(std::move(post)),
      m_postSender(std::move(postSender))
{
    if (feed)
        m_pagePrompts.setPage(feed->page());
}

TopicCommentsModel::~TopicCommentsModel() = default;

// The loaded list is capped at kLimit, so a post counting 57 comments with 40 loaded shows 57;
// with a count of 2 and 3 loaded replies it shows 3.
int TopicCommentsModel::shownCount() const { return int(std::max<qint64>(m_post->commentCount, m_comments.size())); }

QString TopicCommentsModel::title() const
{
    return AppStrings::t(u"topicChatCommentCount"_s, {{u"value1"_s, QString::number(shownCount())}});
}

QVariantList TopicCommentsModel::comments() const
{
    const QString fallback = m_postSender ? m_postSender->title : AppStrings::t(u"topicChatUsers"_s);
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList out;
    for (const ChatMessagePtr &c : m_comments) {
        // Points into m_senders, which nothing changes during this loop; it stays null for a reply
        // without a sender id or with a failed lookup.
        const TopicSenderInfo *sender = nullptr;
        if (c->senderId) {
            const auto it = m_senders.constFind(*c->senderId);
            if (it != m_senders.cend())
                sender = &*it;
        }
        out << QVariantMap{{u"messageId"_s, c->id},
                           {u"author"_s, TopicPostRules::authorName(sender, *c, fallback)},
                           {u"text"_s, c->text},
                           {u"dateLabel"_s, DateText::listLabelAt(c->date, now)},
                           {u"avatarFileId"_s, sender && sender->photo ? sender->photo->id : 0}};
    }
    return out;
}

void TopicCommentsModel::setText(const QString &text)
{
    if (m_text == text)
        return;
    // Taken before the change so that sendStateChanged fires only when the answer flips: going
    // from empty to "a" emits it, from "a" to "ab" does not.
    const bool could = canSend();
    m_text = text;
    emit textChanged();
    if (could != canSend())
        emit sendStateChanged();
}

void TopicCommentsModel::setSending(bool on)
{
    if (m_sending == on)
        return;
    m_sending = on;
    emit sendingChanged();
    emit sendStateChanged();
}

void TopicCommentsModel::start() { detach(load()); }

// A failed request is swallowed and leaves the earlier comments in place. The new list is
// published only after the sender lookups, so rows appear with their authors.
QCoro::Task<> TopicCommentsModel::load()
{
    QPointer<TopicCommentsModel> self(this);
    try {
        if (!m_feed)
            throw std::runtime_error("The feed is gone");
        const QJsonObject request{{u"@type"_s, u"getMessageThreadHistory"_s},
                                  {u"chat_id"_s, m_chatId},
                                  {u"message_id"_s, m_post->id},
                                  {u"from_message_id"_s, 0},
                                  {u"offset"_s, 0},
                                  {u"limit"_s, kLimit}};
        const QJsonObject answer = co_await m_feed->ask(request);
        if (!self)
            co_return;
        QList<ChatMessagePtr> kept;
        for (const QJsonValue &v : answer.value("messages"_L1).toArray()) {
            ChatMessagePtr m;
            // Caught per message, so one that cannot be parsed stays null and is dropped without
            // losing the rest.
            try {
                m = TDParse::message(v.toObject());
            } catch (const std::exception &) {}
            if (m && !m->isService && m->id != m_post->id && !TopicPostRules::commentText(*m).isEmpty())
                kept << m;
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const ChatMessagePtr &a, const ChatMessagePtr &b) { return a->date < b->date; });
        // One lookup after the other; the feed's cache answers the known ones at once.
        for (const ChatMessagePtr &m : kept) {
            // If the feed goes away midway, the remaining lookups are skipped but the replies are
            // still published.
            if (!m_feed || !m->senderId)
                continue;
            const std::optional<TopicSenderInfo> sender = co_await m_feed->loadSender(m->senderId);
            if (!self)
                co_return;
            if (sender)
                m_senders.insert(*m->senderId, *sender);
        }
        m_comments = kept;
        emit commentsChanged();
    } catch (const std::exception &) {}
    // Also reached after an exception, when this object may already be gone. m_loading is never
    // set back to true, so the reload after a reply does not show the loading state again.
    if (self && m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
}

void TopicCommentsModel::sendPlain() { detach(sendReply(m_text.trimmed(), {})); }

void TopicCommentsModel::openRichReply()
{
    if (m_richComposer)
        return;
    RichTextComposerModel::Options options;
    options.submitKey = u"composerSend"_s;
    options.hintKey = u"topicChatBeKindPrompt"_s;
    options.allowMedia = false;
    auto *sheet = new RichTextComposerModel(m_text, options, this);
    m_richComposer = sheet;
    // The result is only a reference, but sendReply takes its arguments by value, so the coroutine
    // keeps its own copies.
    connect(sheet, &RichTextComposerModel::finished, this,
            [this](const RichTextComposerResult &result) { detach(sendReply(result.text, result.entities)); });
    connect(sheet, &RichTextComposerModel::answered, this, [this, sheet] {
        if (m_richComposer == sheet) {
            m_richComposer = nullptr;
            emit richComposerChanged();
        }
        // Deferred because the sheet is still emitting this signal.
        sheet->deleteLater();
    });
    emit richComposerChanged();
}

int TopicCommentsModel::insertMention(int position)
{
    // With "hi", position 1 gives "h@i" and returns 2; position -1 gives "hi@" and returns 3.
    const int at = position >= 0 && position <= m_text.size() ? position : int(m_text.size());
    setText(m_text.left(at) + u'@' + m_text.mid(at));
    return at + 1;
}

QCoro::Task<> TopicCommentsModel::sendReply(QString text, QJsonArray entities)
{
    if (text.trimmed().isEmpty() || m_sending || !m_feed)
        co_return;
    QPointer<TopicCommentsModel> self(this);
    QPointer<TopicChatViewModel> feed(m_feed);
    // Set before the first wait, so a second call made meanwhile returns at the check above.
    setSending(true);
    // The feed sends and counts the reply, so that a sheet closed meanwhile still counts it.
    try {
        co_await feed->sendReply(m_post->id, text, entities);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The text is left in the field, so the user can try again.
        setSending(false);
        prompts().toast(AppStrings::t(u"momentsReplyFailed"_s, {{u"value1"_s, failureText(e)}}));
        co_return;
    }
    if (!self)
        co_return;
    setSending(false);
    setText(QString());
    // The title is read again at once, without depending on the reload, which emits nothing when
    // it fails.
    emit commentsChanged();
    co_await load();
}
