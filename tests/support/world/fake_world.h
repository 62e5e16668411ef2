#pragma once

// The scripted account served statefully, as TDLib 1.8.65 serves a signed-in account.
//
// FakeWorld holds one world (world_builder.h) and answers the requests of the signed-in
// app from it, sending the updates TDLib would send. It knows nothing of threads or of the
// JSON interface: the scripted TDLib (fake_tdjson.cpp) owns one, calls it with its lock
// held, and queues what it hands to the sink. Tests reach it through FakeWorldControl
// (fake_world_control.h); world_tests drive it directly.

#include "fake_world_control.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <functional>
#include <map>
#include <optional>

class TdSchema;

class FakeWorld {
public:
    // Queues an update or an answer for a client after delayMs.
    using Sink = std::function<void(int clientId, const QJsonObject &object, int delayMs)>;

    FakeWorld(Sink sink, const TdSchema *schema);

    // Replaces the served world; throws std::runtime_error for a world it cannot serve.
    void load(const QJsonObject &world);
    void unload();
    bool isLoaded() const { return m_loaded; }

    // The signed-in start-up of a client: authorizationStateReady, options, the user, the
    // folders and the unread counts. filesDirectory receives downloaded files.
    void startClient(int clientId, const QString &filesDirectory);
    bool isStarted(int clientId) const { return m_sessions.contains(clientId); }

    // The answer to a request of a started client, after the updates it causes; nothing when
    // the world does not serve this request type.
    std::optional<QJsonObject> handle(int clientId, const QJsonObject &request);
    static bool serves(const QString &type);

    // Reads and pushes (see FakeWorldControl for their meaning).
    qint64 meUserId() const { return m_me; }
    QJsonObject chat(qint64 chatId) const { return m_chats.value(chatId); }
    QJsonObject user(qint64 userId) const { return m_users.value(userId); }
    QList<QJsonObject> history(qint64 chatId) const;
    QList<qint64> chatIds(const QJsonObject &chatList) const;
    QJsonObject unreadChatCount(const QJsonObject &chatList) const;
    QJsonObject unreadMessageCount(const QJsonObject &chatList) const;
    QJsonObject addIncomingMessage(qint64 chatId, const QJsonObject &sender, const QJsonObject &content);
    void setUserOnline(qint64 userId, bool online);
    void sendChatAction(qint64 chatId, qint64 userId, const QJsonObject &action);
    void setArchived(qint64 chatId, bool archived);
    void leaveChat(qint64 chatId);
    void readOnOtherDevice(qint64 chatId);
    void setSendOutcome(const FakeWorldSendOutcome &outcome) { m_sendOutcome = outcome; }

private:
    struct Session {
        QString filesDirectory;
        QSet<qint64> users;
        QSet<qint64> basicGroups;
        QSet<qint64> supergroups;
        QSet<qint64> chats;
        QHash<QString, QSet<qint64>> listed; // list key -> chats whose position was sent
        QSet<qint64> openChats;
        QHash<QString, QJsonObject> sentUnread; // update type + list key -> last sent
        bool storiesLoaded = false;
    };

    QJsonObject complete(const QJsonObject &object) const;
    void post(int clientId, const QJsonObject &update, int delayMs = 0);
    void postAll(const QJsonObject &update, int delayMs = 0);

    // Lists and positions.
    static QString listKey(const QJsonObject &chatList);
    static QJsonObject listObject(const QString &key);
    qint64 orderIn(qint64 chatId, const QString &key) const;
    QJsonObject positionIn(qint64 chatId, const QString &key) const;
    void setPosition(qint64 chatId, const QJsonObject &position);
    void placeChat(qint64 chatId, const QJsonObject &position);
    QStringList listKeys() const;
    QList<qint64> listChats(const QString &key) const;
    qint64 baseOrder(qint64 chatId) const;
    void reorderAfterMessage(qint64 chatId, QJsonArray *changed);
    void sendPositions(qint64 chatId, const QJsonArray &positions);

    // Announcing objects before their ids reach a client.
    void announceUser(int clientId, qint64 userId);
    void announceSender(int clientId, const QJsonObject &sender);
    void announceChat(int clientId, qint64 chatId);
    void announceMessage(int clientId, const QJsonObject &message);
    void sendUnreadCounts(int clientId, bool force);
    void sendUnreadCountsAll()
    {
        for (auto it = m_sessions.keyBegin(); it != m_sessions.keyEnd(); ++it)
            sendUnreadCounts(*it, false);
    }

