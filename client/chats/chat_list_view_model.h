#pragma once

#include "chat_filter_list_model.h"
#include "chat_filter_option.h"
#include "chat_rows_model.h"
#include "tdlib/chat_summary.h"
#include "tdlib/td_client.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

// The user's chats for one screen: the selected folder tab's chats as the rows of this
// model (in display order), the archived chats and the folder tabs with their unread
// counts as sub-models. Fed by TDLib answers and the active account's updates; one per
// screen, started by onAppear and stopped by dispose.
struct TdSenderRef;
struct TdUser;
class ChatListViewModel : public ChatRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the main tab view over its client")
    // Archived chats, in display order.
    Q_PROPERTY(ChatRowsModel *archivedChats READ archivedChats CONSTANT)
    // Folder tabs, All first.
    Q_PROPERTY(ChatFilterListModel *filters READ filters CONSTANT)
    // Row of the selected tab in filters.
    Q_PROPERTY(int selectedFilterIndex READ selectedFilterIndex NOTIFY changed)
    // The All tab is selected.
    Q_PROPERTY(bool isAllFilter READ isAllFilter NOTIFY changed)
    // One-shot message for the screen (a string key or a finished text); empty when none.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    // The first chats have not arrived yet.
    Q_PROPERTY(bool isInitialLoading READ isInitialLoading NOTIFY changed)
    // The client the model talks to; views that ask TDLib themselves use the same.
    Q_PROPERTY(TdClient *client READ client CONSTANT)
public:
    // Over its maker's client; without one it shows nothing.
    explicit ChatListViewModel(TdClient *client, QObject *parent = nullptr);
    ~ChatListViewModel() override;

    TdClient *client() const { return m_client; }
    ChatRowsModel *archivedChats() { return &m_archived; }
    ChatFilterListModel *filters() { return &m_filterModel; }
    int selectedFilterIndex() const;
    bool isAllFilter() const { return !m_selectedFilter.folderId.has_value(); }
    QString notice() const { return m_notice.value_or(QString()); }
    bool isInitialLoading() const { return m_initialLoading && count() == 0; }

    // The published lists.
    QList<ChatSummaryPtr> chats() const { return rows(); }
    QList<ChatSummaryPtr> archivedChatList() const { return m_archived.rows(); }
    QList<ChatFilterOption> filterOptions() const { return m_filters; }
    ChatFilterOption selectedFilter() const { return m_selectedFilter; }
    // Every admitted chat by id, or nullptr.
    ChatSummaryPtr chatById(qint64 chatId) const { return m_chatsById.value(chatId); }
    bool isStarted() const { return m_started; }
    // Resorts run since construction, for measurements.
    qint64 resortCount() const { return m_resortCount; }
    // Full passes among them (every record sorted anew).
    qint64 fullResortCount() const { return m_fullResortCount; }
    // A coalesced resort is waiting.
    bool hasPendingResort() const { return m_resortTimer.isActive(); }
    // Sorts every admitted chat anew and applies the result at once. The coalesced pass
    // moves only the chats that changed since the previous one; this full pass is its
    // reference and follows changes that name no chat.
    void resortAll() { resort(); }

    Q_INVOKABLE void onAppear();
    Q_INVOKABLE void dispose();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void clearNotice();
    void selectFilter(const ChatFilterOption &option);
    Q_INVOKABLE void selectFilterAt(int index);
    Q_INVOKABLE void selectAllFilter();

    // Actions on a listed chat, by id; an unknown id does nothing. Reading and pinning
    // change the record at once and undo the change when TDLib refuses; a refused pin
    // leaves a notice.
    Q_INVOKABLE void markRead(qint64 chatId);
    Q_INVOKABLE void markUnread(qint64 chatId);
    // Reads every unread chat of the selected tab and of the archive.
    Q_INVOKABLE void markAllRead();
    Q_INVOKABLE void togglePin(qint64 chatId);
    Q_INVOKABLE void joinSponsoredChat(qint64 chatId);
    // Deletion waits for TDLib and throws its refusal; the position updates then remove
    // the chat (a secret chat is removed here).
    QCoro::Task<> deleteChat(ChatSummaryPtr chat);
    // Leaves, then deletes; a refused leave deletes nothing.
    QCoro::Task<> leaveAndDeleteChat(ChatSummaryPtr chat);

    // The archived chats as they are now, as rows that follow their records' changes;
    // owned by the caller (QML).
    Q_INVOKABLE ChatRowsModel *archiveSnapshot();

    // The notice of a refused pin: the limit key, the reason, or the plain failure key.
    static QString pinErrorNotice(const QString &message);
    // The message of a TDLib error, else the error's text.
    static QString errorText(const std::exception &error);

    // Time limit of each lookup (sender, peer, forum, folder, membership, one chat).
    static constexpr std::chrono::milliseconds kLookupLimit{15000};
    static constexpr std::chrono::milliseconds kResortDelay{16};

