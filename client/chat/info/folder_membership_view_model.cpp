/*
 * Shows in which chat folders one chat sits and changes that by rewriting folder definitions.
 * loadAsync combines the chat's positions, the latest folder list and the folders' definitions
 * into rows; toggleAsync sends a definition changed by withMembership, and createAsync makes a
 * folder and then runs loadAsync to show it. load() and createAsync raise m_generation, and a
 * coroutine that finds another number after a wait drops its result. Loads and creations shut each
 * other out through m_loading, while toggles only read the number and can run side by side on
 * different folders.
 */
#include "folder_membership_view_model.h"

#include "chat/conversation/chat_request.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"

#include <QJsonArray>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// QSet has no fixed order; sorting makes equal sets give equal arrays.
QJsonArray sortedArray(const QSet<qint64> &ids)
{
    QList<qint64> list(ids.cbegin(), ids.cend());
    std::sort(list.begin(), list.end());
    QJsonArray array;
    for (qint64 id : std::as_const(list))
        array.append(id);
    return array;
}

// toObject() of anything but an object is empty, so a missing or differently shaped step ends in
// an empty string: for a folder whose title is the string "Work", the path title gives "Work" and
// the path title, text gives nothing.
QString textAt(const QJsonObject &object, std::initializer_list<const char *> path)
{
    QJsonValue v = object;
    for (const char *key : path)
        v = v.toObject().value(QLatin1StringView(key));
    return v.isString() ? v.toString() : QString();
}

QJsonObject folderName(const QString &text)
{
    const QJsonObject formatted{{u"@type"_s, u"formattedText"_s}, {u"text"_s, text}, {u"entities"_s, QJsonArray()}};
    return {{u"@type"_s, u"chatFolderName"_s}, {u"text"_s, formatted}, {u"animate_custom_emoji"_s, false}};
}

} // namespace

FolderMembershipViewModel::FolderMembershipViewModel(QObject *parent) : FolderMembershipViewModel(nullptr, 0, parent) {}

FolderMembershipViewModel::FolderMembershipViewModel(TdClient *client, qint64 chatId, QObject *parent)
    : QObject(parent),
      m_client(client),
      m_chatId(chatId),
      m_rows(new ChatFolderRows(this))
{}

FolderMembershipViewModel::~FolderMembershipViewModel() = default;

TdClient *FolderMembershipViewModel::client() const { return m_client ? m_client.data() : ClientContext::of(this); }

void FolderMembershipViewModel::setChatId(qint64 chatId)
{
    // A non-zero generation means that a load or a creation has begun; from then on the chat is
    // fixed, so rows and requests under way cannot belong to different chats.
    if (m_chatId == chatId || m_generation)
        return;
    m_chatId = chatId;
    emit chatIdChanged();
}

void FolderMembershipViewModel::setPage(QQuickItem *page)
{
    if (m_pagePrompts.page() == page)
        return;
    m_pagePrompts.setPage(page);
    emit pageChanged();
}

void FolderMembershipViewModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void FolderMembershipViewModel::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

QCoro::Task<ChatAnswer> FolderMembershipViewModel::ask(QJsonObject request)
{
    return askChat(client(), std::move(request), kRequestLimit);
}

// ---- pure builders

QString FolderMembershipViewModel::folderTitle(const QJsonObject &folder, const QJsonObject &info, int folderId)
{
    // Tried from left to right, since a title may be a plain string, a formatted text or sit
    // inside a name object. If only name.text.text holds "Work", the first two give nothing and
    // the third is returned. The id matters only when all the texts are empty.
    for (const QString &text : {textAt(folder, {"title"}), textAt(folder, {"title", "text"}),
                                textAt(folder, {"name", "text", "text"}), textAt(info, {"name", "text", "text"}),
                                textAt(info, {"title", "text"}), textAt(info, {"title"}), textAt(info, {"name"})}) {
        if (!text.isEmpty())
            return text;
    }
    return AppStrings::t(u"chatInfoFolderName"_s, {{u"value1"_s, QString::number(folderId)}});
}

QSet<qint64> FolderMembershipViewModel::ids(const QJsonObject &folder, const char *key)
{
    const QList<qint64> list = TdJson::int64Array(folder, QLatin1StringView(key)).value_or(QList<qint64>());
    return QSet<qint64>(list.cbegin(), list.cend());
}

