// Ordering of the chat lists, positions, folder tabs and unread counts.
#include "chat_list_view_model.h"

#include "detached_task.h"

#include "l10n/app_strings.h"
#include "tdlib/json_helpers.h"
#include "tdlib/td_client.h"
#include "tdlib/td_json_safe.h"

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

void ChatListViewModel::scheduleResort(qint64 chatId)
{
    if (!m_started)
        return;
    m_changedChats.insert(chatId);
    if (!m_resortTimer.isActive())
        m_resortTimer.start();
}

bool ChatListViewModel::isVisibleInChatList(const ChatSummary &chat) const
{
    return chat.isProxySponsored || m_joinedByChat.value(chat.id, true);
}

bool ChatListViewModel::SortKey::operator<(const SortKey &b) const
{
    // Folders and the archive set neither flag.
    if (sponsored != b.sponsored)
        return sponsored;
    if (pinned != b.pinned)
        return pinned;
    if (order != b.order)
        return order > b.order;
    if (date != b.date)
        return date > b.date;
    return id > b.id;
}

std::optional<ChatListViewModel::SortKey> ChatListViewModel::shownKey(const ChatSummary &chat) const
{
    if (!isVisibleInChatList(chat))
        return std::nullopt;
    if (isAllFilter()) {
        if (chat.order < 1)
            return std::nullopt;
        return SortKey{chat.isProxySponsored, chat.isPinned, chat.order, chat.lastMessageDate, chat.id};
    }
    const auto folder = m_folderOrders.constFind(*m_selectedFilter.folderId);
    const qint64 order = folder == m_folderOrders.cend() ? 0 : folder->value(chat.id, 0);
    if (order < 1)
        return std::nullopt;
    return SortKey{false, false, order, chat.lastMessageDate, chat.id};
}

std::optional<ChatListViewModel::SortKey> ChatListViewModel::archivedKey(const ChatSummary &chat)
{
    // Equal archive orders and dates fall back to the chat id, so the list never jumps.
    if (chat.archiveOrder < 1)
        return std::nullopt;
    return SortKey{false, false, chat.archiveOrder, chat.lastMessageDate, chat.id};
}

void ChatListViewModel::publishSorted(SortedRows &sorted, ChatRowsModel &rows,
                                      QList<std::pair<SortKey, ChatSummaryPtr>> list)
{
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ChatSummaryPtr> chats;
    chats.reserve(list.size());
    sorted.keys.clear();
    sorted.keys.reserve(list.size());
    sorted.placed.clear();
    sorted.placed.reserve(list.size());
    for (const auto &[key, chat] : std::as_const(list)) {
        chats.append(chat);
        sorted.keys.append(key);
        sorted.placed.insert(key.id, key);
    }
    rows.setRows(chats);
}

bool ChatListViewModel::placeChat(SortedRows &sorted, ChatRowsModel &rows, qint64 chatId, const ChatSummaryPtr &chat,
                                  const std::optional<SortKey> &key)
{
    int from = -1;
    if (const auto placed = sorted.placed.constFind(chatId); placed != sorted.placed.cend()) {
        // The other rows still sit by the keys they were placed with, so the old key finds the row.
        from = int(std::lower_bound(sorted.keys.cbegin(), sorted.keys.cend(), *placed) - sorted.keys.cbegin());
        if (from >= sorted.keys.size() || sorted.keys.at(from).id != chatId || rows.chatIdAt(from) != chatId)
            return false;
        sorted.keys.removeAt(from);
    }
    if (!key) {
        if (from >= 0) {
            sorted.placed.remove(chatId);
            rows.removeRow(from);
        }
        return true;
    }
    const int to = int(std::lower_bound(sorted.keys.cbegin(), sorted.keys.cend(), *key) - sorted.keys.cbegin());
    sorted.keys.insert(to, *key);
    sorted.placed.insert(chatId, *key);
    if (from < 0) {
        rows.insertRow(to, chat);
        return true;
    }
    rows.moveRow(from, to);
    rows.refreshRow(to, chat);
    return true;
}

