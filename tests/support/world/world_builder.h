#pragma once

// The scripted account, described as data.
//
// A world is one JSON object that the scripted TDLib serves (FakeWorldControl::load, or
// VESK_FAKE_WORLD for a whole program):
//   me_user_id            the signed-in user
//   options               name -> JSON value, sent as updateOption at start-up
//   users, basic_groups, supergroups           TDLib objects
//   user_full_infos, basic_group_full_infos, supergroup_full_infos   id (as text) -> object
//   chats                 TDLib chat objects with their positions (main, archive, folders);
//                         last_message is left out: it is the newest message of the history
//   messages              chat id (as text) -> messages, oldest first
//   chat_folders          [{"info": chatFolderInfo, "folder": chatFolder}]
//   files                 [{"file": file, "source": path of the real file}] (paths relative to
//                         the media folder of the world, or absolute)
//   contacts              user ids
//   forum_topics          chat id (as text) -> forumTopic objects
//   message_threads       [{"chat_id", "message_id": the commented message, "thread_chat_id",
//                         "message_thread_id": the root there}]; replies answer the root
//   scheduled_messages    chat id (as text) -> messages waiting to be sent
//   secret_chats          secretChat objects
//   supergroup_members    supergroup id (as text) -> chatMember objects, most recent first
// WorldBuilder writes it; standardWorld() is the account every test and run-scripted.sh use,
// generatedWorld(n) a large one for benchmarks. Extend the standard world by adding to
// standardWorld(); keep the ids in world_ids.h stable, tests name chats by them.

#include "td_objects.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

struct WorldUserSpec {
    qint64 id = 0;
    QString firstName;
    QString lastName;
    QString username;
    bool bot = false;
    bool premium = false;
    bool verified = false;
    bool online = false;
    bool photo = false;
    bool contact = false;
    int accentColorId = 0;
    qint64 emojiStatusId = 0;
};

// Placement and counters of a chat.
struct WorldChatSpec {
    bool muted = false;
    bool pinned = false; // pinned in its list (main or archive)
    bool archived = false; // in the archive instead of the main list
    bool inMainList = true; // false: in no list (a left or public chat)
    bool sponsored = false; // the proxy-sponsored chat of the main list
    bool markedAsUnread = false;
    bool viewAsTopics = false;
    bool photo = false;
    int unreadCount = 0; // the newest incoming messages that are unread
    int unreadMentionCount = 0;
    int unreadReactionCount = 0;
    QList<int> folders; // folder ids the chat is in
    QList<int> pinnedInFolders;
    bool joinByRequest = false; // a supergroup that approves join requests
    bool membersCanWrite = true; // the chat's default permission to send messages
};

// One message; content from the makers of td_objects.h or the media helpers below.
struct WorldMessageSpec {
    qint64 senderUserId = 0; // 0 with senderChatId 0: the chat itself (channel post)
    qint64 senderChatId = 0;
    QJsonObject content;
    int date = 0; // 0: one minute after the previous message
    qint64 replyToMessageId = 0;
    qint64 forwardFromUserId = 0;
    qint64 forwardFromChatId = 0;
    qint64 mediaAlbumId = 0;
    QList<QPair<QString, int>> reactions; // emoji, count
    QList<QPair<qint64, int>> customReactions; // custom emoji id, count; after the emoji
    bool containsUnreadMention = false;
    bool pinned = false;
    qint64 forumTopicId = 0; // the forum topic the message is in; 0: none
    QJsonObject replyMarkup; // a replyMarkup* object, or empty
};

class WorldBuilder {
public:
    // Restricted: a member who may not send messages.
    enum class Status { Creator, Admin, Member, Left, Banned, Restricted };
    enum class GroupKind { Group, Channel, Forum };
    using UserSpec = WorldUserSpec;
    using ChatSetup = WorldChatSpec;
    using MessageSpec = WorldMessageSpec;

    explicit WorldBuilder(const UserSpec &me);

    qint64 meUserId() const { return m_me; }
    void addUser(const UserSpec &user);
    void setOption(const QString &name, const QJsonValue &value);

