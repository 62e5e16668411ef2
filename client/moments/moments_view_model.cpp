#include "moments_view_model.h"

#include "components/client_context.h"
#include "components/date_text.h"
#include "components/photo_avatar.h"
#include "l10n/app_strings.h"
#include "platform/time_limit.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcMoments, "vesk.moments")

using namespace Qt::StringLiterals;

// The active stories one client has sent, by chat, for the life of that client. Once TDLib
// said everything is loaded it sends each chat's stories no more, so a later view starts from
// these instead of asking again.
class MomentsViewModel::AccountStories : public QObject {
public:
    explicit AccountStories(TdClient &client) : QObject(&client)
    {
        client.updates().subscribe(this, QStringList{u"updateChatActiveStories"_s}, [this](const QJsonObject &update) {
            if (std::optional<Update> read = readUpdate(update)) {
                m_order.removeOne(read->chatId);
                if (read->storyIds.isEmpty()) {
                    m_latest.remove(read->chatId);
                } else {
                    m_order << read->chatId;
                    m_latest.insert(read->chatId, *read);
                }
            }
        });
    }
    // In the order they came.
    QList<Update> updates() const
    {
        QList<Update> out;
        for (qint64 chatId : m_order)
            out << m_latest.value(chatId);
        return out;
    }
    bool complete = false;

private:
    QHash<qint64, Update> m_latest;
    QList<qint64> m_order;
};

MomentsViewModel::AccountStories &MomentsViewModel::accountStories(TdClient &client)
{
    static QHash<const TdClient *, QPointer<AccountStories>> byClient;
    QPointer<AccountStories> &stories = byClient[&client];
    if (!stories)
        stories = new AccountStories(client);
    return *stories;
}

MomentsViewModel::MomentsViewModel(QObject *parent) : MomentsViewModel(nullptr, parent) {}

MomentsViewModel::MomentsViewModel(TdClient *client, QObject *parent) : KeyedListModel(parent), m_client(client) {}

TdClient &MomentsViewModel::client() const { return TdClient::given(m_client ? m_client : ClientContext::of(this)); }

const QList<MomentsViewModel::Field> &MomentsViewModel::fields() const
{
    static const QList<Field> fields{
        {ChatIdRole, "chatId", [](const StoryGroup &g) -> QVariant { return g.chatId; }},
        {TitleRole, "title", [](const StoryGroup &g) -> QVariant { return g.title; }},
        {PhotoFileIdRole, "photoFileId", [](const StoryGroup &g) -> QVariant { return g.photo ? g.photo->id : 0; }},
        {MiniThumbnailRole, "miniThumbnail",
         [](const StoryGroup &g) -> QVariant {
             return g.photo && g.photo->miniThumb ? *g.photo->miniThumb : QByteArray();
         }},
        {StoryIdsRole, "storyIds",
         [](const StoryGroup &g) -> QVariant {
             QVariantList ids;
             for (qint64 id : g.storyIds)
                 ids << id;
             return ids;
         }},
        {HasUnreadRole, "hasUnread", [](const StoryGroup &g) -> QVariant { return g.hasUnread; }},
        {CountTextRole, "countText",
         [](const StoryGroup &g) -> QVariant {
             const QString n = QString::number(g.storyIds.size());
             return AppStrings::t(u"momentsNewPostsCount"_s, {{u"value1"_s, n}, {u"value"_s, n}});
         }},
        {DateTextRole, "dateText",
         [](const StoryGroup &g) -> QVariant {
             return DateText::listLabelAt(g.latestDate, QDateTime::currentDateTime());
         }},
    };
    return fields;
}

std::optional<MomentsViewModel::Update> MomentsViewModel::readUpdate(const QJsonObject &update)
{
    const std::optional<QJsonObject> active = TdJson::obj(update, "active_stories"_L1);
    if (!active)
        return std::nullopt;
    Update out;
    out.chatId = TdJson::integer(*active, "chat_id"_L1).value_or(0);
    out.order = TdJson::integer(*active, "order"_L1).value_or(0);
    const qint64 maxRead = TdJson::integer(*active, "max_read_story_id"_L1).value_or(0);
    for (const QJsonObject &story : TdJson::objects(*active, "stories"_L1).value_or(QList<QJsonObject>{})) {
        const std::optional<qint64> id = TdJson::integer(story, "story_id"_L1);
        if (!id)
            continue;
        out.storyIds << *id;
        out.hasUnread = out.hasUnread || *id > maxRead;
        out.latestDate = std::max(out.latestDate, TdJson::integer(story, "date"_L1).value_or(0));
    }
    return out;
}