void ChatListViewModel::runScheduledResort()
{
    m_resortTimer.stop();
    if (!m_started)
        return;
    const bool consistent = m_shownSorted.keys.size() == count() && m_archivedSorted.keys.size() == m_archived.count();
    if (m_resortAllPending || !consistent) {
        resort();
        return;
    }
    ++m_resortCount;
    const QSet<qint64> named = std::exchange(m_changedChats, {});
    for (qint64 id : named) {
        const ChatSummaryPtr chat = m_chatsById.value(id);
        const std::optional<SortKey> shown = chat ? shownKey(*chat) : std::nullopt;
        const std::optional<SortKey> archived = chat && isVisibleInChatList(*chat) ? archivedKey(*chat) : std::nullopt;
        if (!placeChat(m_shownSorted, *this, id, chat, shown)
            || !placeChat(m_archivedSorted, m_archived, id, chat, archived)) {
            resort();
            return;
        }
    }
    finishInitialLoadingIfNeeded();
    emit changed();
}

void ChatListViewModel::resort()
{
    m_resortTimer.stop();
    if (!m_started)
        return;
    ++m_resortCount;
    ++m_fullResortCount;
    m_resortAllPending = false;
    m_changedChats.clear();

    QList<std::pair<SortKey, ChatSummaryPtr>> archived;
    QList<std::pair<SortKey, ChatSummaryPtr>> shown;
    shown.reserve(m_chatsById.size());
    for (const ChatSummaryPtr &chat : std::as_const(m_chatsById)) {
        if (!isVisibleInChatList(*chat))
            continue;
        if (const auto key = archivedKey(*chat))
            archived.append({*key, chat});
        if (const auto key = shownKey(*chat))
            shown.append({*key, chat});
    }
    publishSorted(m_shownSorted, *this, std::move(shown));
    publishSorted(m_archivedSorted, m_archived, std::move(archived));
    finishInitialLoadingIfNeeded();
    emit changed();
}

void ChatListViewModel::applyPositions(qint64 chatId, const QJsonObject &holder)
{
    const auto positions = TdJson::objects(holder, "positions"_L1);
    if (!positions)
        return;
    for (const QJsonObject &position : *positions)
        applyPosition(chatId, position);
}

void ChatListViewModel::applyPosition(qint64 chatId, const QJsonObject &position)
{
    const auto list = TdJson::obj(position, "list"_L1);
    if (!list)
        return;
    const QString type = TdText::type(*list);
    // Orders are 64-bit integers sent as decimal texts; they are compared as integers.
    const auto order = TdJson::integer(position, "order"_L1);
    if (type == u"chatListMain") {
        const bool sponsored = TdJson::typeOf(position, "source"_L1) == u"chatSourceMtprotoProxy";
        const qint64 mainOrder = order.value_or(0);
        const bool pinned = sponsored || TdJson::boolean(position, "is_pinned"_L1).value_or(false);
        const ChatSummaryPtr known = m_chatsById.value(chatId);
        const bool wasSponsored = known && known->isProxySponsored;
        mutate(chatId, [&](ChatSummary &c) {
            c.order = mainOrder;
            c.isPinned = pinned;
            c.isProxySponsored = sponsored;
        });
        if (sponsored)
            return;
        if (wasSponsored && mainOrder > 0) {
            m_joinedByChat.remove(chatId);
            ensureChatLoaded(chatId, true);
        } else if (mainOrder < 1 && known && (known->kind == ChatKind::group || known->kind == ChatKind::channel)
                   && !m_joinedByChat.value(chatId, true)) {
            removeChat(chatId);
        }
    } else if (type == u"chatListArchive") {
        if (order)
            mutate(chatId, [&](ChatSummary &c) { c.archiveOrder = *order; });
    } else if (type == u"chatListFolder") {
        const auto folderId = TdJson::integer(*list, "chat_folder_id"_L1);
        if (!folderId)
            return;
        ensureFolderOption(int(*folderId));
        QHash<qint64, qint64> &orders = m_folderOrders[int(*folderId)];
        if (order.value_or(0) < 1)
            orders.remove(chatId);
        else
            orders.insert(chatId, *order);
    }
}