    // Chats; each returns the chat id.
    qint64 addPrivateChat(qint64 userId, const ChatSetup &setup = {});
    qint64 addSavedMessages(const ChatSetup &setup = {});
    qint64 addBasicGroup(qint64 chatId, qint64 groupId, const QString &title, Status status,
                         const QList<qint64> &members, const ChatSetup &setup = {});
    qint64 addSupergroup(qint64 chatId, qint64 supergroupId, const QString &title, GroupKind kind, Status status,
                         int memberCount, const QString &username = {}, const ChatSetup &setup = {});
    // A secret chat with the user (its title is the user's name), ready.
    qint64 addSecretChat(qint64 chatId, int secretChatId, qint64 userId, const ChatSetup &setup = {});
    // The members getSupergroupMembers lists: the signed-in user (when a member) and these.
    void setSupergroupMembers(qint64 supergroupId, const QList<qint64> &userIds);
    void addFolder(int id, const QString &title, const QString &icon = {});

    // Messages, oldest first; ids are assigned in order (server ids, multiples of 2^20).
    qint64 addMessage(qint64 chatId, const MessageSpec &message);
    // Adds n plain text messages alternating between the given senders.
    void addTextMessages(qint64 chatId, int n, const QList<qint64> &senders, const QString &prefix);
    // A topic of a forum chat (getForumTopics lists them in the order added).
    void addForumTopic(qint64 chatId, qint64 topicId, const QString &name, int iconColor = 0, qint64 iconEmojiId = 0);

    // Media files backed by the world's real files ("photo.jpg", "video.mp4", ...).
    QJsonObject mediaFile(const QString &source, bool downloaded);
    QJsonObject photoMessage(bool downloaded, const QString &caption = {});
    QJsonObject videoMessage(const QString &caption = {});
    QJsonObject voiceMessage();
    // A track backed by the world's voice note file; withCover: an album cover thumbnail.
    QJsonObject musicMessage(const QString &title, const QString &performer, int duration, bool withCover);
    QJsonObject documentMessage();
    QJsonObject stickerMessage();
    // An animated (TGS) sticker: a square that turns once in 2 s at 60 frames a second.
    QJsonObject animatedStickerMessage();

    // Stories (fake_world_stories.cpp serves them): a photo or video story of a chat, and a
    // chat's active stories as loadActiveStories announces them.
    QJsonObject photoStory(qint64 chatId, int storyId, int date, const QString &caption = {});
    QJsonObject videoStory(qint64 chatId, int storyId, int date, const QString &caption = {});
    void addActiveStories(qint64 chatId, qint64 order, int maxReadStoryId, const QList<QJsonObject> &stories);

    int startDate() const { return m_startDate; }
    QJsonObject build() const;

private:
    struct ChatEntry {
        QJsonObject chat;
        ChatSetup setup;
    };
    qint64 addChat(qint64 chatId, const QJsonObject &type, const QString &title, const ChatSetup &setup, qint64 userId);
    QJsonObject photoInfo();

    qint64 m_me = 0;
    QMap<qint64, QJsonObject> m_users;
    QMap<qint64, QJsonObject> m_userFull;
    QMap<qint64, QJsonObject> m_basicGroups;
    QMap<qint64, QJsonObject> m_basicGroupFull;
    QMap<qint64, QJsonObject> m_supergroups;
    QMap<qint64, QJsonObject> m_supergroupFull;
    QMap<qint64, QJsonArray> m_supergroupMembers;
    QMap<qint64, QJsonObject> m_secretChats;
    QList<qint64> m_chatOrder;
    QMap<qint64, ChatEntry> m_chats;
    QMap<qint64, QJsonArray> m_messages;
    QMap<qint64, QJsonArray> m_forumTopics;
    QMap<qint64, int> m_lastDate;
    QJsonArray m_folders;
    QJsonArray m_files;
    QJsonArray m_contacts;
    QJsonArray m_activeStories;
    QJsonObject m_options;
    int m_nextFileId = 1;
    int m_startDate = 1700000000;
};

// The scripted account of every signed-in test (ids in world_ids.h).
QJsonObject standardWorld();
// An account with n chats (private chats, groups and channels, a few messages each), for
// benchmarks.
QJsonObject generatedWorld(int chatCount);
// The channel feed's channels added to a builder, built, with their discussion threads
// (fake_world_channels.cpp).
QJsonObject buildWithFeedChannels(WorldBuilder &b);
// An account with channelCount channels of postsEach posts each (albums, likes and
// comments among them), for the feed's benchmark.
QJsonObject channelFeedWorld(int channelCount, int postsEach);
// The world an environment value names: "standard", "generated:N", or a path to a JSON file
// of a world. Throws std::runtime_error with the reason when it cannot.
QJsonObject worldFromSetting(const QString &value);
