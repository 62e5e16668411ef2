#include "moments_hub_model.h"

#include "chats/chat_list_view_model.h"
#include "components/client_context.h"
#include "components/decoy_state.h"
#include "l10n/app_strings.h"

#include <QHash>
#include <QVariantMap>

using namespace Qt::StringLiterals;

MomentsHubModel::MomentsHubModel(QObject *parent) : MomentsHubModel(nullptr, parent) {}

MomentsHubModel::MomentsHubModel(TdClient *client, QObject *parent) : QObject(parent), m_client(client)
{
    setDecoyState(DecoyState::installed());
}

void MomentsHubModel::setDecoyState(DecoyState *state)
{
    if (m_decoy == state)
        return;
    disconnect(m_decoyConnection);
    m_decoy = state;
    if (state)
        m_decoyConnection = connect(state, &DecoyState::decoyActiveChanged, this, [this] {
            if (m_chats)
                refresh();
        });
    if (m_chats)
        refresh();
}

MomentsHubModel::~MomentsHubModel()
{
    if (m_chats)
        m_chats->dispose();
}

QList<ChatSummaryPtr> MomentsHubModel::allChannels(const QList<ChatSummaryPtr> &main,
                                                   const QList<ChatSummaryPtr> &archive)
{
    QList<ChatSummaryPtr> out;
    QHash<qint64, qsizetype> at;
    for (const QList<ChatSummaryPtr> *list : {&main, &archive}) {
        for (const ChatSummaryPtr &chat : *list) {
            if (!chat || chat->kind != ChatKind::channel)
                continue;
            const auto found = at.constFind(chat->id);
            if (found != at.cend()) {
                out[*found] = chat;
                continue;
            }
            at.insert(chat->id, out.size());
            out.append(chat);
        }
    }
    return out;
}

MomentsHubModel::Hint MomentsHubModel::hintOf(const QList<ChatSummaryPtr> &channels)
{
    Hint hint;
    for (const ChatSummaryPtr &chat : channels) {
        if (chat->unreadCount < 1 && !chat->isMarkedAsUnread)
            continue;
        hint.unreadChannels.append(chat);
        hint.newPostCount += chat->unreadCount > 0 ? int(chat->unreadCount) : 1;
    }
    return hint;
}

void MomentsHubModel::start()
{
    if (m_chats)
        return;
    m_chats = std::make_unique<ChatListViewModel>(m_client ? m_client : ClientContext::of(this));
    connect(m_chats.get(), &ChatListViewModel::changed, this, &MomentsHubModel::refresh);
    m_chats->onAppear();
    refresh();
}

QString MomentsHubModel::hintText() const
{
    if (m_hint.unreadChannels.isEmpty())
        return {};
    const QString n = QString::number(m_hint.newPostCount);
    return AppStrings::t(u"momentsNewPostsCount"_s, {{u"value1"_s, n}, {u"value"_s, n}});
}

QVariantList MomentsHubModel::hintAvatars() const { return m_avatars; }

void MomentsHubModel::refresh()
{
    QList<ChatSummaryPtr> channels;
    if (!DecoyState::hides(m_decoy))
        channels = allChannels(m_chats->chats(), m_chats->archivedChatList());
    if (channels != m_channels) {
        m_channels = channels;
        emit channelsChanged();
    }
    Hint hint = hintOf(channels);
    QVariantList avatars;
    for (const ChatSummaryPtr &chat : hint.unreadChannels.mid(0, 2)) {
        avatars << QVariantMap{
            {u"name"_s, chat->title},
            {u"fileId"_s, chat->photo ? chat->photo->id : 0},
            {u"miniThumbnail"_s, chat->photo && chat->photo->miniThumb ? *chat->photo->miniThumb : QByteArray()}};
    }
    if (hint.newPostCount == m_hint.newPostCount && avatars == m_avatars
        && hint.unreadChannels.size() == m_hint.unreadChannels.size())
        return;
    m_hint = std::move(hint);
    m_avatars = std::move(avatars);
    emit hintChanged();
}
