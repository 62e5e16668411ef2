/*
 * Reads a chat's admin log from TDLib and turns it into cards, with the actors' names filled in
 * afterwards. load() raises m_generation and starts loadAsync, which drops its answer if a later
 * load has begun, and otherwise fills m_events and starts up to kLookupsAtOnce lookUp tasks for
 * unknown actors. Those tasks share one queue and write their results to m_actors and to the
 * cards. m_asking holds the ids that are queued or awaited, so overlapping loads do not ask for a
 * user twice. setFilter changes the mask and forces a new load.
 */
#include "admin_log_view_model.h"

#include "chat/conversation/chat_request.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// The kinds the user picks from, each a label and the log filters it stands for.
struct FilterKind {
    const char *label;
    std::initializer_list<const char *> fields;
};

// The position in this table is both the bit in the filter mask and the index that setFilter
// takes, so moving a row changes what a mask means; filterLabels lists the labels in the same
// order.
const FilterKind kFilterKinds[] = {
    {"adminLogFilterMessages", {"message_edits", "message_deletions", "message_pins"}},
    {"adminLogFilterMembers", {"member_joins", "member_leaves", "member_invites"}},
    {"adminLogFilterAdmins", {"member_promotions", "member_restrictions", "member_tag_changes"}},
    {"adminLogFilterInfo", {"info_changes", "setting_changes"}},
    {"adminLogFilterLinks", {"invite_link_changes", "subscription_extensions"}},
    {"adminLogFilterCallsAndTopics", {"video_chat_changes", "forum_changes"}},
};
constexpr int kFilterKindCount = int(std::size(kFilterKinds));

const QHash<QString, QString> &actionKeys()
{
    static const QHash<QString, QString> keys{
        {u"chatEventMessageEdited"_s, u"groupManagementLogEditedMessage"_s},
        {u"chatEventMessageDeleted"_s, u"groupManagementLogDeletedMessage"_s},
        {u"chatEventMessagePinned"_s, u"groupManagementLogPinnedMessage"_s},
        {u"chatEventMessageUnpinned"_s, u"groupManagementLogUnpinnedMessage"_s},
        {u"chatEventMemberJoined"_s, u"groupManagementLogJoinedGroup"_s},
        {u"chatEventMemberJoinedByInviteLink"_s, u"groupManagementLogJoinedByInviteLink"_s},
        {u"chatEventMemberJoinedByRequest"_s, u"groupManagementLogApprovedJoinRequest"_s},
        {u"chatEventMemberLeft"_s, u"groupManagementLogLeftGroup"_s},
        {u"chatEventMemberInvited"_s, u"groupManagementLogInvitedMember"_s},
        {u"chatEventMemberPromoted"_s, u"groupManagementLogChangedAdmin"_s},
        {u"chatEventMemberRestricted"_s, u"groupManagementLogChangedMemberPermissions"_s},
        {u"chatEventTitleChanged"_s, u"groupManagementLogChangedGroupName"_s},
        {u"chatEventPhotoChanged"_s, u"groupManagementLogChangedGroupPhoto"_s},
        {u"chatEventDescriptionChanged"_s, u"groupManagementLogChangedGroupDescription"_s},
        {u"chatEventUsernameChanged"_s, u"groupManagementLogChangedPublicUsername"_s},
        {u"chatEventPermissionsChanged"_s, u"groupManagementLogChangedPostingPermissions"_s},
        {u"chatEventSlowModeDelayChanged"_s, u"groupManagementLogChangedSlowMode"_s},
        {u"chatEventLinkedChatChanged"_s, u"groupManagementLogChangedLinkedChat"_s},
        {u"chatEventInviteLinkEdited"_s, u"groupManagementLogEditedInviteLink"_s},
        {u"chatEventInviteLinkRevoked"_s, u"groupManagementLogRevokedInviteLink"_s},
        {u"chatEventInviteLinkDeleted"_s, u"groupManagementLogDeletedInviteLink"_s},
        {u"chatEventVideoChatCreated"_s, u"groupManagementLogStartedVideoChat"_s},
        {u"chatEventVideoChatEnded"_s, u"groupManagementLogEndedVideoChat"_s},
        {u"chatEventForumTopicCreated"_s, u"groupManagementLogCreatedTopic"_s},
        {u"chatEventForumTopicEdited"_s, u"groupManagementLogEditedTopic"_s},
        {u"chatEventForumTopicDeleted"_s, u"groupManagementLogDeletedTopic"_s},
    };
    return keys;
}

} // namespace

