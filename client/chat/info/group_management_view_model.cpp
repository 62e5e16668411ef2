/*
 * Backs a chat's management page by turning edits into TDLib requests and TDLib's answers into
 * property signals. load() runs one chain of reads that fills title, photo, rights, join rules and
 * description; methods that send a change do nothing until that chain has ended. An edit is
 * checked synchronously, then a detached coroutine sends it through ask(). Texts, photo and
 * username change here only after TDLib accepts them, while join rules and permissions change
 * first and are put back on refusal. The coroutines can outlive the object, so after a wait they
 * look at a QPointer before touching a member.
 */
#include "group_management_view_model.h"

#include "chat/conversation/chat_request.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_parse.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

// QML creates the object through this constructor, so client and chat are still unset: client()
// finds the client later, and the chat id has to be set before load().
GroupManagementViewModel::GroupManagementViewModel(QObject *parent)
    : GroupManagementViewModel(nullptr, 0, QString(), parent)
{}

GroupManagementViewModel::GroupManagementViewModel(TdClient *client, qint64 chatId, QString title, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId),
      m_title(std::move(title)),
      m_permissions(new GroupPermissions(this))
{
    // writePermissions() sends whenever the shown set differs from the confirmed one, so both must
    // start out equal.
    m_confirmedPermissions = m_permissions->values();
}

GroupManagementViewModel::~GroupManagementViewModel() = default;

