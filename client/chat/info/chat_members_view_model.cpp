/*
 * Reads a group's members from TDLib in coroutines and turns them into rows of the list. load
 * finds out the kind of group; members then come from a basic group's full info or, for a
 * supergroup, from pageAsync, and both paths end in resolve, which lists known users and starts
 * lookUp for the rest. m_busy stays set from the request until the last lookup is done or the
 * request fails, which holds back the next page. After a wait the code checks that the object
 * still lives, and paging, lookups and searches also check m_generation, since a newer search then
 * owns the shared state.
 */
#include "chat_members_view_model.h"

#include "chat/conversation/chat_request.h"
#include "chat_info_view_model.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "platform/clock.h"
#include "tdlib/account_session.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChatMembers, "vesk.chat.info.members")

using namespace Qt::StringLiterals;

namespace {

QJsonObject typed(const char *type) { return QJsonObject{{u"@type"_s, QString::fromLatin1(type)}}; }
QString typeOf(const QJsonObject &object) { return object.value(u"@type"_s).toString(); }

} // namespace

// The members still to look up, shared by the lookups running at once.
struct ChatMembersViewModel::Lookups {
    QList<Entry> entries;
    qsizetype next = 0;
    // Lookups that haven't finished; the one that brings this to 0 ends the page.
    int running = 0;
};

ChatMembersViewModel::ChatMembersViewModel(QObject *parent) : ChatMembersViewModel(nullptr, 0, parent) {}

ChatMembersViewModel::ChatMembersViewModel(TdClient *client, qint64 chatId, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId),
      m_list(new ChatMembersList(this))
{
    m_list->hasMore = [this] { return hasMore(); };
    m_list->loadMore = [this] { loadMore(); };
}

ChatMembersViewModel::~ChatMembersViewModel() = default;

TdClient *ChatMembersViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void ChatMembersViewModel::setChatId(qint64 chatId)
{
    if (m_chatId == chatId || m_started)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void ChatMembersViewModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

QString ChatMembersViewModel::title() const
{
    if (m_memberCount < 1)
        return telegramText(u"chatInfoGroupMembers"_s);
    return AppStrings::t(u"chatMembersTitleWithCount"_s, {{u"value1"_s, QString::number(m_memberCount)}});
}

void ChatMembersViewModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void ChatMembersViewModel::setMemberCount(int count)
{
    count = std::max(count, 0);
    if (m_memberCount == count)
        return;
    m_memberCount = count;
    emit memberCountChanged();
}

bool ChatMembersViewModel::hasMore() const { return m_started && m_supergroupId && !m_busy && !m_exhausted; }

std::optional<QString> ChatMembersViewModel::memberTitle(const QJsonObject &member, const QJsonObject &status)
{
    const std::pair<const QJsonObject *, const char *> candidates[] = {
        {&status, "custom_title"}, {&member, "custom_title"}, {&member, "tag"}, {&status, "title"}, {&member, "title"}};
    // Values that aren't text are passed over. With a status custom title of "  " and a tag
    // "Helper" the result is none, because the blank text ends the search before the tag.
    for (const auto &[object, key] : candidates) {
        const QJsonValue value = object->value(QLatin1StringView(key));
        if (!value.isString())
            continue;
        // The first text there decides, even a blank one.
        const QString trimmed = value.toString().trimmed();
        if (trimmed.isEmpty())
            return std::nullopt;
        return trimmed;
    }
    return std::nullopt;
}

MemberRole ChatMembersViewModel::roleOf(const QJsonObject &status)
{
    const QString type = typeOf(status);
    if (type == u"chatMemberStatusCreator")
        return MemberRole::owner;
    if (type == u"chatMemberStatusAdministrator")
        return MemberRole::admin;
    // Every other status, a missing or unknown one included, counts as a plain member.
    return MemberRole::member;
}

QString ChatMembersViewModel::removeQuestion(const QString &name)
{
    return AppStrings::t(u"chatMembersRemoveMemberConfirmation"_s, {{u"value1"_s, name}}) + u"\n\n"_s
        + AppStrings::t(u"chatMembersRemoveBanNote"_s);
}

// ---- loading

void ChatMembersViewModel::load()
{
    // The flag goes up before the checks, so client and chat have to be in place at the first
    // call; later calls return here.
    if (std::exchange(m_started, true))
        return;
    if (!client() || m_chatId == 0)
        return;
    setLoading(true);
    detachTask(loadAsync(m_generation));
}

QCoro::Task<> ChatMembersViewModel::loadAsync(quint64 generation)
{
    QPointer<ChatMembersViewModel> self(this);
    TdClient *td = client();
    const QJsonObject me{{u"@type"_s, u"getMe"_s}};
    // Asked first because readRights passes m_self to the list, which keeps the user's own row
    // from being removable.
    const ChatAnswer meAnswer = co_await askChat(td, me, AccountSession::kLookupLimit);
    if (!self)
        co_return;
    if (meAnswer)
        m_self = TdJson::integer(*meAnswer.value, "id"_L1).value_or(0);
    const QJsonObject request{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_chatId}};
    const ChatAnswer chat = co_await askChat(td, request, AccountSession::kLookupLimit);
    if (!self)
        co_return;
    const QJsonObject type = chat ? TdJson::obj(*chat.value, "type"_L1).value_or(QJsonObject()) : QJsonObject();
    const QString kind = typeOf(type);
    if (kind == u"chatTypeBasicGroup")
        m_basicGroupId = TdJson::integer(type, "basic_group_id"_L1);
    else if (kind == u"chatTypeSupergroup")
        m_supergroupId = TdJson::integer(type, "supergroup_id"_L1);
    // Chats that aren't groups and a failed getChat both end here with an empty list; only the
    // failure is logged.
    if (!m_basicGroupId && !m_supergroupId) {
        if (!chat)
            qCInfo(lcChatMembers).noquote() << "getChat failed:" << chat.error;
        setLoading(false);
        co_return;
    }
    // The own right to remove, now and as the group's record changes.
    AccountSession &session = AccountSession::of(*td);
    connect(&session.supergroups(), &SupergroupStore::supergroupChanged, this, [this](qint64 id) {
        if (m_supergroupId == id)
            readRights();
    });
    connect(&session.basicGroups(), &BasicGroupStore::basicGroupChanged, this, [this](qint64 id) {
        if (m_basicGroupId == id)
            readRights();
    });
    readRights();

    if (m_supergroupId) {
        co_await pageAsync(generation);
        co_return;
    }
    const QJsonObject full{{u"@type"_s, u"getBasicGroupFullInfo"_s}, {u"basic_group_id"_s, *m_basicGroupId}};
    const ChatAnswer info = co_await askChat(td, full, AccountSession::kLookupLimit);
    if (!self)
        co_return;
    if (!info) {
        qCInfo(lcChatMembers).noquote() << "getBasicGroupFullInfo failed:" << info.error;
        setLoading(false);
        co_return;
    }
    const QList<QJsonObject> members = TdJson::objects(*info.value, "members"_L1).value_or(QList<QJsonObject>());
    setMemberCount(int(members.size()));
    m_busy = true;
    m_exhausted = true;
    m_list->startPage();
    resolve(generation, members);
}