signals:
    // Listeners re-read the model.
    void changed();

private:
    using FolderKey = std::optional<int>;

    bool alive(quint64 generation) const { return m_generation == generation; }
    QCoro::Task<QJsonObject> query(QJsonObject request, bool limited);
    void notify();

    // Loading.
    void subscribe();
    QCoro::Task<> deferWarmCaches(quint64 generation);
    QCoro::Task<> loadAndHydrateChatList(QJsonObject list, int limit);
    QCoro::Task<bool> loadChatList(QJsonObject list, int limit);
    QCoro::Task<> hydrateChatList(QJsonObject list, int limit, bool allowEmptyFinish);
    void loadChats(int limit);
    QJsonObject selectedList() const;
    void prefetchMainChats();
    QCoro::Task<> prefetchPass(quint64 generation);
    void finishInitialLoadingIfNeeded(bool force = false);
    void ensureChatLoaded(qint64 chatId, bool force = false);
    QCoro::Task<> fetchChat(qint64 chatId);
    QCoro::Task<> ingestRawChat(QJsonObject chat, bool schedule);
    void removeChat(qint64 chatId);
    QString previewText(const QString &text) const;
    // Applies a change to the chat's record (also to a record whose admission is under
    // way, so that nothing is lost while it is checked); unknown chats are skipped.
    bool mutate(qint64 chatId, const std::function<void(ChatSummary &)> &change);
    bool isKnown(qint64 chatId) const { return m_chatsById.contains(chatId); }

    // Actions.
    ChatSummaryPtr listedChat(qint64 chatId) const;
    QCoro::Task<> markChatRead(ChatSummaryPtr chat);
    // False when TDLib refused the read.
    QCoro::Task<bool> forceReadChat(ChatSummaryPtr chat);
    QCoro::Task<> toggleChatPin(ChatSummaryPtr chat);
    QCoro::Task<> deleteSecretChat(qint64 chatId);

    // Updates.
    void applyLastMessage(const QJsonObject &update);
    void applyChatPositionUpdate(const QJsonObject &update);
    void applyAddedToList(const QJsonObject &update);
    void applyRemovedFromList(const QJsonObject &update);
    void applyDraft(const QJsonObject &update);

    // Ordering, positions, folders and unread counts.
    // A change of this chat: the next coalesced pass moves it and the others named since
    // the previous pass, nothing else. Changes that name no chat call resort() at once.
    void scheduleResort(qint64 chatId);
    void runScheduledResort();
    // The full pass.
    void resort();
    // Where a chat sorts in a list: pinned and order as the list has them, then the last
    // message's date, then the id. Distinct chats never compare equal.
    struct SortKey {
        bool sponsored = false;
        bool pinned = false;
        qint64 order = 0;
        qint64 date = 0;
        qint64 id = 0;
        bool operator<(const SortKey &other) const; // true when this one is shown first
    };
    // The keys of a published list, in row order, and the key each listed chat was placed by.
    struct SortedRows {
        QList<SortKey> keys;
        QHash<qint64, SortKey> placed;
    };
    std::optional<SortKey> shownKey(const ChatSummary &chat) const;
    static std::optional<SortKey> archivedKey(const ChatSummary &chat);
    // Moves, inserts or removes one chat's row by its new key (none: not listed) and
    // signals its changed roles. False when the published list no longer matches its keys.
    static bool placeChat(SortedRows &sorted, ChatRowsModel &rows, qint64 chatId, const ChatSummaryPtr &chat,
                          const std::optional<SortKey> &key);
    static void publishSorted(SortedRows &sorted, ChatRowsModel &rows, QList<std::pair<SortKey, ChatSummaryPtr>> list);
    bool isVisibleInChatList(const ChatSummary &chat) const;
    void applyPositions(qint64 chatId, const QJsonObject &holder);
    void applyPosition(qint64 chatId, const QJsonObject &position);
    void loadFilters();
    void applyChatFolders(const QJsonObject &object);
    QString folderTitle(const QJsonObject &folder, int id) const;
    void ensureFolderOption(int folderId);
    QCoro::Task<> lookUpFolder(int folderId);
    void applyFolderUnreadUpdate(const QJsonObject &update, bool chats);
    void applyFolderUnreadDelta(const QJsonObject &update);
    static std::optional<FolderKey> folderKeyOf(const QJsonObject &update);
    void publishFolderUnread();
    ChatFilterOption optionFor(const QString &title, FolderKey folderId) const;
    void setFilters(QList<ChatFilterOption> filters, FolderKey select);

    // Row details.
    QCoro::Task<> ensureMeAndSavedMessages(quint64 generation);
    void markSavedMessages(ChatSummary &summary) const;
    void retagSavedMessages();
    void resolveForumIfNeeded(const ChatSummaryPtr &summary, const QJsonObject &chat);
    QCoro::Task<> checkForum(qint64 chatId, qint64 supergroupId);
    void resolvePeerIfNeeded(const ChatSummaryPtr &summary);
    QCoro::Task<> lookUpPeer(qint64 userId);
    void applyPeerUser(const TdUser &user);
    void resolveSenderIfNeeded(qint64 chatId, const std::optional<QJsonObject> &lastMessage);
    QCoro::Task<> lookUpSender(QString key, TdSenderRef ref, qint64 chatId);

    TdClient *m_client;
    ChatRowsModel m_archived;
    ChatFilterListModel m_filterModel;

    QList<ChatFilterOption> m_filters;
    ChatFilterOption m_selectedFilter;
    std::optional<QString> m_notice;
    bool m_initialLoading = true;
    QTimer m_resortTimer;
    // The next coalesced pass sorts everything (set on start), else only the chats named.
    bool m_resortAllPending = true;
    QSet<qint64> m_changedChats;
    SortedRows m_shownSorted;
    SortedRows m_archivedSorted;
    QHash<qint64, ChatSummaryPtr> m_chatsById;
    // Records whose admission waits for its membership check, with the admission's ticket.
    QHash<qint64, std::pair<ChatSummaryPtr, quint64>> m_admitting;
    quint64 m_admissionTicket = 0;
    // The newest last message of each chat under admission.
    QHash<qint64, std::optional<QJsonObject>> m_admittingLastMessage;
    QHash<int, QHash<qint64, qint64>> m_folderOrders;
    QHash<qint64, bool> m_joinedByChat;
    QHash<qint64, std::optional<QString>> m_lastSenderKeys;
    QSet<qint64> m_peerLookups;
    QSet<qint64> m_forumChecks;
    QSet<int> m_folderLookups;
    std::map<FolderKey, int> m_unreadChatCounts;
    std::map<FolderKey, int> m_unreadMessageCounts;
    std::optional<qint64> m_meUserId;
    QList<int> m_subscriptions;
    // Reads of this device, as the account's chat store takes them.
    QMetaObject::Connection m_localReads;
    bool m_started = false;
    bool m_prefetching = false;
    QSet<QString> m_loadingLists;
    QSet<QString> m_exhaustedLists;
    // Page sizes asked for while their list was loading, by list key.
    QHash<QString, int> m_queuedLoads;
    // Bumped by dispose and by an account switch: answers of an older generation are dropped.
    quint64 m_generation = 0;
    qint64 m_resortCount = 0;
    qint64 m_fullResortCount = 0;
};

// The key of a TDLib chat list: "main", "archive" or "folder:<id>".
QString chatListKey(const QJsonObject &list);
