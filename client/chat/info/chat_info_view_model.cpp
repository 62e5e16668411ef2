/*
 * Loads the facts of one chat, keeps them in step with the account's stores, and sends the changes
 * its user makes. load() starts a coroutine that waits for the ChatStateModel, connects to the
 * stores' signals and then runs readState, readPositions and readGroup; the same readers later
 * answer those signals. Setters and readers compare with the stored fields first and signal only a
 * difference. Requests go through ask(), which turns a failure into a Reply without a value, and
 * the switches add askSwitch(), which counts requests in flight. A coroutine may outlive the
 * model, so code that touches members after an await first checks that the model still exists.
 */
#include "chat_info_view_model.h"

#include "chat/conversation/chat_request.h"
#include "chat/conversation/chat_state_model.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "platform/time_limit.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_error.h"
#include "tdlib/td_parse.h"
#include "tdlib/td_requests.h"

#include <QLoggingCategory>
#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcChatInfo, "vesk.chat.info")

using namespace Qt::StringLiterals;

namespace {

// Builds a request about one chat. The extra fields go in last, so one named "@type" or "chat_id"
// would replace the value set here.
QJsonObject chatRequest(const QString &type, qint64 chatId,
                        std::initializer_list<std::pair<QString, QJsonValue>> more = {})
{
    QJsonObject r{{u"@type"_s, type}, {u"chat_id"_s, chatId}};
    for (const auto &[key, value] : more)
        r.insert(key, value);
    return r;
}

QJsonObject listObject(const char *type) { return QJsonObject{{u"@type"_s, QString::fromLatin1(type)}}; }

// The order of a chat position: an integer, a truncated real number or a decimal text.
qint64 orderOf(const QJsonObject &position) { return TdJson::integer(position, "order"_L1).value_or(0); }

// The new notification settings of a mute change: the chat's own with only the mute time
// changed, so that its sound and preview choices stay.
QJsonObject muteSettings(const QJsonObject &current, bool muted)
{
    QJsonObject s = current;
    // Without settings of the chat to copy, every other choice is set to follow the default. A
    // bare object with only the mute time would leave those flags out, and a missing flag does not
    // say "use the default".
    if (s.value(u"@type"_s).toString() != u"chatNotificationSettings") {
        s = QJsonObject{{u"@type"_s, u"chatNotificationSettings"_s}};
        for (const char *key :
             {"use_default_sound", "use_default_show_preview", "use_default_mute_stories", "use_default_story_sound",
              "use_default_show_story_poster", "use_default_disable_pinned_message_notifications",
              "use_default_disable_mention_notifications"})
            s.insert(QString::fromLatin1(key), true);
    }
    // The chat's own mute_for counts only while it does not follow the default, so this flag is
    // cleared for unmuting too. The time is in seconds: the largest signed 32-bit value mutes for
    // about 68 years, and 0 unmutes.
    s.insert(u"use_default_mute_for"_s, false);
    s.insert(u"mute_for"_s, muted ? 2147483647 : 0);
    return s;
}

} // namespace

// The users still to look up, shared by the lookups running at once.
struct ChatInfoViewModel::Lookups {
    // The next index to take is next; it only grows, and the work is done when it reaches the size
    // of userIds.
    QList<qint64> userIds;
    qsizetype next = 0;
};

// Chat id 0 stands for "not set": load() fails on it, so setChatId() has to come first. With no
// client given, client() looks one up through the object's context.
ChatInfoViewModel::ChatInfoViewModel(QObject *parent) : ChatInfoViewModel(nullptr, 0, QString(), parent) {}

ChatInfoViewModel::ChatInfoViewModel(TdClient *client, qint64 chatId, QString title, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId),
      m_title(std::move(title)),
      m_members(new ChatInfoMembers(this))
{}

// Defined here because the header only declares ChatStateModel, and destroying the unique_ptr
// needs the complete type.
ChatInfoViewModel::~ChatInfoViewModel() = default;