void ChatMembersViewModel::loadMore()
{
    if (!hasMore())
        return;
    detachTask(pageAsync(m_generation));
}

QCoro::Task<> ChatMembersViewModel::pageAsync(quint64 generation)
{
    QPointer<ChatMembersViewModel> self(this);
    // Set before the first wait: a QCoro task runs up to there inside the call, so a second
    // loadMore already finds the page under way.
    m_busy = true;
    const bool search = !m_query.trimmed().isEmpty();
    const QJsonObject filter = search
        ? QJsonObject{{u"@type"_s, u"supergroupMembersFilterSearch"_s}, {u"query"_s, m_query.trimmed()}}
        : typed("supergroupMembersFilterRecent");
    const QJsonObject request{{u"@type"_s, u"getSupergroupMembers"_s},
                              {u"supergroup_id"_s, *m_supergroupId},
                              {u"filter"_s, filter},
                              {u"offset"_s, m_offset},
                              {u"limit"_s, kPageSize}};
    const ChatAnswer answer = co_await askChat(client(), request, AccountSession::kLookupLimit);
    // A stale answer leaves m_busy alone, since the newer search has set it for itself.
    if (!self || generation != m_generation)
        co_return;
    if (!answer) {
        // Nothing more is asked for this source; what is listed stays.
        qCInfo(lcChatMembers).noquote() << "getSupergroupMembers failed:" << answer.error;
        m_exhausted = true;
        m_busy = false;
        setLoading(false);
        co_return;
    }
    const QList<QJsonObject> members = TdJson::objects(*answer.value, "members"_L1).value_or(QList<QJsonObject>());
    const std::optional<qint64> total = TdJson::integer(*answer.value, "total_count"_L1);
    const bool firstPage = m_offset == 0;
    // The offset counts all members answered, listed or not, so the next page starts where this
    // one ended. With a total of 450 and pages of 200 it goes 200, 400, 450, and the last one ends
    // the paging. Without a total the offset itself stands in, so that page is the last.
    m_offset += int(members.size());
    m_total = int(total.value_or(m_offset));
    // An empty answer ends the paging even if the total promises more; otherwise the same offset
    // would be asked for again and again.
    m_exhausted = members.isEmpty() || m_offset >= m_total;
    // The count of the first page of recent members; a search leaves it.
    if (!search && firstPage)
        setMemberCount(m_total);
    m_list->startPage();
    resolve(generation, members);
}