// The QPointer turns null when the given client is destroyed, and the lookup then falls back to
// the context just as if none had been given.
TdClient *GroupManagementViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void GroupManagementViewModel::setChatId(qint64 chatId)
{
    // The id is frozen once load() has begun: the coroutines read m_chatId after their waits too,
    // and a change midway would mix two chats.
    if (m_chatId == chatId || m_started)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void GroupManagementViewModel::setTitle(const QString &title)
{
    // After load() has begun, the title belongs to the chat, and a late value from the opener must
    // not overwrite it.
    if (m_title == title || m_started)
        return;
    m_title = title;
    emit titleChanged();
}

void GroupManagementViewModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void GroupManagementViewModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

QCoro::Task<ChatAnswer> GroupManagementViewModel::ask(QJsonObject request)
{
    // All requests of this class pass through here and so share the limit of 15000 ms.
    return askChat(client(), std::move(request), kRequestLimit);
}

// ---- loading

void GroupManagementViewModel::load()
{
    // The flag is set and its old value tested in one step, so a second call does nothing. It is
    // never reset: a load that failed is not repeated by this object.
    if (std::exchange(m_started, true))
        return;
    detachTask(loadAsync());
}

QCoro::Task<> GroupManagementViewModel::loadAsync()
{
    // Taken before the first wait. Once the object is gone, even reading a member through this is
    // invalid, hence the check after each co_await.
    QPointer<GroupManagementViewModel> self(this);
    // m_loading is already true from construction, so this emits nothing on the first load; edits
    // are held back even before load() is called.
    setLoading(true);
    bool failed = false;
    const QJsonObject getChat{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_chatId}};
    const ChatAnswer chat = co_await ask(getChat);
    if (!self)
        co_return;
    // Stays empty when getChat fails. The kind is then an empty string, neither branch below
    // matches, and the chat counts as no supergroup.
    QJsonObject type;
    if (chat) {
        // A missing or empty title keeps the one the opener passed in.
        if (const auto title = TdJson::str(*chat.value, "title"_L1); title && !title->isEmpty()) {
            m_title = *title;
            emit titleChanged();
        }
        if (const auto photo = TDParse::smallPhoto(TdJson::obj(*chat.value, "photo"_L1))) {
            m_photoFileId = photo->id;
            emit photoChanged();
        }
        type = TdJson::obj(*chat.value, "type"_L1).value_or(QJsonObject());
        m_isChannel = TdJson::boolean(type, "is_channel"_L1).value_or(false);
        // read() fills in keys the answer lacks, so the set kept here is complete and can later be
        // sent back whole.
        const QJsonObject permissions
            = GroupPermissions::read(TdJson::obj(*chat.value, "permissions"_L1).value_or(QJsonObject()));
        m_permissions->setValues(permissions);
        m_confirmedPermissions = permissions;
    } else {
        failed = true;
    }
    // Awaited rather than detached, so the rights are settled before loading ends and the first
    // edit can get through.
    co_await loadRights();
    if (!self)
        co_return;
    const QString kind = type.value(u"@type"_s).toString();
    QJsonObject fullInfo;
    // Channels come this way too; is_channel, read above, tells them apart.
    if (kind == u"chatTypeSupergroup") {
        m_supergroupId = TdJson::integer(type, "supergroup_id"_L1);
        if (m_supergroupId) {
            const QJsonObject getGroup{{u"@type"_s, u"getSupergroup"_s}, {u"supergroup_id"_s, *m_supergroupId}};
            const ChatAnswer group = co_await ask(getGroup);
            if (!self)
                co_return;
            if (group) {
                const QJsonObject usernames = TdJson::obj(*group.value, "usernames"_L1).value_or(QJsonObject());
                // Takes the editable name from "usernames", else a plain "username" field, else
                // empty, which means no public name.
                m_username = TdJson::str(usernames, "editable_username"_L1)
                                 .value_or(TdJson::str(*group.value, "username"_L1).value_or(QString()));
                m_joinToSend = TdJson::boolean(*group.value, "join_to_send_messages"_L1).value_or(false);
                m_joinByRequest = TdJson::boolean(*group.value, "join_by_request"_L1).value_or(false);
                emit usernameChanged();
                emit joinRulesChanged();
            } else {
                failed = true;
            }
            // Set outside the check of the answer, so the description is still asked for when
            // getSupergroup failed.
            fullInfo = {{u"@type"_s, u"getSupergroupFullInfo"_s}, {u"supergroup_id"_s, *m_supergroupId}};
        }
    } else if (kind == u"chatTypeBasicGroup") {
        m_basicGroupId = TdJson::integer(type, "basic_group_id"_L1);
        if (m_basicGroupId)
            fullInfo = {{u"@type"_s, u"getBasicGroupFullInfo"_s}, {u"basic_group_id"_s, *m_basicGroupId}};
    }
    emit kindChanged();
    // Already emitted by loadRights(), but canSetUsername also depends on m_supergroupId, which
    // was not known then. Without this second signal the page would keep the old answer.
    emit rightsChanged();
    if (!fullInfo.isEmpty()) {
        const ChatAnswer full = co_await ask(fullInfo);
        if (!self)
            co_return;
        if (full) {
            m_description = TdJson::str(*full.value, "description"_L1).value_or(QString());
            emit descriptionChanged();
        }
    }
    if (failed)
        prompts().toast(u"groupManagementLoadFailed"_s);
    // Last on purpose: saves compare with the stored values and drop unchanged ones, which only
    // works once those values have been read.
    setLoading(false);
}

// Takes two steps, because getChatMember needs the own user id and getMe supplies it. If either
// fails, the rights keep their initial false and the edit methods refuse to write.
QCoro::Task<> GroupManagementViewModel::loadRights()
{
    QPointer<GroupManagementViewModel> self(this);
    const QJsonObject getMe{{u"@type"_s, u"getMe"_s}};
    const ChatAnswer me = co_await ask(getMe);
    if (!self || !me)
        co_return;
    const std::optional<qint64> myId = TdJson::integer(*me.value, "id"_L1);
    if (!myId)
        co_return;
    const QJsonObject getMember{
        {u"@type"_s, u"getChatMember"_s},
        {u"chat_id"_s, m_chatId},
        {u"member_id"_s, QJsonObject{{u"@type"_s, u"messageSenderUser"_s}, {u"user_id"_s, *myId}}}};
    const ChatAnswer member = co_await ask(getMember);
    if (!self || !member)
        co_return;
    setRights(rightsFor(TdJson::obj(*member.value, "status"_L1).value_or(QJsonObject())));
}

