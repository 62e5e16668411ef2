/*
 * Takes typed text to a published list of hits. setQuery hands a changed text to debounce, which
 * sleeps and then calls run; runNow goes to run directly. run starts searchChannel for the
 * channels, gathers and sorts the answers and passes them to the base list through publish. The
 * coroutines are detached and can outlive the model, so those that touch it after a wait hold a
 * QPointer and test it first.
 */
#include "channel_feed_search_model.h"

#include "channel_post_detail_model.h"
#include "chats/detached_task.h"
#include "platform/clock.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QPointer>
#include <vector>

using namespace Qt::StringLiterals;

ChannelFeedSearchModel::ChannelFeedSearchModel(TdClient *client, QList<ChatSummaryPtr> chats, QObject *parent)
    : ChannelPostListModel(client, parent),
      m_chats(std::move(chats))
{
    // bodyState depends on the row count too, so a count change must raise stateChanged or a
    // binding would keep the old word.
    connect(this, &ChannelPostListModel::countChanged, this, &ChannelFeedSearchModel::stateChanged);
}

QList<ChatSummaryPtr> ChannelFeedSearchModel::searchedChannels() const
{
    QList<ChatSummaryPtr> out;
    for (const ChatSummaryPtr &c : m_chats) {
        if (c && c->kind == ChatKind::channel)
            out << c;
    }
    return out;
}

QString ChannelFeedSearchModel::bodyState() const
{
    if (searchedChannels().isEmpty())
        return u"noChannels"_s;
    // The spinner needs an empty list, so earlier hits stay on show while a new text is searched.
    if (m_searching && count() == 0)
        return u"spinner"_s;
    if (!m_query.trimmed().isEmpty())
        return count() > 0 ? u"results"_s : u"none"_s;
    return u"idle"_s;
}

void ChannelFeedSearchModel::setSearching(bool on)
{
    if (on == m_searching)
        return;
    m_searching = on;
    emit stateChanged();
}

void ChannelFeedSearchModel::setQuery(const QString &text)
{
    if (text == m_query)
        return;
    m_query = text;
    emit queryChanged();
    // Typing "a" then "ab" in a new model within the quiet time gives tickets 1 and 2; the first
    // debounce wakes, finds m_typed at 2 and ends. Emptying the field raises it too.
    const quint64 typed = ++m_typed;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        setSearching(false);
        publish({});
        emit stateChanged();
        return;
    }
    emit stateChanged();
    detach(debounce(typed, trimmed));
}

void ChannelFeedSearchModel::runNow()
{
    const QString trimmed = m_query.trimmed();
    // An empty field shows no hits: nothing to ask.
    if (!trimmed.isEmpty())
        detach(run(trimmed));
}

QCoro::Task<> ChannelFeedSearchModel::debounce(quint64 typed, QString query)
{
    QPointer<ChannelFeedSearchModel> self(this);
    auto quiet = Clock::shared().sleep(kQuietTime);
    co_await std::move(quiet);
    // self is tested first, because m_typed is read through this, which may be gone after the
    // sleep.
    if (!self || typed != m_typed)
        co_return;
    auto search = run(std::move(query));
    co_await std::move(search);
}

QCoro::Task<> ChannelFeedSearchModel::run(QString query)
{
    QPointer<ChannelFeedSearchModel> self(this);
    const QList<ChatSummaryPtr> channels = searchedChannels();
    if (channels.isEmpty()) {
        setSearching(false);
        publish({});
        co_return;
    }
    setSearching(true);
    const ChannelAccount account = ChannelAccount::active(client(), m_limit);
    // QCoro tasks start when called, so filling this vector sets the searches going side by side;
    // the loop after it collects their results in channel order.
    std::vector<QCoro::Task<QList<ChannelPostPtr>>> searches;
    for (const ChatSummaryPtr &c : channels)
        searches.push_back(searchChannel(account, c, query));
    QList<ChannelPostPtr> hits;
    for (auto &search : searches) {
        hits += co_await std::move(search);
        if (!self)
            co_return;
    }
    if (query != m_query.trimmed() || !account.isCurrent())
        co_return;
    // Stable, so hits of equal date keep the channel order.
    std::stable_sort(hits.begin(), hits.end(), [](const ChannelPostPtr &a, const ChannelPostPtr &b) {
        return a->message->date > b->message->date;
    });
    // Cut after sorting, so the oldest go: five channels with 30 hits each give 150, and the
    // oldest 30 are dropped.
    if (hits.size() > kResultLimit)
        hits.resize(kResultLimit);
    publish(hits);
    setSearching(false);
    emit stateChanged();
    for (const ChannelPostPtr &p : hits) {
        if (ChannelPosts::isSelfPost(*p)) {
            p->authorName.reset();
            p->authorPhoto.reset();
        } else if (!p->authorName) {
            detach(resolveAuthor(p));
        }
    }
}

QCoro::Task<QList<ChannelPostPtr>> ChannelFeedSearchModel::searchChannel(ChannelAccount account, ChatSummaryPtr chat,
                                                                         QString query)
{
    QList<ChannelPostPtr> hits;
    try {
        auto search = ChannelRequests::ask(account,
                                           {{u"@type"_s, u"searchChatMessages"_s},
                                            {u"chat_id"_s, chat->id},
                                            {u"query"_s, query},
                                            {u"sender_id"_s, QJsonValue::Null},
                                            {u"from_message_id"_s, 0},
                                            {u"offset"_s, 0},
                                            {u"limit"_s, kChannelLimit},
                                            {u"filter"_s, QJsonObject{{u"@type"_s, u"searchMessagesFilterEmpty"_s}}}});
        const QJsonObject answer = co_await std::move(search);
        for (const QJsonObject &o : TdJson::objects(answer, "messages"_L1).value_or(QList<QJsonObject>())) {
            if (ChannelRequests::objectChatId(o).value_or(chat->id) != chat->id)
                continue;
            const ChatMessagePtr m = TDParse::message(o);
            if (!m || m->isService)
                continue;
            hits << std::make_shared<ChannelPost>(chat, m);
        }
    } catch (const std::exception &) {
        // A failed channel ends as an empty list; without the catch the exception would leave run
        // and lose the other channels' hits.
        hits.clear();
    }
    co_return hits;
}

// The shared pointer keeps the post alive, so its author is written even when the model is gone;
// telling the row needs the model. A lookup without a name changes nothing.
QCoro::Task<> ChannelFeedSearchModel::resolveAuthor(ChannelPostPtr post)
{
    QPointer<ChannelFeedSearchModel> self(this);
    auto lookup = ChannelRequests::postAuthor(ChannelAccount::active(client(), m_limit), post->message);
    const std::optional<ChannelRequests::Author> author = co_await std::move(lookup);
    if (!author || !author->name)
        co_return;
    post->authorName = author->name;
    post->authorPhoto = author->photo;
    if (self)
        postChanged(post.get());
}

void ChannelFeedSearchModel::like(int row)
{
    if (const ChannelPostPtr post = postAt(row); post && client())
        detach(react(ChannelAccount::active(client(), m_limit), post));
}

// The detail model gets no parent here, so it belongs to the caller. Null for a row without a
// post.
ChannelPostDetailModel *ChannelFeedSearchModel::detailFor(int row)
{
    const ChannelPostPtr post = postAt(row);
    if (!post)
        return nullptr;
    // Hits are the search's own: the detail resolves its thread into them, not the feed's.
    auto *detail = new ChannelPostDetailModel(client(), post);
    detail->setRequestLimit(m_limit);
    return detail;
}
