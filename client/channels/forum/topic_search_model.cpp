/*
 * Searches a forum's messages while the user types. setQuery stores the text and starts debounce,
 * which waits for the quiet time and then calls run; run asks TDLib, parses the answer and
 * replaces the results. Two checks hold back outdated work: the m_typed counter stops a wait that
 * a later change overtook, and run compares its text with the field's before it uses an answer.
 * Clearing the field empties the results at once without a request.
 */
#include "topic_search_model.h"

#include "chats/detached_task.h"
#include "components/client_context.h"
#include "components/date_text.h"
#include "l10n/app_strings.h"
#include "platform/clock.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcForum)

namespace {

using namespace Qt::StringLiterals;

} // namespace

TopicSearchModel::TopicSearchModel(QObject *parent) : TopicSearchModel(nullptr, parent) {}

TopicSearchModel::TopicSearchModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client) {}

// Falls back to the engine's client when none was given, and also once a given one has been
// destroyed, as QPointer then reads null.
TdClient *TopicSearchModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

// Just stores the id; run reads it when it builds its request.
void TopicSearchModel::setChatId(qint64 chatId)
{
    if (m_chatId == chatId)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void TopicSearchModel::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}

void TopicSearchModel::setQuery(const QString &text)
{
    if (m_query == text)
        return;
    m_query = text;
    emit queryChanged();
    // Counted before the empty check, so clearing the field also stops a wait still running.
    const quint64 typed = ++m_typed;
    if (text.trimmed().isEmpty()) {
        // An empty field shows nothing, and no search still running keeps the indicator.
        m_results.clear();
        emit resultsChanged();
        setLoading(false);
        return;
    }
    detach(debounce(typed, text));
}

// Typing "a" and then "ab" within 300 ms starts two waits, numbered 1 and 2. When the first wakes,
// m_typed is 2, so it ends and only "ab" is searched. The query is taken by value because the
// coroutine outlives its caller.
QCoro::Task<> TopicSearchModel::debounce(quint64 typed, QString query)
{
    QPointer<TopicSearchModel> self(this);
    auto quiet = Clock::shared().sleep(kQuietTime);
    co_await std::move(quiet);
    // The test of self must come first: m_typed belongs to an object that may be gone after the
    // wait.
    if (!self || typed != m_typed)
        co_return;
    auto search = run(std::move(query));
    co_await std::move(search);
}

QCoro::Task<> TopicSearchModel::run(QString query)
{
    QPointer<TopicSearchModel> self(this);
    setLoading(true);
    TdClient *c = client();
    if (!c) {
        setLoading(false);
        co_return;
    }
    // Names no topic, which makes the search cover the whole forum. Starting from message id 0,
    // TDLib begins with the newest message; one page of kLimit is asked for.
    const QJsonObject request{{u"@type"_s, u"searchChatMessages"_s},
                              {u"chat_id"_s, m_chatId},
                              {u"query"_s, query},
                              {u"sender_id"_s, QJsonValue::Null},
                              {u"from_message_id"_s, 0},
                              {u"offset"_s, 0},
                              {u"limit"_s, kLimit},
                              {u"filter"_s, QJsonObject{{u"@type"_s, u"searchMessagesFilterEmpty"_s}}}};
    QJsonObject answer;
    bool failed = false;
    try {
        auto asking = c->query(request);
        answer = co_await std::move(asking);
    } catch (const std::exception &e) {
        qCInfo(lcForum) << "forum search failed:" << e.what();
        // Just noted here, because self has not been tested yet and no member may be touched.
        failed = true;
    }
    if (!self)
        co_return;
    // A late answer for an earlier text changes nothing: the search of the text in the field
    // ends the indicator.
    if (query != m_query)
        co_return;
    // A failed search ends the indicator and leaves the earlier results in place.
    if (failed) {
        setLoading(false);
        co_return;
    }
    QList<ChatMessagePtr> found;
    for (const QJsonValue &v : answer.value("messages"_L1).toArray()) {
        ChatMessagePtr m;
        // Caught per message, so one that cannot be parsed is left out and the rest still show.
        try {
            m = TDParse::message(v.toObject());
        } catch (const std::exception &) {}
        if (m && !m->isService)
            found << m;
    }
    // Results change before the indicator ends, so a view never sees the old list as the finished
    // answer.
    m_results = found;
    emit resultsChanged();
    setLoading(false);
}

QString TopicSearchModel::countsLine(const ChatMessage &message)
{
    qint64 reactions = 0;
    for (const MessageReaction &r : message.reactions)
        reactions += r.totalCount;
    return AppStrings::t(
        u"topicChatLikeCommentSummary"_s,
        {{u"value1"_s, QString::number(reactions)}, {u"value2"_s, QString::number(message.commentCount)}});
}

// Built anew on each read. One time is taken for the whole list, so all date labels refer to the
// same moment, and an id of 0 stands for an absent image, thumbnail or sender photo.
QVariantList TopicSearchModel::results() const
{
    const QDateTime now = QDateTime::currentDateTime();
    QVariantList out;
    for (const ChatMessagePtr &m : m_results) {
        const QString author
            = m->senderName && !m->senderName->isEmpty() ? *m->senderName : AppStrings::t(u"topicChatUsers"_s);
        out << QVariantMap{{u"messageId"_s, m->id},
                           {u"author"_s, author},
                           {u"text"_s, m->text.trimmed()},
                           {u"hasImage"_s, bool(m->image)},
                           {u"imageFileId"_s, m->image ? m->image->id : 0},
                           {u"imageThumbnailId"_s, m->image && m->image->thumbnail ? m->image->thumbnail->id : 0},
                           {u"imageMiniThumb"_s, m->image ? m->image->miniThumb.value_or(QByteArray()) : QByteArray()},
                           {u"dateLabel"_s, DateText::listLabelAt(m->date, now)},
                           {u"counts"_s, countsLine(*m)},
                           {u"avatarFileId"_s, m->senderPhoto ? m->senderPhoto->id : 0}};
    }
    return out;
}