// Maps a member status to what the page allows. The creator gets everything; an administrator gets
// the three listed rights but never isOwner, so canSetUsername() stays false; any other status, or
// an empty object, gets nothing.
GroupManagementViewModel::Rights GroupManagementViewModel::rightsFor(const QJsonObject &status)
{
    const QString type = status.value(u"@type"_s).toString();
    Rights r;
    if (type == u"chatMemberStatusCreator") {
        // Positional, in the order of the fields of Rights: isOwner, canChangeInfo,
        // canRestrictMembers, canPromoteMembers. A field added in between would shift the values.
        r = {true, true, true, true};
    } else if (type == u"chatMemberStatusAdministrator") {
        const QJsonObject rights = TdJson::obj(status, "rights"_L1).value_or(QJsonObject());
        // A right that is missing from the object counts as not given.
        const auto right
            = [&rights](const char *key) { return TdJson::boolean(rights, QLatin1StringView(key)).value_or(false); };
        r.canChangeInfo = right("can_change_info");
        r.canRestrictMembers = right("can_restrict_members");
        r.canPromoteMembers = right("can_promote_members");
    }
    return r;
}

void GroupManagementViewModel::setRights(const Rights &rights)
{
    // All four are stored before the one signal, so a binding that reads several of them never
    // sees a half-updated mix.
    m_isOwner = rights.isOwner;
    m_canChangeInfo = rights.canChangeInfo;
    m_canRestrictMembers = rights.canRestrictMembers;
    m_canPromoteMembers = rights.canPromoteMembers;
    emit rightsChanged();
}

// ---- name, description, photo

bool GroupManagementViewModel::beginEditTitle()
{
    if (m_canChangeInfo)
        return true;
    prompts().toast(u"groupManagementNoEditInfoPermission"_s);
    return false;
}

// Toasts on refusal, so callers put it last in their conditions, after the cases that should end
// silently. The limit itself is allowed: with 128, a title of length 128 passes and one of 129 is
// refused.
bool GroupManagementViewModel::mayWrite(bool right, qsizetype length, int limit)
{
    if (!right) {
        prompts().toast(u"groupManagementNoEditInfoPermission"_s);
        return false;
    }
    if (length > limit) {
        prompts().toast(AppStrings::t(u"groupManagementTextTooLong"_s, {{u"value1"_s, QString::number(limit)}}));
        return false;
    }
    return true;
}

void GroupManagementViewModel::saveTitle(const QString &text)
{
    const QString title = text.trimmed();
    // Order matters: an empty or unchanged title returns before mayWrite() could show a toast.
    if (m_loading || title.isEmpty() || title == m_title || !mayWrite(m_canChangeInfo, title.size(), kTitleLimit))
        return;
    detachTask(saveInfoAsync(u"setChatTitle"_s, u"title"_s, title, &GroupManagementViewModel::m_title,
                             &GroupManagementViewModel::titleChanged));
}

void GroupManagementViewModel::saveDescription(const QString &text)
{
    const QString description = text.trimmed();
    // Unlike a title, an empty description goes through, which clears the text.
    if (m_loading || description == m_description || !mayWrite(m_canChangeInfo, description.size(), kDescriptionLimit))
        return;
    detachTask(saveInfoAsync(u"setChatDescription"_s, u"description"_s, description,
                             &GroupManagementViewModel::m_description, &GroupManagementViewModel::descriptionChanged));
}

// Shared by title and description: key names the request's text field, and the two member pointers
// say which member to store and which signal to emit. The strings are taken by value because the
// coroutine runs on after the caller's arguments are gone.
QCoro::Task<> GroupManagementViewModel::saveInfoAsync(QString type, QString key, QString text,
                                                      QString GroupManagementViewModel::*field,
                                                      void (GroupManagementViewModel::*changed)())
{
    QPointer<GroupManagementViewModel> self(this);
    const QJsonObject request{{u"@type"_s, type}, {u"chat_id"_s, m_chatId}, {key, text}};
    const ChatAnswer answer = co_await ask(request);
    if (!self)
        co_return;
    if (!answer) {
        prompts().toast(u"groupManagementEditFailed"_s);
        co_return;
    }
    // Reached only on success, so until then the page keeps the old text and a refusal needs no
    // undo.
    this->*field = text;
    emit(this->*changed)();
}