    // Messages.
    QJsonObject lastMessage(qint64 chatId) const;
    void refreshLastMessage(qint64 chatId, bool notify);
    qint64 nextMessageId(qint64 chatId) const;
    void setUnread(qint64 chatId, int unreadCount, qint64 lastReadInbox);
    bool isMuted(qint64 chatId) const;
    // The unread counters of each list, kept up to date chat by chat: a change of one chat's
    // unread state, mute or positions goes through changeCounted, so that a pushed message
    // costs the same in a world of 20 chats and of 2,000.
    struct UnreadTotals {
        int total = 0, unread = 0, unmuted = 0, marked = 0, markedUnmuted = 0;
        int messages = 0, messagesUnmuted = 0;
        void add(const UnreadTotals &other, int sign);
    };
    UnreadTotals unreadOf(qint64 chatId) const;
    QStringList countedLists(qint64 chatId) const;
    const UnreadTotals &unreadTotals(const QString &key) const;
    template <typename F> void changeCounted(qint64 chatId, F mutate)
    {
        if (!m_unreadTotalsValid) {
            mutate();
            return;
        }
        const QStringList lists = countedLists(chatId);
        const UnreadTotals before = unreadOf(chatId);
        mutate();
        for (const QString &key : lists)
            m_unreadTotals[key].add(before, -1);
        const UnreadTotals after = unreadOf(chatId);
        for (const QString &key : countedLists(chatId))
            m_unreadTotals[key].add(after, 1);
    }

    // Requests.
    QJsonObject loadChats(int clientId, const QJsonObject &r);
    QJsonObject getChats(int clientId, const QJsonObject &r);
    QJsonObject getChatHistory(int clientId, const QJsonObject &r);
    QJsonObject getMessages(int clientId, const QJsonObject &r);
    QJsonObject getRepliedMessage(int clientId, const QJsonObject &r);
    QJsonObject getForumTopics(int clientId, const QJsonObject &r);
    QJsonObject viewMessages(int clientId, const QJsonObject &r);
    QJsonObject sendMessage(int clientId, const QJsonObject &r);
    // Empty when the user may write in the chat, else the error; channel: a channel post.
    QJsonObject writeCheck(qint64 chatId, bool *channel) const;
    // A new outgoing message with its pending and final updates (or scheduled, by options).
    QJsonObject postOutgoing(qint64 chatId, bool channel, const QJsonObject &content, const QJsonObject &extra,
                             const QJsonObject &options);
    QJsonObject sendMessageAlbum(int clientId, const QJsonObject &r);
    QJsonObject editMessageText(int clientId, const QJsonObject &r);
    QJsonObject deleteMessages(int clientId, const QJsonObject &r);
    QJsonObject downloadFile(int clientId, const QJsonObject &r);
    // Forgets the local copy of a file (the world's own file stays).
    QJsonObject deleteFile(int clientId, const QJsonObject &r);
    QJsonObject searchChatMessages(int clientId, const QJsonObject &r);
    QJsonObject searchMessages(int clientId, const QJsonObject &r);
    QJsonObject searchChats(int clientId, const QJsonObject &r, bool publicOnly);
    QJsonObject toggleChatIsPinned(int clientId, const QJsonObject &r);
    QJsonObject joinChat(int clientId, const QJsonObject &r);
    // Reactions and forwarding (fake_world_reactions.cpp).
    std::optional<QJsonObject> handleReactions(int clientId, const QString &type, const QJsonObject &r);
    QJsonObject setReaction(const QJsonObject &r, bool add);
    QJsonObject addedReactions(int clientId, const QJsonObject &r);
    QJsonObject forwardMessages(int clientId, const QJsonObject &r);
    // Comment threads, pins and scheduled messages (fake_world_threads.cpp).
    void loadThreads(const QJsonObject &world);
    // Secret chats, supergroup members and chat settings (fake_world_members.cpp).
    void loadMembers(const QJsonObject &world);
    void announceSecretChat(int clientId, qint64 secretChatId);
    std::optional<QJsonObject> handleMembers(int clientId, const QString &type, const QJsonObject &r);
    // Group management: the own member status, the admin log and the writes (fake_world_admin.cpp).
    std::optional<QJsonObject> handleAdmin(int clientId, const QString &type, const QJsonObject &r);
    // Adding and banning members (fake_world_roster.cpp).
    std::optional<QJsonObject> handleRoster(int clientId, const QString &type, const QJsonObject &r);
    std::optional<QJsonObject> handleThreads(int clientId, const QString &type, const QJsonObject &r);
    // One-to-one calls (fake_world_calls.cpp).
    static bool servesCalls(const QString &type);
    std::optional<QJsonObject> handleCalls(int clientId, const QString &type, const QJsonObject &r);
    QHash<qint64, QJsonObject> m_calls; // call id -> call object as last sent
    qint64 m_nextCallId = 5001;
    // Active stories (fake_world_stories.cpp).
    struct StoryChat {
        qint64 order = 0;
        qint64 maxRead = 0;
        QList<QJsonObject> stories;
    };
    void loadStories(const QJsonObject &world);
    QJsonObject activeStoriesUpdate(qint64 chatId) const;
    std::optional<QJsonObject> handleStories(int clientId, const QString &type, const QJsonObject &r);
    // Pins, translations and link types of the open conversation (fake_world_conversation.cpp).
    static bool servesConversation(const QString &type);
    std::optional<QJsonObject> handleConversation(int clientId, const QString &type, const QJsonObject &r);
    // Bots' web apps (fake_world_miniapp.cpp).
    static bool servesMiniApps(const QString &type);
    std::optional<QJsonObject> handleMiniApps(int clientId, const QString &type, const QJsonObject &r);
    // People search and group and channel creation (fake_world_contacts.cpp).
    static bool servesCreation(const QString &type);
    std::optional<QJsonObject> handleCreation(int clientId, const QString &type, const QJsonObject &r);
    // What a signed-in app sends whatever it shows (fake_world_session.cpp).
    static bool servesSession(const QString &type);
    std::optional<QJsonObject> handleSession(const QString &type, const QJsonObject &r);
    // Senders, emoji statuses and their custom emoji, and the start's writes (fake_world_info.cpp).
    static bool servesInfo(const QString &type);
    std::optional<QJsonObject> handleInfo(int clientId, const QString &type, const QJsonObject &r);
    QJsonObject customEmojiSticker(qint64 customEmojiId) const;
    QSet<qint64> knownCustomEmoji() const;
    // The profile and account settings (fake_world_account.cpp).
    static bool servesAccount(const QString &type);
    std::optional<QJsonObject> handleAccount(int clientId, const QString &type, const QJsonObject &r);
    // The settings pages' requests (fake_world_settings.cpp).
    static bool servesSettings(const QString &type);
    std::optional<QJsonObject> handleSettings(int clientId, const QString &type, const QJsonObject &r);
    QJsonObject getMessageProperties(const QJsonObject &r) const;
    // Forum topics with their last messages, topic histories, posts into a topic, callback
    // answers and available reactions (fake_world_forums.cpp).
    static bool servesForums(const QString &type);
    std::optional<QJsonObject> handleForums(int clientId, const QString &type, const QJsonObject &r);
    QJsonObject threadHistory(int clientId, const QJsonObject &r);
    QJsonObject setMessagePinned(const QJsonObject &r, bool pinned);
    QJsonObject contentFromInput(const QJsonObject &input, QString *error);
    // A file record of a local file the app sends, known to the world from then on.
    QJsonObject sentFile(const QJsonObject &inputFile);
    QJsonObject messagesAnswer(int clientId, const QList<QJsonObject> &messages, int totalCount);