// Putting chat 7 into a folder that includes 5 and 9 writes 5, 7, 9 and drops 7 from the excluded
// ids. Taking it out removes it from the included and pinned ids; it joins the excluded ones only
// if the rules hold it, as they would otherwise bring it back.
QJsonObject FolderMembershipViewModel::withMembership(const QJsonObject &folder, qint64 chatId, bool include,
                                                      bool includedByRules)
{
    QSet<qint64> included = ids(folder, "included_chat_ids");
    QSet<qint64> excluded = ids(folder, "excluded_chat_ids");
    QSet<qint64> pinned = ids(folder, "pinned_chat_ids");
    if (include) {
        included.insert(chatId);
        excluded.remove(chatId);
    } else {
        // A pinned chat is held by the folder as well: it leaves the pinned list too.
        included.remove(chatId);
        pinned.remove(chatId);
        if (includedByRules)
            excluded.insert(chatId);
        else
            excluded.remove(chatId);
    }
    QJsonObject out = folder;
    // These two belong to the JSON interface's answer, not to the folder.
    out.remove(u"@extra"_s);
    out.remove(u"@client_id"_s);
    out.insert(u"@type"_s, u"chatFolder"_s);
    // An older definition's plain title travels as the name TDLib reads.
    if (!out.value(u"name"_s).isObject()) {
        out.insert(u"name"_s, folderName(folderTitle(folder, {}, 0)));
        out.remove(u"title"_s);
    }
    // The pinned list keeps its order.
    QJsonArray pinnedOut;
    // The set says which ids stay, the array in which order: 9, 7, 5 without 7 becomes 9, 5.
    for (const QJsonValue &v : folder.value(u"pinned_chat_ids"_s).toArray())
        if (const auto id = TdJson::toInteger(v); id && pinned.contains(*id))
            pinnedOut.append(*id);
    out.insert(u"pinned_chat_ids"_s, pinnedOut);
    out.insert(u"included_chat_ids"_s, sortedArray(included));
    out.insert(u"excluded_chat_ids"_s, sortedArray(excluded));
    for (const char *key : {"is_shareable", "exclude_muted", "exclude_read", "exclude_archived", "include_contacts",
                            "include_non_contacts", "include_bots", "include_groups", "include_channels"}) {
        // Flags already read as true or false are kept; a missing one, or one of another type,
        // becomes false.
        if (!out.value(QLatin1StringView(key)).isBool())
            out.insert(QLatin1StringView(key), false);
    }
    if (!out.contains(u"color_id"_s))
        out.insert(u"color_id"_s, -1);
    return out;
}

QJsonObject FolderMembershipViewModel::newFolder(const QString &name, qint64 chatId)
{
    QJsonObject folder{{u"@type"_s, u"chatFolder"_s}, {u"name"_s, folderName(name)}, {u"color_id"_s, -1}};
    // Passing the bare folder through withMembership fills in the rest: chat 7 gives 7 as the one
    // included id, nothing pinned or excluded, and the flags false.
    return withMembership(folder, chatId, true, false);
}

// ---- loading

void FolderMembershipViewModel::load()
{
    // A creation sets m_loading too, so the two cannot overlap. The raised generation makes
    // toggles still waiting drop their answers.
    if (m_loading)
        return;
    detachTask(loadAsync(++m_generation, QJsonObject()));
}

// Returns false on failure, when the object is gone and when the generation has moved on; the last
// two leave loading and error alone. The parameters are taken by value because the coroutine
// outlives the call.
QCoro::Task<bool> FolderMembershipViewModel::loadAsync(quint64 generation, QJsonObject extraInfo)
{
    QPointer<FolderMembershipViewModel> self(this);
    setLoading(true);
    setError(QString());
    const auto fail = [&] {
        setLoading(false);
        setError(AppStrings::t(u"chatInfoLoadFoldersFailed"_s));
    };
    const QJsonObject getChat{{u"@type"_s, u"getChat"_s}, {u"chat_id"_s, m_chatId}};
    const ChatAnswer chat = co_await ask(getChat);
    if (!self || generation != m_generation)
        co_return false;
    TdClient *td = client();
    const std::optional<QJsonObject> foldersUpdate = td ? td->latestChatFoldersUpdate() : std::nullopt;
    if (!chat || !foldersUpdate) {
        fail();
        co_return false;
    }
    // The folders that hold the chat now.
    QSet<qint64> holding;
    for (const QJsonObject &position : TdJson::objects(*chat.value, "positions"_L1).value_or(QList<QJsonObject>())) {
        const QJsonObject list = TdJson::obj(position, "list"_L1).value_or(QJsonObject());
        // A position with order 0 means that the chat is not in that list, so it does not count as
        // held.
        if (list.value(u"@type"_s).toString() != u"chatListFolder"
            || TdJson::integer(position, "order"_L1).value_or(0) < 1)
            continue;
        if (const auto id = TdJson::integer(list, "chat_folder_id"_L1))
            holding.insert(*id);
    }
    // TDLib sends the folder list as an update; a folder just made may not be in it yet.
    QList<QJsonObject> infos = TdJson::objects(*foldersUpdate, "chat_folders"_L1).value_or(QList<QJsonObject>());
    if (const auto extraId = TdJson::integer(extraInfo, "id"_L1)) {
        const bool listed = std::any_of(infos.cbegin(), infos.cend(), [&](const QJsonObject &info) {
            return TdJson::integer(info, "id"_L1) == extraId;
        });
        if (!listed)
            infos << extraInfo;
    }
    QList<ChatFolderRow> rows;
    for (const QJsonObject &info : std::as_const(infos)) {
        std::optional<qint64> id = TdJson::integer(info, "id"_L1);
        if (!id)
            id = TdJson::integer(info, "chat_folder_id"_L1);
        if (!id)
            continue;
        ChatFolderRow row;
        row.folderId = int(*id);
        const QJsonObject getFolder{{u"@type"_s, u"getChatFolder"_s}, {u"chat_folder_id"_s, row.folderId}};
        // Definitions are read one after another and the rows replaced only after the last, so the
        // previous rows stay visible until then.
        const ChatAnswer folder = co_await ask(getFolder);
        if (!self || generation != m_generation)
            co_return false;
        const bool holds = holding.contains(*id);
        if (!folder) {
            // Without the definition only the chat's position is known, so a folder that holds the
            // chat is put down to its rules, and editable is not set.
            row.title = folderTitle({}, info, row.folderId);
            row.included = holds;
            row.includedByRules = holds;
        } else {
            QJsonObject definition = *folder.value;
            definition.remove(u"@extra"_s);
            definition.remove(u"@client_id"_s);
            const bool listed = ids(definition, "included_chat_ids").contains(m_chatId)
                || ids(definition, "pinned_chat_ids").contains(m_chatId);
            const bool excluded = ids(definition, "excluded_chat_ids").contains(m_chatId);
            // A chat that is in the folder but on none of its three lists must be there by rule.
            // One that is listed counts as included even if no position says so.
            row.includedByRules = holds && !listed && !excluded;
            row.included = listed || row.includedByRules;
            row.title = folderTitle(definition, info, row.folderId);
            row.folder = definition;
            row.editable = true;
        }
        rows << row;
    }
    m_rows->setRows(rows);
    const bool note = std::any_of(rows.cbegin(), rows.cend(),
                                  [](const ChatFolderRow &row) { return row.includedByRules && !row.editable; });
    if (note != std::exchange(m_showsRuleNote, note))
        emit showsRuleNoteChanged();
    setLoading(false);
    co_return true;
}