// ---- folder tabs

ChatFilterOption ChatListViewModel::optionFor(const QString &title, FolderKey folderId) const
{
    const auto chats = m_unreadChatCounts.find(folderId);
    const auto messages = m_unreadMessageCounts.find(folderId);
    return ChatFilterOption{title, folderId, chats == m_unreadChatCounts.end() ? 0 : chats->second,
                            messages == m_unreadMessageCounts.end() ? 0 : messages->second};
}

void ChatListViewModel::setFilters(QList<ChatFilterOption> filters, FolderKey select)
{
    m_filters = std::move(filters);
    m_selectedFilter = m_filters.first();
    for (const ChatFilterOption &o : std::as_const(m_filters)) {
        if (o.folderId == select) {
            m_selectedFilter = o;
            break;
        }
    }
    m_filterModel.setOptions(m_filters);
}

void ChatListViewModel::loadFilters()
{
    // TDLib has no request for the folder list; it comes with "updateChatFolders", which
    // the client keeps.
    if (const auto latest = m_client->latestChatFoldersUpdate())
        applyChatFolders(*latest);
}

QString ChatListViewModel::folderTitle(const QJsonObject &folder, int id) const
{
    if (const auto name = TdJson::obj(folder, "name"_L1)) {
        if (const auto text = TdJson::obj(*name, "text"_L1)) {
            if (const auto s = TdText::str(*text, "text"_L1))
                return *s;
        }
    }
    if (const auto title = TdJson::obj(folder, "title"_L1)) {
        if (const auto s = TdText::str(*title, "text"_L1))
            return *s;
    }
    if (const auto s = TdText::str(folder, "title"_L1))
        return *s;
    if (const auto s = TdText::str(folder, "name"_L1))
        return *s;
    return AppStrings::t(u"chatInfoFolderName"_s, {{u"value1"_s, QString::number(id)}});
}

void ChatListViewModel::applyChatFolders(const QJsonObject &object)
{
    auto folders = TdJson::objects(object, "chat_folders"_L1);
    if (!folders)
        folders = TdJson::objects(object, "chat_folder_infos"_L1);
    // An object without a folder list changes nothing.
    if (!folders)
        return;
    QList<ChatFilterOption> tabs{optionFor(u"topicChatAllFilter"_s, std::nullopt)};
    for (const QJsonObject &folder : *folders) {
        auto id = TdJson::integer(folder, "id"_L1);
        if (!id)
            id = TdJson::integer(folder, "chat_folder_id"_L1);
        if (!id || *id < std::numeric_limits<int>::min() || *id > std::numeric_limits<int>::max())
            continue;
        tabs.append(optionFor(folderTitle(folder, int(*id)), int(*id)));
    }
    const FolderKey selected = m_selectedFilter.folderId;
    const bool selectedGone = selected
        && std::none_of(tabs.cbegin(), tabs.cend(), [&](const ChatFilterOption &o) { return o.folderId == selected; });
    setFilters(tabs, selectedGone ? std::nullopt : selected);
    if (selectedGone) {
        loadChats(100);
        prefetchMainChats();
        resort();
    }
    notify();
}

void ChatListViewModel::ensureFolderOption(int folderId)
{
    for (const ChatFilterOption &o : std::as_const(m_filters)) {
        if (o.folderId == folderId)
            return;
    }
    QList<ChatFilterOption> tabs = m_filters;
    tabs.append(
        optionFor(AppStrings::t(u"chatInfoFolderName"_s, {{u"value1"_s, QString::number(folderId)}}), folderId));
    setFilters(tabs, m_selectedFilter.folderId);
    notify();
    if (!m_folderLookups.contains(folderId)) {
        m_folderLookups.insert(folderId);
        detach(lookUpFolder(folderId));
    }
}