// The actors still to look up, shared by the lookups running at once.
struct AdminLogViewModel::Lookups {
    QList<qint64> userIds;
    // Index of the next id to take; the lookups that share this struct advance it, and each stops
    // when it reaches the end of userIds.
    qsizetype next = 0;
};

AdminLogViewModel::AdminLogViewModel(QObject *parent) : AdminLogViewModel(nullptr, 0, parent) {}

AdminLogViewModel::AdminLogViewModel(TdClient *client, qint64 chatId, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId),
      m_filterMask(allFilters()),
      m_events(new AdminLogEvents(this))
{}

AdminLogViewModel::~AdminLogViewModel() = default;

TdClient *AdminLogViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void AdminLogViewModel::setChatId(qint64 chatId)
{
    // The first load makes m_generation non-zero, and from then on the chat is fixed: later calls
    // are ignored without a signal.
    if (m_chatId == chatId || m_generation)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void AdminLogViewModel::setState(bool loading, bool noPermission)
{
    if (m_loading == loading && m_noPermission == noPermission)
        return;
    m_loading = loading;
    m_noPermission = noPermission;
    emit stateChanged();
}

// One bit for each kind: six kinds give (1 << 6) - 1 = 63.
int AdminLogViewModel::allFilters() { return (1 << kFilterKindCount) - 1; }

QStringList AdminLogViewModel::filterLabels() const
{
    QStringList labels;
    for (const FilterKind &kind : kFilterKinds)
        labels << QString::fromLatin1(kind.label);
    return labels;
}

QJsonValue AdminLogViewModel::filtersFor(int mask)
{
    if ((mask & allFilters()) == allFilters())
        return QJsonValue::Null;
    QJsonObject filters{{u"@type"_s, u"chatEventLogFilters"_s}};
    // For mask 5 (bits 0 and 2) the fields of the messages and admins kinds are true, and the rest
    // are sent as false.
    for (int i = 0; i < kFilterKindCount; ++i)
        for (const char *field : kFilterKinds[i].fields)
            filters.insert(QLatin1StringView(field), bool(mask & (1 << i)));
    return filters;
}

void AdminLogViewModel::setFilter(int index, bool on)
{
    if (index < 0 || index >= kFilterKindCount)
        return;
    // Turning off kind 1 in mask 63 gives 63 & ~2 = 61. Turning off the only kind left gives 0,
    // which is refused below, so the log is never asked for with all kinds off.
    const int mask = on ? m_filterMask | (1 << index) : m_filterMask & ~(1 << index);
    if (mask == m_filterMask || mask == 0)
        return;
    m_filterMask = mask;
    emit filterMaskChanged();
    // load() returns at once while m_loading is set, so it is cleared to let the new mask through;
    // the answer to an older request then fails the generation check.
    m_loading = false;
    load();
}

QString AdminLogViewModel::actionText(const QJsonObject &action)
{
    // An event without an action has an empty type, which is not a key, and so gets the generic
    // text like an unlisted type.
    const QString key
        = actionKeys().value(action.value(u"@type"_s).toString(), u"groupManagementLogGenericAdminAction"_s);
    return AppStrings::t(key);
}

QString AdminLogViewModel::userName(const QJsonObject &user)
{
    QStringList parts;
    for (const char *key : {"first_name", "last_name"}) {
        const QString part = user.value(QLatin1StringView(key)).toString();
        if (!part.isEmpty())
            parts << part;
    }
    if (!parts.isEmpty())
        return parts.join(u' ');
    const QJsonObject usernames = user.value(u"usernames"_s).toObject();
    QString username = usernames.value(u"editable_username"_s).toString();
    // first() on an empty array gives an undefined value, whose toString() is empty, so the checks
    // move on to the next source.
    if (username.isEmpty())
        username = usernames.value(u"active_usernames"_s).toArray().first().toString();
    if (username.isEmpty())
        username = user.value(u"username"_s).toString();
    return username.isEmpty() ? AppStrings::t(u"topicChatUsers"_s) : username;
}

qint64 AdminLogViewModel::actorOf(const QJsonObject &event)
{
    const QJsonObject sender = event.value(u"member_id"_s).toObject();
    // A sender that is a chat falls through to user_id, and the result is 0 when that is absent
    // too; loadAsync does not look up 0.
    if (sender.value(u"@type"_s).toString() == u"messageSenderUser")
        return TdJson::integer(sender, "user_id"_L1).value_or(0);
    return TdJson::integer(event, "user_id"_L1).value_or(0);
}

// ---- loading

void AdminLogViewModel::load()
{
    if (m_loading)
        return;
    detachTask(loadAsync(++m_generation));
}

QCoro::Task<> AdminLogViewModel::loadAsync(quint64 generation)
{
    QPointer<AdminLogViewModel> self(this);
    setState(true, false);
    const QJsonObject request{{u"@type"_s, u"getChatEventLog"_s},
                              {u"chat_id"_s, m_chatId},
                              {u"query"_s, QString()},
                              {u"from_event_id"_s, 0},
                              {u"limit"_s, kEventLimit},
                              {u"filters"_s, filtersFor(m_filterMask)},
                              {u"user_ids"_s, QJsonArray()}};
    const ChatAnswer answer = co_await askChat(client(), request, kRequestLimit);
    // The object may be gone, or setFilter may have started a newer load; a stale load must not
    // touch the cards or the state, since the newer one now owns them.
    if (!self || generation != m_generation)
        co_return;
    if (!answer) {
        // The earlier cards stay in memory but the page says the log cannot be read.
        setState(false, true);
        co_return;
    }
    const QString fallback = AppStrings::t(u"groupManagementLogAdmin"_s);
    QList<AdminLogEvent> events;
    QList<qint64> missing;
    for (const QJsonObject &e : TdJson::objects(*answer.value, "events"_L1).value_or(QList<QJsonObject>())) {
        AdminLogEvent event;
        event.eventId = TdJson::integer(e, "id"_L1).value_or(0);
        event.date = TdJson::integer(e, "date"_L1).value_or(0);
        event.actorUserId = actorOf(e);
        event.action = actionText(e.value(u"action"_s).toObject());
        event.actorName = fallback;
        // Known actors are named at once. An unknown one is queued once, even with several cards
        // in this log, because its id enters m_asking here; if an earlier load is already asking,
        // that lookup names the new cards too.
        if (const auto it = m_actors.constFind(event.actorUserId); it != m_actors.cend()) {
            event.actorName = it->name;
            event.actorPhotoFileId = it->photoFileId;
        } else if (event.actorUserId && !m_asking.contains(event.actorUserId)) {
            m_asking.insert(event.actorUserId);
            missing << event.actorUserId;
        }
        events << event;
    }
    // The cards first; the actors' names follow.
    m_events->setEvents(events);
    setState(false, false);
    if (missing.isEmpty())
        co_return;
    auto lookups = std::make_shared<Lookups>();
    lookups->userIds = missing;
    // With 10 missing actors four tasks start and take the rest as they finish; with 2 missing
    // just two start.
    for (int i = 0; i < kLookupsAtOnce && i < missing.size(); ++i)
        detachTask(lookUp(lookups));
}

QCoro::Task<> AdminLogViewModel::lookUp(std::shared_ptr<Lookups> lookups)
{
    QPointer<AdminLogViewModel> self(this);
    TdClient *td = client();
    if (!td)
        co_return;
    QPointer<UserStore> users = &AccountSession::of(*td).users();
    // Each lookup is under the store's time limit; a silent one holds up only itself.
    while (lookups->next < lookups->userIds.size()) {
        // The id is taken and the index advanced before the co_await, so no other lookup can pick
        // the same entry while this one is suspended.
        const qint64 userId = lookups->userIds.at(lookups->next++);
        const std::optional<TdUser> user = co_await users->user(userId);
        // Both this object and the store may be destroyed during the wait, and the next round
        // calls the store again.
        if (!self || !users)
            co_return;
        m_asking.remove(userId);
        Actor actor;
        if (user) {
            actor.name = userName(user->object);
            actor.photoFileId = user->photo ? user->photo->id : 0;
        } else {
            // Without a user the name holds the id instead, and it is stored like a found one, so
            // later loads reuse it and do not ask again.
            actor.name = AppStrings::t(u"chatUserFallbackName"_s, {{u"value1"_s, QString::number(userId)}});
        }
        // Kept even when a newer load began, so it is not asked again.
        m_actors.insert(userId, actor);
        // Works on the cards shown now, which may come from a newer load than the one that queued
        // this actor.
        m_events->nameActor(userId, actor.name, actor.photoFileId);
    }
}