void MomentsViewModel::start()
{
    if (m_started)
        return;
    m_started = true;
    m_loading = true;
    emit loadingChanged();
    AccountStories &known = accountStories(client());
    client().updates().subscribe(this, QStringList{u"updateChatActiveStories"_s}, &MomentsViewModel::handle);
    const QList<Update> earlier = known.updates();
    for (const Update &update : earlier) {
        const quint64 sequence = ++m_nextSequence;
        m_sequence.insert(update.chatId, sequence);
        apply(update, sequence);
    }
    if (!known.complete)
        loadAll();
    else if (earlier.isEmpty())
        endLoading();
}

QVariantList MomentsViewModel::storyIdsOf(qint64 chatId) const
{
    const int row = indexOf(chatId);
    return row < 0 ? QVariantList() : data(index(row), StoryIdsRole).toList();
}

void MomentsViewModel::endLoading()
{
    if (!m_loading)
        return;
    m_loading = false;
    emit loadingChanged();
}

QCoro::Task<> MomentsViewModel::loadAll()
{
    QPointer<MomentsViewModel> self(this);
    QPointer<AccountStories> known(&accountStories(client()));
    for (int attempt = 0; attempt < kMaxLoads; ++attempt) {
        bool ok = true;
        try {
            const QJsonObject request{{"@type", "loadActiveStories"},
                                      {"story_list", QJsonObject{{"@type", "storyListMain"}}}};
            co_await awaitWithin(client().query(request), kLoadLimit, u"loadActiveStories"_s);
        } catch (const std::exception &error) {
            // TDLib answers 404 once every chat was loaded.
            qCDebug(lcMoments) << "loadActiveStories ended:" << error.what();
            ok = false;
            if (const auto *td = dynamic_cast<const TdError *>(&error); td && td->code() == 404 && known)
                known->complete = true;
        }
        if (!self)
            co_return;
        endLoading();
        if (!ok)
            co_return;
    }
}

void MomentsViewModel::handle(const QJsonObject &update)
{
    std::optional<Update> read = readUpdate(update);
    if (!read)
        return;
    const quint64 sequence = ++m_nextSequence;
    m_sequence.insert(read->chatId, sequence);
    if (read->storyIds.isEmpty()) {
        m_groups.remove(read->chatId);
        publish();
        endLoading();
        return;
    }
    apply(std::move(*read), sequence);
}

QCoro::Task<> MomentsViewModel::apply(Update update, quint64 sequence)
{
    QPointer<MomentsViewModel> self(this);
    QString title;
    std::optional<TdFileRef> photo;
    try {
        const QJsonObject request{{"@type", "getChat"}, {"chat_id", update.chatId}};
        const QJsonObject chat = co_await client().query(request);
        title = TdJson::str(chat, "title"_L1).value_or(QString());
        photo = TDParse::smallPhoto(TdJson::obj(chat, "photo"_L1));
    } catch (const std::exception &error) {
        qCInfo(lcMoments) << "getChat for a story chat failed:" << error.what();
    }
    if (!self)
        co_return;
    // A later update for the chat (one that removed it among them) wins over this answer.
    if (m_sequence.value(update.chatId) != sequence)
        co_return;
    if (title.isEmpty()) {
        const auto earlier = m_groups.constFind(update.chatId);
        title = earlier != m_groups.cend() ? earlier->title : AppStrings::t(u"momentsUnknown"_s);
    }
    m_groups.insert(
        update.chatId,
        StoryGroup{update.chatId, title, photo, update.storyIds, update.hasUnread, update.order, update.latestDate});
    publish();
    endLoading();
}

void MomentsViewModel::publish()
{
    QList<StoryGroup> groups = m_groups.values();
    // Equal orders fall back to the chat id, so the rows do not swap from one publish to the next.
    std::sort(groups.begin(), groups.end(), [](const StoryGroup &a, const StoryGroup &b) {
        return a.order != b.order ? a.order > b.order : a.chatId < b.chatId;
    });
    const int before = count();
    setRows(std::move(groups));
    if (count() != before)
        emit countChanged();
}