QCoro::Task<> ChatListViewModel::lookUpFolder(int folderId)
{
    QPointer<ChatListViewModel> self(this);
    const quint64 generation = m_generation;
    std::optional<QJsonObject> answer;
    try {
        QJsonObject request = QJsonObject{{u"@type"_s, u"getChatFolder"_s}, {u"chat_folder_id"_s, folderId}};
        answer = co_await query(std::move(request), true);
    } catch (...) {}
    if (!self || !alive(generation))
        co_return;
    m_folderLookups.remove(folderId);
    if (!answer)
        co_return;
    QList<ChatFilterOption> tabs = m_filters;
    for (ChatFilterOption &o : tabs) {
        if (o.folderId == folderId)
            o.title = folderTitle(*answer, folderId);
    }
    setFilters(tabs, m_selectedFilter.folderId);
    notify();
}

std::optional<ChatListViewModel::FolderKey> ChatListViewModel::folderKeyOf(const QJsonObject &update)
{
    const auto list = TdJson::obj(update, "chat_list"_L1);
    if (!list)
        return std::nullopt;
    const QString type = TdText::type(*list);
    if (type == u"chatListMain")
        return FolderKey{};
    if (type == u"chatListFolder") {
        if (const auto id = TdJson::integer(*list, "chat_folder_id"_L1))
            return FolderKey{int(*id)};
    }
    return std::nullopt;
}

void ChatListViewModel::applyFolderUnreadUpdate(const QJsonObject &update, bool chats)
{
    const auto key = folderKeyOf(update);
    if (!key)
        return;
    const int count = int(TdJson::integer(update, "unread_unmuted_count"_L1).value_or(0));
    auto &map = chats ? m_unreadChatCounts : m_unreadMessageCounts;
    const auto it = map.find(*key);
    if (it != map.end() && it->second == count)
        return;
    map[*key] = count;
    publishFolderUnread();
}

void ChatListViewModel::applyFolderUnreadDelta(const QJsonObject &update)
{
    const auto key = folderKeyOf(update);
    if (!key)
        return;
    const qint64 chatDelta = TdJson::integer(update, "chat_delta"_L1).value_or(0);
    const qint64 messageDelta = TdJson::integer(update, "message_delta"_L1).value_or(0);
    if (chatDelta == 0 && messageDelta == 0)
        return;
    for (auto [map, delta] :
         {std::pair{&m_unreadChatCounts, chatDelta}, std::pair{&m_unreadMessageCounts, messageDelta}}) {
        const auto it = map->find(*key);
        const qint64 old = it == map->end() ? 0 : it->second;
        (*map)[*key] = int(std::clamp<qint64>(old + delta, 0, std::numeric_limits<int>::max()));
    }
    publishFolderUnread();
}

void ChatListViewModel::publishFolderUnread()
{
    QList<ChatFilterOption> tabs;
    for (const ChatFilterOption &o : std::as_const(m_filters))
        tabs.append(optionFor(o.title, o.folderId));
    setFilters(tabs, m_selectedFilter.folderId);
    notify();
}

// ---- tab selection

void ChatListViewModel::selectFilter(const ChatFilterOption &option)
{
    if (option.folderId == m_selectedFilter.folderId)
        return;
    setFilters(m_filters, option.folderId);
    if (m_selectedFilter.folderId != option.folderId)
        return; // not a tab of this model
    loadChats(100);
    if (isAllFilter())
        prefetchMainChats();
    resort();
}

void ChatListViewModel::selectFilterAt(int index)
{
    if (index >= 0 && index < m_filters.size())
        selectFilter(m_filters.at(index));
}

void ChatListViewModel::selectAllFilter()
{
    if (isAllFilter())
        return;
    setFilters(m_filters, std::nullopt);
    loadChats(100);
    prefetchMainChats();
    resort();
}