void GroupManagementViewModel::setPhoto(const QString &pathOrUrl)
{
    if (m_loading)
        return;
    if (!m_canChangeInfo) {
        prompts().toast(u"groupManagementNoEditInfoPermission"_s);
        return;
    }
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    const QFileInfo file(path);
    // isFile() also turns away directories and paths that don't exist, before anything is sent.
    if (path.isEmpty() || !file.isFile() || !file.isReadable()) {
        prompts().toast(u"momentsPickPhotoFailed"_s);
        return;
    }
    // Made absolute so that the path doesn't depend on the working directory of whoever opens it.
    detachTask(setPhotoAsync(file.absoluteFilePath()));
}

QCoro::Task<> GroupManagementViewModel::setPhotoAsync(QString path)
{
    QPointer<GroupManagementViewModel> self(this);
    const QJsonObject input{{u"@type"_s, u"inputFileLocal"_s}, {u"path"_s, path}};
    const QJsonObject request{{u"@type"_s, u"setChatPhoto"_s},
                              {u"chat_id"_s, m_chatId},
                              {u"photo"_s, QJsonObject{{u"@type"_s, u"inputChatPhotoStatic"_s}, {u"photo"_s, input}}}};
    const ChatAnswer answer = co_await ask(request);
    if (!self)
        co_return;
    if (!answer) {
        prompts().toast(u"groupManagementEditFailed"_s);
        co_return;
    }
    // The new photo's file comes with the chat's next read.
    const QJsonObject getChat{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_chatId}};
    // If this read fails, the old file id stays and no toast appears, since the change itself was
    // accepted.
    const ChatAnswer chat = co_await ask(getChat);
    if (!self || !chat)
        co_return;
    if (const auto photo = TDParse::smallPhoto(TdJson::obj(*chat.value, "photo"_L1));
        photo && photo->id != m_photoFileId) {
        m_photoFileId = photo->id;
        emit photoChanged();
    }
}

// ---- username

QString GroupManagementViewModel::cleanUsername(const QString &text)
{
    // Trimmed first so that an "@" after leading spaces is found: " @name " gives "name". Only one
    // "@" is dropped, so "@@name" gives "@name".
    QString name = text.trimmed();
    if (name.startsWith(u'@'))
        name.remove(0, 1);
    return name;
}

void GroupManagementViewModel::setUsernameState(UsernameState state)
{
    if (m_usernameState == state)
        return;
    m_usernameState = state;
    emit usernameStateChanged();
}

QString GroupManagementViewModel::usernameStateText() const
{
    // There is no default case, so compilers that warn about unhandled enum values can point here
    // when a state is added.
    switch (m_usernameState) {
    case UsernameState::Unchecked:
        return {};
    case UsernameState::Checking:
        return AppStrings::t(u"createChannelUsernameChecking"_s);
    case UsernameState::Available:
        return AppStrings::t(u"createChannelUsernameAvailable"_s);
    case UsernameState::Taken:
        return AppStrings::t(u"createChannelUsernameUnavailable"_s);
    case UsernameState::Invalid:
    case UsernameState::TooMany:
    case UsernameState::Unavailable:
        return AppStrings::t(u"groupManagementUsernameUnavailableOrForbidden"_s);
    }
    return {};
}