    Sink m_sink;
    const TdSchema *m_schema;
    bool m_loaded = false;
    qint64 m_me = 0;
    QJsonObject m_options;
    QMap<qint64, QJsonObject> m_users;
    QMap<qint64, QJsonObject> m_userFull;
    QMap<qint64, QJsonObject> m_basicGroups;
    QMap<qint64, QJsonObject> m_basicGroupFull;
    QMap<qint64, QJsonObject> m_supergroups;
    QMap<qint64, QJsonObject> m_supergroupFull;
    QMap<qint64, QJsonObject> m_secretChats;
    QMap<qint64, QJsonArray> m_supergroupMembers; // supergroup -> chatMember objects
    QMap<qint64, QJsonObject> m_chats;
    QMap<qint64, std::map<qint64, QJsonObject>> m_messages; // chat -> id -> message
    QMap<qint64, QJsonArray> m_forumTopics; // chat -> forumTopic objects
    QMap<qint64, StoryChat> m_storyChats; // chat -> its active stories
    struct Thread {
        qint64 chatId = 0; // the chat of the commented message
        qint64 messageId = 0;
        qint64 threadChatId = 0; // where the replies are
        qint64 threadId = 0; // the thread's root message there
    };
    QList<Thread> m_threads;
    QMap<qint64, std::map<qint64, QJsonObject>> m_scheduled; // chat -> id -> scheduled message
    QMap<qint64, QMap<qint64, QMap<QString, int>>> m_reactionDates; // chat -> message -> own reaction -> date
    QList<QJsonObject> m_folderInfos;
    QMap<int, QJsonObject> m_folders;
    QMap<int, QJsonObject> m_files;
    QMap<int, QString> m_fileSources;
    QList<qint64> m_contacts;
    QMap<int, Session> m_sessions;
    // Devices, block list, notification scopes and auto-delete time (fake_world_account.cpp).
    QJsonObject m_account;
    // Privacy rules, the file cache, proxies and auto-download settings (fake_world_settings.cpp).
    QJsonObject m_settings;
    FakeWorldSendOutcome m_sendOutcome;
    int m_nextSendingId = 1;
    int m_now = 0;
    mutable QHash<QString, UnreadTotals> m_unreadTotals;
    mutable bool m_unreadTotalsValid = false;
};
