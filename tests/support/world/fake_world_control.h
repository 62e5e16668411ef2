#pragma once

// Control of the scripted account world inside the scripted TDLib (fakeTd().world()).
//
// Once a world is loaded, the stand-in serves a signed-in account: "setTdlibParameters"
// answers ok and the client gets authorizationStateReady, updateOption for the world's
// options, updateUser of the signed-in user, updateChatFolders and updateUnreadChatCount /
// updateUnreadMessageCount of the main list, the archive and each folder. The requests
// below are then answered from the world's state, as TDLib 1.8.65 answers them:
//   getMe getUser getUserFullInfo getBasicGroup getBasicGroupFullInfo getSupergroup
//   getSupergroupFullInfo getChat getChats loadChats getChatFolder createPrivateChat
//   getContacts getChatHistory getMessage getMessages openChat closeChat viewMessages
//   sendMessage sendMessageAlbum editMessageText deleteMessages downloadFile getFile
//   getFileDownloadedPrefixSize searchChatMessages
//   searchMessages searchChats searchPublicChats toggleChatIsPinned
//   toggleChatIsMarkedAsUnread setChatNotificationSettings getRepliedMessage getForumTopics
//   setChatDraftMessage getMessageProperties getMessageThread getMessageThreadHistory
//   unpinChatMessage getChatScheduledMessages
//   searchContacts searchPublicChat createNewSupergroupChat setChatPhoto addChatMembers
//   checkChatUsername setSupergroupUsername createChatInviteLink
// A test's own scripts (answer, respond, neverAnswer) win over the world; requests the
// world does not serve fall back to the stand-in's defaults. Every object the world sends
// is complete per TDLib's declared types (int64 values as strings). Chats reach a client
// as TDLib sends them: updateUser/updateBasicGroup/updateSupergroup, then updateNewChat,
// before the id appears in any answer; loadChats announces the next page of a list and
// answers 404 "Not Found" once the list is exhausted.
//
// A whole program selects a world with VESK_FAKE_WORLD ("standard", "generated:N" or a
// path to a world JSON file); tests call load(). FakeTdControl::reset() unloads it.

#include <QJsonObject>
#include <QList>
#include <QString>

struct FakeWorldSendOutcome {
    bool succeed = true; // updateMessageSendSucceeded, else updateMessageSendFailed
    int delayMs = 20; // after the pending message
    int errorCode = 400;
    QString errorMessage = QStringLiteral("CHAT_WRITE_FORBIDDEN");
};

class FakeWorldControl {
public:
    virtual ~FakeWorldControl() = default;

    // Serves the world (standardWorld(), generatedWorld(n) or one a test builds); throws
    // std::runtime_error for a world it cannot serve. unload() returns to the fresh TDLib.
    virtual void load(const QJsonObject &world) = 0;
    virtual void unload() = 0;
    virtual bool isLoaded() const = 0;
    // Sends the signed-in start-up to a client that skipped "setTdlibParameters".
    virtual void startClient(int clientId) = 0;

    // The world's current state, as TDLib would answer it.
    virtual qint64 meUserId() const = 0;
    virtual QJsonObject chat(qint64 chatId) const = 0; // empty for an unknown chat
    virtual QJsonObject user(qint64 userId) const = 0;
    virtual QList<QJsonObject> history(qint64 chatId) const = 0; // oldest first
    virtual QList<qint64> chatIds(const QJsonObject &chatList) const = 0; // in list order
    virtual QJsonObject unreadChatCount(const QJsonObject &chatList) const = 0; // updateUnreadChatCount
    virtual QJsonObject unreadMessageCount(const QJsonObject &chatList) const = 0; // updateUnreadMessageCount

    // Pushes: each changes the world and sends every client the updates TDLib would.
    // A new incoming message: updateNewMessage, updateChatLastMessage (with positions),
    // updateChatReadInbox and the unread counts. Answers the message.
    virtual QJsonObject pushIncomingMessage(qint64 chatId, const QJsonObject &sender, const QJsonObject &content) = 0;
    // updateUserStatus.
    virtual void pushUserOnline(qint64 userId, bool online) = 0;
    // updateChatAction (a chatAction* object, e.g. {"@type": "chatActionTyping"}).
    virtual void pushChatAction(qint64 chatId, qint64 userId, const QJsonObject &action) = 0;
    // The chat moves between the main list and the archive (updateChatPosition for both).
    virtual void pushArchived(qint64 chatId, bool archived) = 0;
    // The user leaves a group or channel: its status turns left, its positions go to 0.
    virtual void pushChatLeft(qint64 chatId) = 0;
    // The chat is read on another device: updateChatReadInbox with 0 unread.
    virtual void pushReadElsewhere(qint64 chatId) = 0;

    // What becomes of the next sends.
    virtual void setSendOutcome(const FakeWorldSendOutcome &outcome) = 0;
};