void GroupManagementViewModel::checkUsername(const QString &text)
{
    const QString name = cleanUsername(text);
    // Raised before the early returns, so that clearing the field also outdates a check in flight.
    // Typing "abc" sends check 1, clearing makes the counter 2, and the answer to 1 is dropped.
    const quint64 generation = ++m_usernameCheck;
    // The chat's own current name is not asked about; it is no candidate, and the page shows no
    // state for it.
    if (!m_supergroupId || name.isEmpty() || name == m_username) {
        setUsernameState(UsernameState::Unchecked);
        return;
    }
    if (name.size() > kUsernameLimit) {
        setUsernameState(UsernameState::Invalid);
        return;
    }
    setUsernameState(UsernameState::Checking);
    detachTask(checkUsernameAsync(name, generation));
}

QCoro::Task<> GroupManagementViewModel::checkUsernameAsync(QString username, quint64 generation)
{
    QPointer<GroupManagementViewModel> self(this);
    const QJsonObject request{
        {u"@type"_s, u"checkChatUsername"_s}, {u"chat_id"_s, m_chatId}, {u"username"_s, username}};
    const ChatAnswer answer = co_await ask(request);
    // A newer text was typed meanwhile: its own check speaks.
    if (!self || generation != m_usernameCheck)
        co_return;
    // A failed request says nothing about the name, so the state goes back to neutral instead of
    // claiming it is taken.
    if (!answer) {
        setUsernameState(UsernameState::Unchecked);
        co_return;
    }
    // A name that is for sale counts as taken, since it can't be had here. Result types not listed
    // fall to Unavailable, so an unknown answer never reads as free.
    const QString type = answer.value->value(u"@type"_s).toString();
    if (type == u"checkChatUsernameResultOk")
        setUsernameState(UsernameState::Available);
    else if (type == u"checkChatUsernameResultUsernameOccupied"
             || type == u"checkChatUsernameResultUsernamePurchasable")
        setUsernameState(UsernameState::Taken);
    else if (type == u"checkChatUsernameResultPublicChatsTooMany")
        setUsernameState(UsernameState::TooMany);
    else if (type == u"checkChatUsernameResultUsernameInvalid")
        setUsernameState(UsernameState::Invalid);
    else
        setUsernameState(UsernameState::Unavailable);
}

void GroupManagementViewModel::saveUsername(const QString &text)
{
    const QString name = cleanUsername(text);
    // Also guarantees the supergroup id that saveUsernameAsync() dereferences. An empty name
    // passes as long as there is a public one to remove.
    if (m_loading || !m_supergroupId || name == m_username)
        return;
    if (!canSetUsername()) {
        prompts().toast(u"groupManagementNoEditInfoPermission"_s);
        return;
    }
    if (name.size() > kUsernameLimit) {
        prompts().toast(
            AppStrings::t(u"groupManagementTextTooLong"_s, {{u"value1"_s, QString::number(kUsernameLimit)}}));
        return;
    }
    // A check still out would speak of a text that is no longer the question.
    ++m_usernameCheck;
    detachTask(saveUsernameAsync(name));
}

// Requires m_supergroupId to be set. The name is stored only after TDLib accepts it; a refusal is
// sorted by its error text, where "OCCUPIED" means taken and anything else unavailable.
QCoro::Task<> GroupManagementViewModel::saveUsernameAsync(QString username)
{
    QPointer<GroupManagementViewModel> self(this);
    const QJsonObject request{
        {u"@type"_s, u"setSupergroupUsername"_s}, {u"supergroup_id"_s, *m_supergroupId}, {u"username"_s, username}};
    const ChatAnswer answer = co_await ask(request);
    if (!self)
        co_return;
    if (!answer) {
        // Taken since the check, or not allowed: the refusal says so and the old name stays.
        setUsernameState(answer.error.contains(u"OCCUPIED"_s, Qt::CaseInsensitive) ? UsernameState::Taken
                                                                                   : UsernameState::Unavailable);
        prompts().toast(u"groupManagementUsernameUnavailableOrForbidden"_s);
        co_return;
    }
    m_username = username;
    // The saved name is now the chat's own, so an earlier "available" no longer applies.
    setUsernameState(UsernameState::Unchecked);
    emit usernameChanged();
}

// ---- join rules and permissions