// Looked up on each call: m_client turns null when its client is destroyed, and the context's
// client is used then. The result can be null, which load() and ask() check for.
TdClient *ChatInfoViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void ChatInfoViewModel::setChatId(qint64 chatId)
{
    // The id is fixed once load() has left Idle, even after a failure: m_state is built for this
    // id and kept for the retry.
    if (m_chatId == chatId || m_loadState != LoadState::Idle)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void ChatInfoViewModel::setTitle(const QString &title)
{
    // The opener's title is only a placeholder until the chat is loaded; after that a late write
    // from the page must not replace the chat's own.
    if (m_title == title || m_loadState == LoadState::Loaded)
        return;
    m_title = title;
    emit factsChanged();
}

void ChatInfoViewModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

QString ChatInfoViewModel::autoDeleteText() const { return TDParse::formatDuration(m_autoDeleteTime); }

void ChatInfoViewModel::setLoadState(LoadState state)
{
    if (m_loadState == state)
        return;
    m_loadState = state;
    emit loadStateChanged();
}

void ChatInfoViewModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ChatInfoViewModel::toast(const QString &keyOrText) { prompts().toast(keyOrText); }

// Sends one request and waits for at most kRequestLimit. Errors from TDLib, a missing client and
// other standard exceptions all come back as a Reply without a value whose message holds the
// reason, so callers test the reply instead of catching.
QCoro::Task<ChatInfoViewModel::Reply> ChatInfoViewModel::ask(QJsonObject request)
{
    Reply reply;
    TdClient *td = client();
    if (!td) {
        reply.message = AppStrings::t(u"topicPostContentActionFailed"_s);
        co_return reply;
    }
    // Copied first, because the request is moved into the query below while the type is still
    // needed for the time limit and the log.
    const QString type = request.value(u"@type"_s).toString();
    try {
        reply.value = co_await awaitWithin(td->query(std::move(request)), kRequestLimit, type);
    } catch (const TdError &e) {
        reply.message = e.message();
    } catch (const std::exception &e) {
        reply.message = QString::fromUtf8(e.what());
    }
    if (!reply)
        qCInfo(lcChatInfo).noquote() << type << "failed:" << reply.message;
    co_return reply;
}

// ---- loading

void ChatInfoViewModel::load()
{
    // Idle and Failed go on, so calling load() again is the retry.
    if (m_loadState == LoadState::Loading || m_loadState == LoadState::Loaded)
        return;
    TdClient *td = client();
    if (!td || m_chatId == 0) {
        setLoadState(LoadState::Failed);
        return;
    }
    // Set before the coroutine starts, so that a second load() returns above instead of starting
    // another one.
    setLoadState(LoadState::Loading);
    detachTask(loadAsync(++m_generation));
}

QCoro::Task<> ChatInfoViewModel::loadAsync(quint64 generation)
{
    // Lives in the coroutine's frame, not in the model, so it can still be read after the model is
    // destroyed during an await.
    QPointer<ChatInfoViewModel> self(this);
    TdClient *td = client();
    // A retry after a failure reuses the state model that was already started.
    if (!m_state) {
        m_state = std::make_unique<ChatStateModel>(td, m_chatId, m_title);
        m_state->start();
    }
    const ChatStateModel::Load result = co_await m_state->load();
    if (!self || generation != m_generation)
        co_return;
    if (result == ChatStateModel::Load::failed) {
        // An error state with retry: nothing of another kind of chat is shown.
        setLoadState(LoadState::Failed);
        co_return;
    }
    // The order matters. readState sets the kind of chat that readGroup branches on. readGroup
    // reloads the member list on changed rights only in the Loaded state, so running it before
    // that state leaves a single member request, the one below.
    connectSources();
    readState();
    readPositions();
    readGroup();
    setLoadState(LoadState::Loaded);
    // Comes after Loaded, so the page does not wait for the member list, and a failed member
    // request does not fail the page.
    if (m_isGroupOrChannel)
        co_await loadMembers(generation);
}

void ChatInfoViewModel::connectSources()
{
    // Stores true and returns the old value, so the signals are connected once; a second set of
    // connections would run each handler twice.
    if (std::exchange(m_connected, true))
        return;
    AccountSession &session = AccountSession::of(*client());
    // The kind of chat may have changed, so readState has to run before readGroup here as well.
    connect(m_state.get(), &ChatStateModel::updated, this, [this] {
        readState();
        readGroup();
    });
    connect(&session.chats(), &ChatStore::chatChanged, this, [this](qint64 chatId, ChatStore::Change change) {
        if (chatId != m_chatId)
            return;
        // The members' default right to invite is part of the chat's permissions and feeds the
        // user's own rights.
        if (change == ChatStore::Change::Permissions || change == ChatStore::Change::Whole)
            readGroup();
        if (change == ChatStore::Change::Positions || change == ChatStore::Change::Lists
            || change == ChatStore::Change::LastMessage || change == ChatStore::Change::Whole)
            readPositions();
    });
    connect(&session.supergroups(), &SupergroupStore::supergroupChanged, this, [this](qint64 id) {
        if (m_state && m_state->supergroupId() == id)
            readGroup();
    });
    // Runs for a change in any basic group, not just this one. readGroup signals only what
    // differs, so a foreign group costs a re-read and nothing more.
    connect(&session.basicGroups(), &BasicGroupStore::basicGroupChanged, this, [this](qint64) { readGroup(); });
    // A listed member whose name or photo changed, or whose user has only now become known, gets a
    // fresh tile.
    connect(&session.users(), &UserStore::userChanged, this, [this](qint64 userId) {
        if (m_memberIds.contains(userId))
            publishMembers();
    });
}

void ChatInfoViewModel::readState()
{
    const ChatStateModel &s = *m_state;
    bool facts = false;
    // Copies a value only when it differs and remembers that something did, so several changed
    // facts lead to one factsChanged, sent when all of them are in place.
    const auto take = [&facts](auto &field, const auto &value) {
        if (field != value) {
            field = value;
            facts = true;
        }
    };
    // An empty title does not wipe out the one the opener passed in.
    if (!s.title().isEmpty())
        take(m_title, s.title());
    take(m_photo, s.chatPhoto());
    take(m_isGroupOrChannel, s.isGroupOrChannel());
    take(m_isChannel, s.isChannel());
    take(m_isSecret, s.isSecretChat());
    take(m_isBot, s.isBot());
    take(m_isSavedMessages, s.isSavedMessages());
    if (facts)
        emit factsChanged();
    refreshMemberCount();
    // While a request is in flight the chat may still hold the old value, and taking it would flip
    // the switch back under the user's finger. The same holds for the auto-delete time below and
    // for pin and archive in readPositions.
    if (!m_mutePending)
        setMutedValue(s.isMuted());
    if (!m_autoDeletePending)
        setAutoDeleteValue(int(s.autoDeleteSeconds()));
}

void ChatInfoViewModel::refreshMemberCount()
{
    // Takes the first count above zero; zero or less means unknown. With no answer to the member
    // request yet, 0 from the chat's state and 57 from the group's record, the result is 57.
    int count = m_listedCount.value_or(0);
    if (count <= 0 && m_state)
        count = m_state->memberCount();
    if (count <= 0)
        count = m_groupCount;
    if (count != m_memberCount) {
        m_memberCount = count;
        emit memberCountChanged();
    }
}

void ChatInfoViewModel::readPositions()
{
    const TdChat *chat = AccountSession::of(*client()).chats().find(m_chatId);
    if (!chat)
        return;
    // A list that the chat has no position in leaves its flag false, so a chat taken out of the
    // archive reads as not archived.
    bool pinned = false;
    bool archived = false;
    // Only the main list decides the pin, and an archive position counts only with an order of at
    // least 1. A pinned main position and an archive position of order "0" give pinned and not
    // archived.
    for (const QJsonObject &position : TdJson::objects(chat->object, "positions"_L1).value_or(QList<QJsonObject>())) {
        const QString list = TdJson::typeOf(position, "list"_L1);
        if (list == u"chatListMain")
            pinned = TdJson::boolean(position, "is_pinned"_L1).value_or(false);
        else if (list == u"chatListArchive")
            archived = orderOf(position) >= 1;
    }
    if (!m_pinPending)
        setPinnedValue(pinned);
    if (!m_archivePending)
        setArchivedValue(archived);
}

void ChatInfoViewModel::readGroup()
{
    AccountSession &session = AccountSession::of(*client());
    const TdChat *chat = session.chats().find(m_chatId);
    QString groupId;
    QString username;
    // Starts with no rights at all, so a group whose chat is not in the store grants nothing.
    Rights rights;
    if (!m_isGroupOrChannel) {
        // The user may set the timer of a private chat, not of a secret one.
        rights.canChangeInfo = !m_isSecret;
    } else if (chat) {
        const bool defaultCanInvite
            = TdJson::boolean(TdJson::obj(chat->object, "permissions"_L1).value_or(QJsonObject()),
                              "can_invite_users"_L1)
                  .value_or(false);
        // Stays empty when the group's record is not in the store yet; rightsFor then grants at
        // most the members' default right to invite.
        QJsonObject status;
        if (chat->supergroupId) {
            groupId = QString::number(*chat->supergroupId);
            if (const TdSupergroup *group = session.supergroups().find(*chat->supergroupId)) {
                username = group->username.value_or(QString());
                m_groupCount = group->memberCount;
                status = TdJson::obj(group->object, "status"_L1).value_or(QJsonObject());
            }
        } else if (chat->basicGroupId) {
            groupId = QString::number(*chat->basicGroupId);
            if (const TdBasicGroup *group = session.basicGroups().find(*chat->basicGroupId)) {
                status = TdJson::obj(group->object, "status"_L1).value_or(QJsonObject());
                m_groupCount = group->memberCount;
            }
        }
        rights = rightsFor(status, defaultCanInvite);
        if (m_left)
            rights = Rights{};
    }
    // Runs after m_groupCount was read above, since that is the last source the count falls back
    // to.
    refreshMemberCount();
    if (groupId != m_groupId || username != m_username) {
        m_groupId = groupId;
        m_username = username;
        emit factsChanged();
    }
    if (rights == m_rights)
        return;
    // Worked out before m_rights is overwritten. A change of only the invite, restrict or info
    // right does not reload the members.
    const bool listChanges = rights.isAdmin != m_rights.isAdmin || rights.isMember != m_rights.isMember;
    m_rights = rights;
    emit rightsChanged();
    // Promoted, demoted, joined or removed: the member list may read otherwise now.
    if (listChanges && m_loadState == LoadState::Loaded && m_isGroupOrChannel)
        detachTask(loadMembers(m_generation));
}

ChatInfoViewModel::Rights ChatInfoViewModel::rightsFor(const QJsonObject &status, bool defaultCanInvite)
{
    const QString type = status.value(u"@type"_s).toString();
    const QJsonObject adminRights = TdJson::obj(status, "rights"_L1).value_or(QJsonObject());
    // A right that is absent from the status, or not a boolean, counts as not granted.
    const auto right = [&adminRights](const char *key) {
        return TdJson::boolean(adminRights, QLatin1StringView(key)).value_or(false);
    };
    Rights r;
    if (type == u"chatMemberStatusCreator") {
        // The owner holds all five rights; the values follow the order of the fields in Rights.
        r = {true, true, true, true, true};
    } else if (type == u"chatMemberStatusAdministrator") {
        r.isMember = true;
        r.isAdmin = true;
        r.canInviteUsers = right("can_invite_users");
        r.canRestrictMembers = right("can_restrict_members");
        r.canChangeInfo = right("can_change_info");
    } else if (type == u"chatMemberStatusMember") {
        r.isMember = true;
        r.canInviteUsers = defaultCanInvite;
    } else if (type == u"chatMemberStatusRestricted") {
        // A restricted user may be in the group or outside it, so membership comes from the status
        // itself and not from its type.
        r.isMember = TdJson::boolean(status, "is_member"_L1).value_or(false);
        r.canInviteUsers = defaultCanInvite;
    } else if (type == u"chatMemberStatusLeft" || type == u"chatMemberStatusBanned") {
        // Nothing.
    } else {
        // An empty or unknown status may invite if members may, but isMember stays false, so
        // leaveChat() does nothing for it.
        r.canInviteUsers = defaultCanInvite;
    }
    return r;
}

// Asks for the members, stores the count and the ids to show, and starts lookups for users the
// store lacks. A failed or outdated answer leaves the earlier list as it is.
QCoro::Task<> ChatInfoViewModel::loadMembers(quint64 generation)
{
    QPointer<ChatInfoViewModel> self(this);
    const TdChat *chat = AccountSession::of(*client()).chats().find(m_chatId);
    if (!chat)
        co_return;
    QJsonObject request;
    // Kept as a value for use after the await: chat points into the store, which may change while
    // the request runs.
    const bool basic = chat->basicGroupId.has_value();
    if (basic) {
        request = {{u"@type"_s, u"getBasicGroupFullInfo"_s}, {u"basic_group_id"_s, *chat->basicGroupId}};
    } else if (chat->supergroupId) {
        request = {{u"@type"_s, u"getSupergroupMembers"_s},
                   {u"supergroup_id"_s, *chat->supergroupId},
                   {u"filter"_s, listObject("supergroupMembersFilterRecent")},
                   {u"offset"_s, 0},
                   {u"limit"_s, kMembersAsked}};
    } else {
        co_return;
    }
    const Reply reply = co_await ask(request);
    if (!self || generation != m_generation || !reply)
        co_return;
    const QList<QJsonObject> objects = TdJson::objects(*reply.value, "members"_L1).value_or(QList<QJsonObject>());
    // A basic group's answer carries its whole member list, so the size is the count. A supergroup
    // answers with one page of at most kMembersAsked, so its total_count is used.
    if (basic)
        m_listedCount = int(objects.size());
    else if (const auto total = TdJson::integer(*reply.value, "total_count"_L1))
        m_listedCount = int(*total);
    // Passes the new m_listedCount on to the shown member count through refreshMemberCount.
    readState();
    // The first members; a chat posting as a member takes a place without a tile.
    QList<qint64> ids;
    // The limit is on places, not on tiles: if 2 of the first 20 entries are chats, 18 ids are
    // kept, and entries 21 to 30 do not fill the gap.
    for (qsizetype i = 0; i < objects.size() && i < kMembersShown; ++i) {
        const QJsonObject sender = TdJson::obj(objects.at(i), "member_id"_L1).value_or(QJsonObject());
        if (sender.value(u"@type"_s).toString() != u"messageSenderUser")
            continue;
        if (const auto id = TdJson::integer(sender, "user_id"_L1))
            ids << *id;
    }
    m_memberIds = ids;
    // Tiles of users already in the store show now, before any lookup starts.
    publishMembers();
    QList<qint64> missing;
    UserStore &users = AccountSession::of(*client()).users();
    for (qint64 id : std::as_const(ids))
        if (!users.find(id))
            missing << id;
    if (missing.isEmpty())
        co_return;
    // Shared ownership keeps the queue alive until the last lookup coroutine has ended, since this
    // one returns right after starting them.
    auto lookups = std::make_shared<Lookups>();
    lookups->userIds = missing;
    // At most four users are asked for at a time. With 2 missing users, the surplus coroutines
    // find the queue used up and end at once.
    for (int i = 0; i < kLookupsAtOnce; ++i)
        detachTask(lookUpMembers(generation, lookups));
}

QCoro::Task<> ChatInfoViewModel::lookUpMembers(quint64 generation, std::shared_ptr<Lookups> lookups)
{
    QPointer<ChatInfoViewModel> self(this);
    QPointer<UserStore> users = &AccountSession::of(*client()).users();
    // Each lookup is under the store's time limit; one that TDLib leaves unanswered holds up
    // only itself, and the tiles show as users arrive.
    while (lookups->next < lookups->userIds.size()) {
        // The id is taken and next is raised without an await in between, so no two coroutines
        // look up the same user.
        const qint64 userId = lookups->userIds.at(lookups->next++);
        co_await users->user(userId);
        if (!self || generation != m_generation || !users)
            co_return;
        // Called whether or not the user was found, since publishMembers leaves out ids that the
        // store does not know.
        publishMembers();
    }
}

// Rebuilds the whole tile list in the order of m_memberIds. Unknown users are skipped without a
// gap, so a late one is inserted at its own place rather than at the end.
void ChatInfoViewModel::publishMembers()
{
    const UserStore &users = AccountSession::of(*client()).users();
    QList<ChatInfoMember> list;
    for (qint64 id : std::as_const(m_memberIds)) {
        if (const TdUser *user = users.find(id))
            list << ChatInfoMember{id, user->name, user->photo};
    }
    m_members->setMembers(list);
}

// One column for each full 70 units of width, between 5 and 12: a width of 800 gives 11, 300 gives
// 4 and is raised to 5, and 1000 gives 14 and is cut to 12.
int ChatInfoViewModel::gridColumns(qreal width) { return std::clamp(int(width / 70), 5, 12); }

int ChatInfoViewModel::tileCountFor(int columns, const Rights &rights)
{
    // Three rows less one place for each action tile: 5 columns with both rights leave 15 - 2 = 13
    // member tiles. Without columns the result would be negative, hence the floor of 0.
    const int tiles = columns * 3 - (rights.canInviteUsers ? 1 : 0) - (rights.canRestrictMembers ? 1 : 0);
    return std::max(tiles, 0);
}

// ---- switches

void ChatInfoViewModel::setPinnedValue(bool pinned)
{
    if (m_isPinned == pinned)
        return;
    m_isPinned = pinned;
    emit isPinnedChanged();
}

// Sets m_isMuted or m_isArchived, whichever field is passed, with its own signal.
// showsArchiveSwitch is compared before and after: muting an archived chat signals only
// isMutedChanged, as the switch was showing already.
void ChatInfoViewModel::setArchiveFactor(bool &field, bool value, void (ChatInfoViewModel::*changed)())
{
    if (field == value)
        return;
    const bool archiveSwitch = showsArchiveSwitch();
    field = value;
    emit(this->*changed)();
    if (archiveSwitch != showsArchiveSwitch())
        emit showsArchiveSwitchChanged();
}

void ChatInfoViewModel::setMutedValue(bool muted)
{
    setArchiveFactor(m_isMuted, muted, &ChatInfoViewModel::isMutedChanged);
}

void ChatInfoViewModel::setArchivedValue(bool archived)
{
    setArchiveFactor(m_isArchived, archived, &ChatInfoViewModel::isArchivedChanged);
}

void ChatInfoViewModel::setAutoDeleteValue(int seconds)
{
    if (m_autoDeleteTime == seconds)
        return;
    m_autoDeleteTime = seconds;
    emit autoDeleteTimeChanged();
}

// The member pointer selects the counter of one switch. It is a count and not a flag because
// requests can overlap: after a quick mute and unmute it is 2, and the first answer lowers it to
// 1, so the chat's own value keeps waiting for the second.
QCoro::Task<std::optional<ChatInfoViewModel::Reply>> ChatInfoViewModel::askSwitch(QJsonObject request,
                                                                                  int ChatInfoViewModel::*pending)
{
    QPointer<ChatInfoViewModel> self(this);
    ++(this->*pending);
    Reply reply = co_await ask(std::move(request));
    // The counter belongs to the model and must not be touched once that is gone. Callers return
    // on nullopt, which spares them a guard of their own.
    if (!self)
        co_return std::nullopt;
    --(this->*pending);
    co_return reply;
}

void ChatInfoViewModel::setPinned(bool pinned)
{
    if (m_loadState != LoadState::Loaded || pinned == m_isPinned)
        return;
    // The new value shows before the request is answered; pinAsync restores the old one on a
    // refusal. As equal values returned above, the old value is the opposite of the new.
    setPinnedValue(pinned);
    detachTask(pinAsync(pinned));
}

QCoro::Task<> ChatInfoViewModel::pinAsync(bool pinned)
{
    // Pins in the main list, the same list that readPositions takes the pin from.
    const QJsonObject request = chatRequest(u"toggleChatIsPinned"_s, m_chatId,
                                            {{u"chat_list"_s, listObject("chatListMain")}, {u"is_pinned"_s, pinned}});
    const std::optional<Reply> reply = co_await askSwitch(request, &ChatInfoViewModel::m_pinPending);
    if (!reply)
        co_return;
    if (!*reply) {
        setPinnedValue(!pinned);
        toast(pinErrorNotice(reply->message));
    }
}

void ChatInfoViewModel::setMuted(bool muted)
{
    if (m_loadState != LoadState::Loaded || muted == m_isMuted)
        return;
    setMutedValue(muted);
    detachTask(muteAsync(muted));
}

QCoro::Task<> ChatInfoViewModel::muteAsync(bool muted)
{
    const TdChat *chat = AccountSession::of(*client()).chats().find(m_chatId);
    // A chat that is not in the store gives an empty object, for which muteSettings fills in the
    // defaults.
    const QJsonObject current
        = chat ? TdJson::obj(chat->object, "notification_settings"_L1).value_or(QJsonObject()) : QJsonObject();
    // Awaited: a refusal sets the switch back with a toast instead of passing for success.
    const QJsonObject request = chatRequest(u"setChatNotificationSettings"_s, m_chatId,
                                            {{u"notification_settings"_s, muteSettings(current, muted)}});
    const std::optional<Reply> reply = co_await askSwitch(request, &ChatInfoViewModel::m_mutePending);
    if (!reply)
        co_return;
    if (!*reply) {
        setMutedValue(!muted);
        toast(u"topicPostContentActionFailed"_s);
    }
}

void ChatInfoViewModel::setArchived(bool archived)
{
    if (m_loadState != LoadState::Loaded || archived == m_isArchived)
        return;
    setArchivedValue(archived);
    detachTask(archiveAsync(archived));
}

QCoro::Task<> ChatInfoViewModel::archiveAsync(bool archived)
{
    // There is no separate request for unarchiving: a chat is in either the main list or the
    // archive, so adding it to one takes it out of the other.
    const QJsonObject request = chatRequest(
        u"addChatToList"_s, m_chatId, {{u"chat_list"_s, listObject(archived ? "chatListArchive" : "chatListMain")}});
    const std::optional<Reply> reply = co_await askSwitch(request, &ChatInfoViewModel::m_archivePending);
    if (!reply)
        co_return;
    if (!*reply)
        setArchivedValue(!archived);
}

void ChatInfoViewModel::setAutoDeleteTime(int seconds)
{
    if (m_loadState != LoadState::Loaded || !m_rights.canChangeInfo || seconds < 0)
        return;
    // Kept for a refusal, because a number, unlike the other switches, cannot be restored by
    // inverting it.
    const int previous = m_autoDeleteTime;
    setAutoDeleteValue(seconds);
    detachTask(autoDeleteAsync(seconds, previous));
}

QCoro::Task<> ChatInfoViewModel::autoDeleteAsync(int seconds, int previous)
{
    const QJsonObject request
        = chatRequest(u"setChatMessageAutoDeleteTime"_s, m_chatId, {{u"message_auto_delete_time"_s, seconds}});
    const std::optional<Reply> reply = co_await askSwitch(request, &ChatInfoViewModel::m_autoDeletePending);
    if (!reply)
        co_return;
    if (!*reply) {
        // Goes back only if the refused value is still the one shown. If the user chose 86400 and
        // then 604800, a refusal of the first must not undo the second; the toast appears either
        // way.
        if (m_autoDeleteTime == seconds)
            setAutoDeleteValue(previous);
        toast(u"topicPostContentActionFailed"_s);
    }
}

QString ChatInfoViewModel::pinErrorNotice(const QString &reason)
{
    const QString trimmed = reason.trimmed();
    // Makes codes and sentences comparable: "PINNED_DIALOGS_TOO_MUCH" becomes "pinned dialogs too
    // much", which matches both "pin" and "too much" and so gives the limit notice.
    const QString probe = trimmed.toLower().replace(u'_', u' ');
    const QString pinWord = AppStrings::t(u"chatInfoPin"_s);
    const QString limitWord = AppStrings::t(u"chatInfoPinLimit"_s);
    // The test for an empty word is needed because every string contains the empty one, which
    // would make any reason seem to be about pins. The limit word below is guarded alike.
    const bool aboutPin = probe.contains(u"pin") || (!pinWord.isEmpty() && probe.contains(pinWord));
    bool aboutLimit = !limitWord.isEmpty() && probe.contains(limitWord);
    for (const char *word : {"limit", "too many", "too much", "many", "much"})
        aboutLimit = aboutLimit || probe.contains(QLatin1StringView(word));
    if (aboutPin && aboutLimit)
        return AppStrings::t(u"chatInfoPinLimitReachedError"_s);
    // Shows the reason as TDLib wrote it, not the lowered copy used for matching.
    if (!trimmed.isEmpty())
        return AppStrings::t(u"chatInfoPinFailedWithReason"_s, {{u"value1"_s, trimmed}});
    return AppStrings::t(u"chatInfoPinFailed"_s);
}

QString ChatInfoViewModel::actionErrorNotice(const QString &reason)
{
    const QString failed = AppStrings::t(u"topicPostContentActionFailed"_s);
    const QString trimmed = reason.trimmed();
    return trimmed.isEmpty() ? failed : failed + u": "_s + trimmed;
}

// ---- destructive actions

void ChatInfoViewModel::leaveChat()
{
    // m_busy is shared by the three destructive actions, so none of them starts while another is
    // running.
    if (m_loadState != LoadState::Loaded || m_busy || !m_isGroupOrChannel || !m_rights.isMember)
        return;
    detachTask(leaveAsync());
}

QCoro::Task<> ChatInfoViewModel::leaveAsync()
{
    QPointer<ChatInfoViewModel> self(this);
    QPointer<TdClient> td = client();
    setBusy(true);
    const QJsonObject request = chatRequest(u"leaveChat"_s, m_chatId);
    const Reply reply = co_await ask(request);
    if (!self)
        co_return;
    setBusy(false);
    if (!reply) {
        toast(actionErrorNotice(reply.message));
        co_return;
    }
    // Set before readGroup, which clears all rights on it even if the group's record still lists
    // the user as a member.
    m_left = true;
    readGroup();
    if (td)
        td->emitLocalUpdate(QJsonObject{{u"@type"_s, u"veskChatLeft"_s}, {u"chat_id"_s, m_chatId}});
    // Checked again, because whatever handles the local update may close the page and destroy this
    // model.
    if (self)
        emit closeRequested();
}

void ChatInfoViewModel::clearHistory()
{
    if (m_loadState != LoadState::Loaded || m_busy || m_isSecret)
        return;
    detachTask(clearAsync());
}

QCoro::Task<> ChatInfoViewModel::clearAsync()
{
    QPointer<ChatInfoViewModel> self(this);
    // Stays set while the dialogs are open, so no other destructive action can start behind them.
    setBusy(true);
    ConfirmDialogOptions first;
    first.message = u"chatInfoClearHistoryDescription"_s;
    first.confirmText = u"chatInfoClear"_s;
    first.destructive = true;
    bool confirmed = co_await prompts().confirm(u"chatInfoClearHistoryQuestion"_s, first);
    if (!self)
        co_return;
    if (confirmed) {
        ConfirmDialogOptions second;
        second.message = u"chatInfoClearHistoryIrreversibleWarning"_s;
        second.confirmText = u"chatInfoConfirmClearHistory"_s;
        second.destructive = true;
        confirmed = co_await prompts().confirm(u"chatInfoConfirmAgain"_s, second);
        if (!self)
            co_return;
    }
    // Reached by a refusal of either question; the second one is asked only after the first was
    // confirmed.
    if (!confirmed) {
        setBusy(false);
        co_return;
    }
    QPointer<TdClient> td = client();
    // Clears the history for this user only and keeps the chat in the chat list.
    const QJsonObject request
        = chatRequest(u"deleteChatHistory"_s, m_chatId, {{u"remove_from_chat_list"_s, false}, {u"revoke"_s, false}});
    const Reply reply = co_await ask(request);
    if (!self)
        co_return;
    setBusy(false);
    if (!reply) {
        toast(actionErrorNotice(reply.message));
        co_return;
    }
    if (td)
        td->emitLocalUpdate(QJsonObject{{u"@type"_s, u"veskChatHistoryCleared"_s}, {u"chat_id"_s, m_chatId}});
    if (self)
        emit closeRequested();
}

void ChatInfoViewModel::deleteSecretChat()
{
    if (m_loadState != LoadState::Loaded || m_busy || !m_isSecret)
        return;
    detachTask(deleteAsync());
}

QCoro::Task<> ChatInfoViewModel::deleteAsync()
{
    QPointer<ChatInfoViewModel> self(this);
    setBusy(true);
    ConfirmDialogOptions options;
    options.message = u"secretChatDeleteConfirm"_s;
    options.confirmText = u"secretChatDelete"_s;
    options.destructive = true;
    const bool confirmed = co_await prompts().confirm(u"secretChatDelete"_s, options);
    if (!self)
        co_return;
    if (!confirmed) {
        setBusy(false);
        co_return;
    }
    QPointer<TdClient> td = client();
    // Read before the chat is deleted, so that the secret chat can still be closed afterwards.
    const std::optional<qint64> secretChatId = m_state ? m_state->secretChatId() : std::nullopt;
    // The chat, else its history for both sides, else for this side only.
    const QJsonObject request = chatRequest(u"deleteChat"_s, m_chatId);
    Reply reply = co_await ask(request);
    if (!self)
        co_return;
    // Each fallback runs only when the attempt before it failed and overwrites reply, so the toast
    // below shows the reason of the last attempt.
    if (!reply) {
        const QJsonObject forBoth
            = chatRequest(u"deleteChatHistory"_s, m_chatId, {{u"remove_from_chat_list"_s, true}, {u"revoke"_s, true}});
        reply = co_await ask(forBoth);
        if (!self)
            co_return;
    }
    if (!reply) {
        const QJsonObject forSelf
            = chatRequest(u"deleteChatHistory"_s, m_chatId, {{u"remove_from_chat_list"_s, true}, {u"revoke"_s, false}});
        reply = co_await ask(forSelf);
        if (!self)
            co_return;
    }
    if (!reply) {
        setBusy(false);
        const QString message = reply.message.trimmed();
        toast(message.isEmpty() ? u"secretChatDelete"_s : message);
        co_return;
    }
    if (secretChatId) {
        const QJsonObject close{{u"@type"_s, u"closeSecretChat"_s}, {u"secret_chat_id"_s, *secretChatId}};
        // The answer is not used: the chat or its history is already gone, so a failure to close
        // does not turn the result into an error.
        co_await ask(close);
        if (!self)
            co_return;
    }
    setBusy(false);
    if (td)
        td->emitLocalUpdate(QJsonObject{{u"@type"_s, u"updateChatRemovedFromList"_s},
                                        {u"chat_id"_s, m_chatId},
                                        {u"chat_list"_s, listObject("chatListMain")}});
    // Asks for the first page rather than just closing this one, since the pages beneath may
    // belong to the deleted chat.
    if (self)
        emit rootRequested();
}