void ChatMembersViewModel::resolve(quint64 generation, const QList<QJsonObject> &members)
{
    UserStore &users = AccountSession::of(*client()).users();
    auto lookups = std::make_shared<Lookups>();
    QList<GroupMember> known;
    for (const QJsonObject &member : members) {
        const QJsonObject sender = TdJson::obj(member, "member_id"_L1).value_or(QJsonObject());
        // Chats among the members are never listed.
        if (typeOf(sender) != u"messageSenderUser")
            continue;
        const std::optional<qint64> userId = TdJson::integer(sender, "user_id"_L1);
        if (!userId || m_removed.contains(*userId))
            continue;
        const QJsonObject status = TdJson::obj(member, "status"_L1).value_or(QJsonObject());
        const Entry entry{*userId, roleOf(status), memberTitle(member, status)};
        if (const TdUser *user = users.find(*userId))
            known << rowOf(entry, *user);
        else
            lookups->entries << entry;
    }
    // The users TDLib already sent show at once, in one insertion.
    if (m_basicGroupId)
        m_basicRows << known;
    // The filter comes after m_basicRows has taken the rows, so members hidden by the current
    // search can show when it changes.
    known.removeIf([this](const GroupMember &m) { return !matches(m); });
    m_list->insertAll(known);
    if (lookups->entries.isEmpty()) {
        resolved(generation);
        return;
    }
    // With 10 entries 4 lookups start and each goes on to the next free entry; with 2 entries only
    // 2 start.
    for (int i = 0; i < kLookupsAtOnce && i < lookups->entries.size(); ++i) {
        // Counted before the start, because the coroutine runs at once up to its first wait and
        // may already finish there.
        ++lookups->running;
        detachTask(lookUp(generation, lookups));
    }
}

QCoro::Task<> ChatMembersViewModel::lookUp(quint64 generation, std::shared_ptr<Lookups> lookups)
{
    QPointer<ChatMembersViewModel> self(this);
    QPointer<UserStore> users = &AccountSession::of(*client()).users();
    // Each lookup is under the store's time limit: a user TDLib never answers for holds up
    // only this lookup, and the others go on.
    while (lookups->next < lookups->entries.size()) {
        // The index moves on before the wait, so no two lookups take the same entry.
        const Entry entry = lookups->entries.at(lookups->next++);
        const std::optional<TdUser> user = co_await users->user(entry.userId);
        if (!self || generation != m_generation)
            co_return;
        // The store can go away during the wait; leaving the loop, not the coroutine, still counts
        // this lookup as done.
        if (!users)
            break;
        // The member may have been banned during the wait. A user who couldn't be read gets no
        // row.
        if (user && !m_removed.contains(entry.userId))
            add(rowOf(entry, *user));
    }
    if (--lookups->running == 0)
        resolved(generation);
}

void ChatMembersViewModel::resolved(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_busy = false;
    setLoading(false);
}

GroupMember ChatMembersViewModel::rowOf(const Entry &entry, const TdUser &user) const
{
    GroupMember m;
    m.userId = entry.userId;
    m.name = user.name;
    m.photo = user.photo;
    m.role = entry.role;
    m.customTitle = entry.title;
    m.statusText = TDParse::userStatus(user.object);
    m.online = TDParse::isUserOnline(user.object);
    return m;
}

void ChatMembersViewModel::add(const GroupMember &member)
{
    if (m_basicGroupId)
        m_basicRows << member;
    if (matches(member))
        m_list->insert(member);
}

// ---- search

bool ChatMembersViewModel::matches(const GroupMember &member) const
{
    // A supergroup's search is TDLib's; a basic group's is by name here.
    const QString q = m_query.trimmed();
    return !m_basicGroupId || q.isEmpty() || member.name.contains(q, Qt::CaseInsensitive);
}

void ChatMembersViewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    // Going from "ann" to "ann " changes the property but not the search, so no request goes out.
    const bool sameSearch = m_query.trimmed() == query.trimmed();
    m_query = query;
    emit queryChanged();
    if (sameSearch || !m_started)
        return;
    if (m_basicGroupId) {
        showBasicRows();
        return;
    }
    // While load is still finding out the kind of group, storing m_query is enough: its first page
    // or its filter reads it.
    if (!m_supergroupId)
        return;
    // A new source: older answers are dropped, and the search goes out once typing pauses.
    const quint64 generation = ++m_generation;
    // Holds back loadMore during the pause; otherwise it would ask for the new text at the old
    // offset.
    m_busy = true;
    detachTask(searchLater(generation));
}

QCoro::Task<> ChatMembersViewModel::searchLater(quint64 generation)
{
    QPointer<ChatMembersViewModel> self(this);
    co_await Clock::shared().sleep(kSearchDelay);
    // Each new search text starts its own sleep. With changes at 0, 100 and 200 ms, the first two
    // wake at 300 and 400 ms, find a newer generation and stop; only the third goes on, at 500 ms.
    if (!self || generation != m_generation)
        co_return;
    // The old rows stay up during the pause and go only now. The offset has to be 0 again before
    // pageAsync, which takes its page from it.
    m_list->clear();
    m_offset = 0;
    m_total = 0;
    m_exhausted = false;
    co_await pageAsync(generation);
}

void ChatMembersViewModel::showBasicRows()
{
    m_list->clear();
    m_list->startPage();
    // m_basicRows isn't kept sorted, so insert finds each row's place. Lookups still under way go
    // on adding to this same page.
    for (const GroupMember &m : std::as_const(m_basicRows))
        if (matches(m))
            m_list->insert(m);
}

// ---- rights and removal

void ChatMembersViewModel::readRights()
{
    AccountSession &session = AccountSession::of(*client());
    std::optional<QJsonObject> status;
    if (m_supergroupId) {
        if (const TdSupergroup *group = session.supergroups().find(*m_supergroupId))
            status = TdJson::obj(group->object, "status"_L1);
    } else if (m_basicGroupId) {
        if (const TdBasicGroup *group = session.basicGroups().find(*m_basicGroupId))
            status = TdJson::obj(group->object, "status"_L1);
    }
    // Without the group's record TDLib's answer decides.
    const bool can = !status || ChatInfoViewModel::rightsFor(*status, false).canRestrictMembers;
    // The list is told even if the right is unchanged: on the first call m_canRemove may already
    // equal can, but m_self is new to the list.
    m_list->setRemoveRight(can, m_self);
    if (m_canRemove == can)
        return;
    m_canRemove = can;
    emit canRemoveChanged();
}

void ChatMembersViewModel::removeMember(qint64 userId)
{
    const GroupMember *member = m_list->find(userId);
    if (!member || !m_list->isRemovable(*member))
        return;
    // The row is passed by value, since the pointer can go bad when the list changes while the
    // question is open.
    detachTask(removeAsync(*member));
}

QCoro::Task<> ChatMembersViewModel::removeAsync(GroupMember member)
{
    QPointer<ChatMembersViewModel> self(this);
    ConfirmDialogOptions options;
    options.message = removeQuestion(member.name);
    options.confirmText = u"chatInfoRemove"_s;
    options.destructive = true;
    const bool confirmed = co_await prompts().confirm(u"chatMembersRemoveMemberTitle"_s, options);
    if (!self || !confirmed)
        co_return;
    const QJsonObject request{
        {u"@type"_s, u"setChatMemberStatus"_s},
        {u"chat_id"_s, m_chatId},
        {u"member_id"_s, QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, member.userId}}},
        {u"status"_s, QJsonObject{{u"@type"_s, u"chatMemberStatusBanned"_s}, {u"banned_until_date"_s, 0}}}};
    const ChatAnswer answer = co_await askChat(client(), request, AccountSession::kLookupLimit);
    if (!self)
        co_return;
    if (!answer) {
        qCInfo(lcChatMembers).noquote() << "setChatMemberStatus failed:" << answer.error;
        prompts().toast(u"chatMembersRemoveFailedPermission"_s);
        co_return;
    }
    // Lookups and later pages check this set, so an answer on its way can't bring the member back.
    // The row also leaves m_basicRows, from which a changed search rebuilds the list.
    m_removed.insert(member.userId);
    m_basicRows.removeIf([&member](const GroupMember &m) { return m.userId == member.userId; });
    // Does nothing when a search has meanwhile taken the row off the list; the count still goes
    // down.
    m_list->remove(member.userId);
    setMemberCount(m_memberCount - 1);
}