void GroupManagementViewModel::setJoinToSendMessages(bool value)
{
    // The value must differ from the current one, because joinRuleAsync() undoes a refused change
    // by negating it.
    if (m_loading || !m_supergroupId || !m_canRestrictMembers || value == m_joinToSend)
        return;
    const QJsonObject request{{u"@type"_s, u"toggleSupergroupJoinToSendMessages"_s},
                              {u"supergroup_id"_s, *m_supergroupId},
                              {u"join_to_send_messages"_s, value}};
    detachTask(joinRuleAsync(request, &GroupManagementViewModel::m_joinToSend, value));
}

void GroupManagementViewModel::setJoinByRequest(bool value)
{
    if (m_loading || !m_supergroupId || !m_canRestrictMembers || value == m_joinByRequest)
        return;
    const QJsonObject request{{u"@type"_s, u"toggleSupergroupJoinByRequest"_s},
                              {u"supergroup_id"_s, *m_supergroupId},
                              {u"join_by_request"_s, value},
                              {u"guard_bot_user_id"_s, 0},
                              {u"apply_to_invite_links"_s, false}};
    detachTask(joinRuleAsync(request, &GroupManagementViewModel::m_joinByRequest, value));
}

// Moves the switch first and asks afterwards. With the field at false and value true, the page
// shows true at once, and a refusal sets !value, false again. The request is built by the caller;
// field says which of the two rules it concerns.
QCoro::Task<> GroupManagementViewModel::joinRuleAsync(QJsonObject request, bool GroupManagementViewModel::*field,
                                                      bool value)
{
    QPointer<GroupManagementViewModel> self(this);
    this->*field = value;
    emit joinRulesChanged();
    const ChatAnswer answer = co_await ask(std::move(request));
    if (!self || answer)
        co_return;
    this->*field = !value;
    emit joinRulesChanged();
    prompts().toast(u"groupManagementSetFailed"_s);
}

void GroupManagementViewModel::setPermission(const QString &key, bool value)
{
    // Keys without a row are refused, so the page can't alter permissions that are merely carried
    // along.
    if (m_loading || m_isChannel || !m_canRestrictMembers || !GroupPermissions::hasRow(key)
        || m_permissions->value(key) == value)
        return;
    // The whole set is copied and one key replaced, because the request carries every permission
    // and not just the changed one.
    QJsonObject values = m_permissions->values();
    values.insert(key, value);
    m_permissions->setValues(values);
    // A write in flight compares again after its answer and picks this change up; a second
    // coroutine would let two writes overlap.
    if (!m_permissionsInFlight)
        detachTask(writePermissions());
}

QCoro::Task<> GroupManagementViewModel::writePermissions()
{
    QPointer<GroupManagementViewModel> self(this);
    // Set before the first wait, so a switch moved while the request is out finds it and starts no
    // second writer.
    m_permissionsInFlight = true;
    // One write at a time: changes made while one is out leave with the next, so what TDLib
    // holds is always a set the page showed.
    while (m_permissions->values() != m_confirmedPermissions) {
        // A snapshot, as the shown set may change during the wait. If a switch goes off and on
        // again meanwhile, the accepted set has it off, the shown one on, and the loop sends once
        // more.
        const QJsonObject sent = m_permissions->values();
        const QJsonObject request{{u"@type"_s, u"setChatPermissions"_s},
                                  {u"chat_id"_s, m_chatId},
                                  {u"permissions"_s, GroupPermissions::payload(sent)}};
        const ChatAnswer answer = co_await ask(request);
        if (!self)
            co_return;
        if (!answer) {
            // Goes back to the last accepted set as a whole, which also drops switches moved while
            // this request was out.
            m_permissions->setValues(m_confirmedPermissions);
            prompts().toast(u"groupManagementPermissionSetFailed"_s);
            break;
        }
        // What was sent, not what is shown now; otherwise changes made during the wait would count
        // as accepted and never be sent.
        m_confirmedPermissions = sent;
    }
    m_permissionsInFlight = false;
}