// ---- changes

void FolderMembershipViewModel::toggle(int folderId, bool include)
{
    const ChatFolderRow *row = m_rows->find(folderId);
    // busy allows one change per folder at a time, so a payload is not built from a definition
    // that another change is about to replace.
    if (!row || !row->editable || row->busy || row->included == include)
        return;
    // The switch moves at once, in a copy; before keeps the unchanged row for toggleAsync to go
    // back to.
    ChatFolderRow shown = *row;
    const ChatFolderRow before = shown;
    shown.included = include;
    shown.busy = true;
    m_rows->update(shown);
    detachTask(toggleAsync(before, include));
}

QCoro::Task<> FolderMembershipViewModel::toggleAsync(ChatFolderRow row, bool include)
{
    QPointer<FolderMembershipViewModel> self(this);
    // Only read, not raised: other toggles stay valid, while a reload or creation begun during the
    // wait makes this answer be dropped.
    const quint64 generation = m_generation;
    const QJsonObject payload = withMembership(row.folder, m_chatId, include, row.includedByRules);
    const QJsonObject request{
        {u"@type"_s, u"editChatFolder"_s}, {u"chat_folder_id"_s, row.folderId}, {u"folder"_s, payload}};
    const ChatAnswer answer = co_await ask(request);
    if (!self || generation != m_generation)
        co_return;
    if (answer) {
        // The written definition becomes the base of the next change, which would otherwise undo
        // this one.
        row.folder = payload;
        row.included = include;
        if (include)
            row.includedByRules = false;
    }
    // A refusal puts the row back as it was, without a word.
    row.busy = false;
    m_rows->update(row);
}

void FolderMembershipViewModel::createFolder(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || m_loading)
        return;
    // Counts UTF-16 units after trimming: 12 pass, 13 get the toast and nothing is sent.
    if (trimmed.size() > kNameLimit) {
        prompts().toast(AppStrings::t(u"groupManagementTextTooLong"_s, {{u"value1"_s, QString::number(kNameLimit)}}));
        return;
    }
    detachTask(createAsync(trimmed));
}

QCoro::Task<> FolderMembershipViewModel::createAsync(QString name)
{
    QPointer<FolderMembershipViewModel> self(this);
    // Raised here and handed to loadAsync, which does not raise it, so both steps run under one
    // number.
    const quint64 generation = ++m_generation;
    setLoading(true);
    setError(QString());
    const QJsonObject request{{u"@type"_s, u"createChatFolder"_s}, {u"folder"_s, newFolder(name, m_chatId)}};
    const ChatAnswer answer = co_await ask(request);
    if (!self || generation != m_generation)
        co_return;
    bool loaded = false;
    if (answer)
        loaded = co_await loadAsync(generation, *answer.value);
    // A false from loadAsync can also mean that the generation moved on; loading then belongs to
    // another run and no toast is due.
    if (!self || generation != m_generation)
        co_return;
    if (!loaded) {
        setLoading(false);
        prompts().toast(u"chatInfoCreateFolderFailed"_s);
    }
}
