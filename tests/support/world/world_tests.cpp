// The scripted account world: start-up, chat list paging, history windows, live pushes and
// the shape of everything it sends.
#include "fake_td.h"
#include "fake_world.h"
#include "td_schema.h"
#include "tdlib/td_library_flags.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString typeOf(const QJsonObject &o) { return o.value(QLatin1StringView("@type")).toString(); }
qint64 int64Of(const QJsonValue &v)
{
    return v.isString() ? v.toString().toLongLong() : static_cast<qint64>(v.toDouble());
}

const TdSchema &schema()
{
    static TdSchema instance(realTdPath(), QStringLiteral(VESK_TDLIB_TYPES_PATH));
    return instance;
}

struct Posted {
    int clientId;
    QJsonObject object;
    int delayMs;
};

// A world driven directly; every object it sends is checked against TDLib's declared types.
class WorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(schema().isLoaded()) << schema().loadError().toStdString();
        world.load(standardWorld());
        world.startClient(kClient, files.path());
    }

    void TearDown() override
    {
        for (const Posted &p : std::as_const(all)) {
            for (const QString &problem : schema().checkObject(p.object))
                ADD_FAILURE() << problem.toStdString();
        }
    }

    QJsonObject ask(const QJsonObject &request)
    {
        EXPECT_TRUE(schema().check(request).isEmpty()) << schema().check(request).join(u'\n').toStdString();
        const std::optional<QJsonObject> answer = world.handle(kClient, request);
        EXPECT_TRUE(answer.has_value()) << typeOf(request).toStdString();
        all << Posted{kClient, answer.value_or(QJsonObject{}), 0};
        return answer.value_or(QJsonObject{});
    }

    // Objects sent since the last call, and forgets them.
    QList<QJsonObject> take(const QString &type = {})
    {
        QList<QJsonObject> result;
        for (const Posted &p : std::as_const(pending)) {
            if (type.isEmpty() || typeOf(p.object) == type)
                result << p.object;
        }
        pending.clear();
        return result;
    }

    static constexpr int kClient = 1;
    QTemporaryDir files;
    QList<Posted> pending;
    QList<Posted> all;
    FakeWorld world{[this](int clientId, const QJsonObject &object, int delayMs) {
                        pending << Posted{clientId, object, delayMs};
                        all << Posted{clientId, object, delayMs};
                    },
                    &schema()};
};

QJsonObject listOf(const QString &key)
{
    if (key == QLatin1StringView("archive"))
        return td::chatListArchive();
    if (key.startsWith(QLatin1StringView("folder:")))
        return td::chatListFolder(key.mid(7).toInt());
    return td::chatListMain();
}

TEST_F(WorldTest, StartUpSignsInWithOptionsUserFoldersAndCounts)
{
    const QList<QJsonObject> sent = take();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(typeOf(sent.first()), "updateAuthorizationState");
    EXPECT_EQ(typeOf(sent.first()["authorization_state"].toObject()), "authorizationStateReady");
    bool myId = false;
    bool me = false;
    int unreadMain = -1;
    for (const QJsonObject &u : sent) {
        if (typeOf(u) == "updateOption" && u["name"] == "my_id")
            myId = int64Of(u["value"].toObject()["value"]) == world::kMe;
        if (typeOf(u) == "updateUser" && int64Of(u["user"].toObject()["id"]) == world::kMe)
            me = true;
        if (typeOf(u) == "updateChatFolders") {
            EXPECT_EQ(u["chat_folders"].toArray().size(), 2);
        }
        if (typeOf(u) == "updateUnreadChatCount" && typeOf(u["chat_list"].toObject()) == "chatListMain")
            unreadMain = u["unread_unmuted_count"].toInt();
    }
    EXPECT_TRUE(myId);
    EXPECT_TRUE(me);
    EXPECT_GT(unreadMain, 0);
    EXPECT_GE(world.chatIds(td::chatListMain()).size(), 30);
    EXPECT_EQ(typeOf(ask(td::obj("getMe"))), "user");
}

// Every list pages to 404; each chat arrives once, after its user or group, in list order.
TEST_F(WorldTest, LoadChatsPagesEveryListUntilNotFound)
{
    for (const QString key : {"main", "archive", "folder:1", "folder:2"}) {
        SCOPED_TRACE(key.toStdString());
        const QList<qint64> expected = world.chatIds(listOf(key));
        ASSERT_FALSE(expected.isEmpty());
        QList<qint64> seen;
        QSet<qint64> knownUsers;
        int pages = 0;
        for (;;) {
            const QJsonObject answer = ask(td::obj("loadChats", {{"chat_list", listOf(key)}, {"limit", 4}}));
            if (typeOf(answer) == "error") {
                EXPECT_EQ(answer["code"].toInt(), 404);
                break;
            }
            ASSERT_EQ(typeOf(answer), "ok");
            ASSERT_LT(++pages, 100);
            for (const QJsonObject &u : take()) {
                if (typeOf(u) == "updateUser")
                    knownUsers.insert(int64Of(u["user"].toObject()["id"]));
                QJsonArray positions;
                qint64 chatId = 0;
                if (typeOf(u) == "updateNewChat") {
                    const QJsonObject chat = u["chat"].toObject();
                    chatId = int64Of(chat["id"]);
                    positions = chat["positions"].toArray();
                    const QJsonObject type = chat["type"].toObject();
                    if (typeOf(type) == "chatTypePrivate" && key == "main") {
                        EXPECT_TRUE(knownUsers.contains(int64Of(type["user_id"]))) << chatId;
                    }
                } else if (typeOf(u) == "updateChatPosition") {
                    chatId = int64Of(u["chat_id"]);
                    positions.append(u["position"]);
                }
                for (const QJsonValue &p : positions) {
                    if (listOf(key) == p["list"].toObject()) {
                        EXPECT_FALSE(seen.contains(chatId)) << chatId;
                        seen << chatId;
                    }
                }
            }
        }
        // The sponsored chat arrives at start-up, before the first page.
        EXPECT_EQ(seen, expected);
        // Exhausted stays exhausted.
        EXPECT_EQ(ask(td::obj("loadChats", {{"chat_list", listOf(key)}, {"limit", 4}}))["code"].toInt(), 404);
    }
}

TEST_F(WorldTest, OrdersAreInt64TextsWithPinnedChatsFirst)
{
    const QList<qint64> main = world.chatIds(td::chatListMain());
    ASSERT_GE(main.size(), 3);
    EXPECT_EQ(main.at(0), world::kSponsorChat);
    EXPECT_EQ(main.at(1), world::kDanaChat);
    EXPECT_EQ(main.at(2), world::kEliChat);
    for (qint64 chatId : main) {
        for (const QJsonValue &p : world.chat(chatId)["positions"].toArray()) {
            ASSERT_TRUE(p["order"].isString());
            EXPECT_GT(p["order"].toString().toLongLong(), qint64(1) << 53);
        }
    }
    // Sponsored, not joined: the proxy's chat.
    const QJsonObject sponsored = world.chat(world::kSponsorChat)["positions"].toArray().first().toObject();
    EXPECT_EQ(typeOf(sponsored["source"].toObject()), "chatSourceMtprotoProxy");
    EXPECT_EQ(world.chatIds(td::chatListArchive()).first(), world::kBookClubChat);
}

TEST_F(WorldTest, HistoryWindowsFollowFromMessageOffsetAndLimit)
{
    const QList<QJsonObject> history = world.history(world::kDanaChat);
    ASSERT_GE(history.size(), 200);
    auto idAt = [&](qsizetype fromNewest) { return int64Of(history.at(history.size() - 1 - fromNewest)["id"]); };
    struct Case {
        const char *name;
        qint64 from;
        int offset;
        int limit;
        QList<qint64> expected; // ids, newest first
    };
    const qint64 middle = idAt(50);
    const QList<Case> cases{
        {"latest", 0, 0, 3, {idAt(0), idAt(1), idAt(2)}},
        {"from a message, inclusive", middle, 0, 2, {idAt(50), idAt(51)}},
        {"negative offset reaches newer", middle, -2, 4, {idAt(48), idAt(49), idAt(50), idAt(51)}},
        {"from a gap starts at the next older", middle + 1, 0, 1, {idAt(50)}},
        {"newer than all", idAt(0) + (1 << 20), 0, 1, {idAt(0)}},
        {"offset clipped at the newest", idAt(1), -3, 4, {idAt(0), idAt(1)}},
        {"older than all", 1, 0, 5, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject answer = ask(td::obj("getChatHistory",
                                               {{"chat_id", world::kDanaChat},
                                                {"from_message_id", c.from},
                                                {"offset", c.offset},
                                                {"limit", c.limit},
                                                {"only_local", false}}));
        QList<qint64> ids;
        for (const QJsonValue &m : answer["messages"].toArray())
            ids << int64Of(m["id"]);
        EXPECT_EQ(ids, c.expected);
    }
    // Paging from the oldest id of each page walks the whole history once.
    qint64 from = 0;
    QSet<qint64> walked;
    for (int page = 0; page < 20; ++page) {
        const QJsonArray messages = ask(td::obj("getChatHistory",
                                                {{"chat_id", world::kDanaChat},
                                                 {"from_message_id", from},
                                                 {"offset", from ? -1 : 0},
                                                 {"limit", 50},
                                                 {"only_local", false}}))["messages"]
                                        .toArray();
        for (const QJsonValue &m : messages)
            walked.insert(int64Of(m["id"]));
        if (messages.size() <= 1)
            break;
        from = int64Of(messages.last()["id"]);
    }
    EXPECT_EQ(walked.size(), history.size());

    const QList<std::pair<int, int>> bad{{0, 0}, {10, 1}, {10, -100}, {3, -4}}; // limit, offset
    for (const auto &[limit, offset] : bad) {
        const QJsonObject answer = ask(td::obj("getChatHistory",
                                               {{"chat_id", world::kDanaChat},
                                                {"from_message_id", 0},
                                                {"offset", offset},
                                                {"limit", limit},
                                                {"only_local", false}}));
        EXPECT_EQ(answer["code"].toInt(), 400) << limit << " " << offset;
    }
    EXPECT_EQ(ask(td::obj("getChatHistory", {{"chat_id", 42}, {"limit", 1}}))["message"].toString(), "Chat not found");
}

TEST_F(WorldTest, HistoriesHoldEveryContentKindTheParserReads)
{
    QSet<QString> kinds;
    bool album = false, reply = false, forward = false;
    for (const QJsonObject &m : world.history(world::kDanaChat)) {
        kinds.insert(typeOf(m["content"].toObject()));
        album = album || m.contains("media_album_id");
        reply = reply || m.contains("reply_to");
        forward = forward || m.contains("forward_info");
    }
    for (const char *kind : {"messageText", "messagePhoto", "messageVideo", "messageVoiceNote", "messageDocument",
                             "messageSticker", "messagePoll", "messageLocation", "messageContactRegistered"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    EXPECT_TRUE(album && reply && forward);
}

TEST_F(WorldTest, PushedMessageMovesItsChatUpAndCountsItUnread)
{
    take();
    const qint64 chatId = world::kFirstExtraUser + 3;
    const int unreadBefore = world.chat(chatId)["unread_count"].toInt();
    const int messagesBefore = world.unreadMessageCount(td::chatListMain())["unread_unmuted_count"].toInt();
    const QJsonObject message
        = world.addIncomingMessage(chatId, td::senderUser(chatId), td::textContent(td::formattedText("Fresh news")));
    const QList<QJsonObject> sent = take();
    QStringList types;
    for (const QJsonObject &u : sent)
        types << typeOf(u);
    EXPECT_TRUE(types.indexOf("updateNewMessage") < types.indexOf("updateChatLastMessage"));
    ASSERT_TRUE(types.contains("updateChatReadInbox"));
    for (const QJsonObject &u : sent) {
        if (typeOf(u) == "updateChatLastMessage") {
            EXPECT_EQ(u["last_message"].toObject()["id"], message["id"]);
            EXPECT_FALSE(u["positions"].toArray().isEmpty());
        }
        if (typeOf(u) == "updateChatReadInbox") {
            EXPECT_EQ(u["unread_count"].toInt(), unreadBefore + 1);
        }
        if (typeOf(u) == "updateUnreadMessageCount" && typeOf(u["chat_list"].toObject()) == "chatListMain") {
            EXPECT_EQ(u["unread_unmuted_count"].toInt(), messagesBefore + 1);
        }
    }
    // First after the sponsored and the two pinned chats.
    EXPECT_EQ(world.chatIds(td::chatListMain()).indexOf(chatId), 3);
    EXPECT_EQ(world.chat(chatId)["last_message"].toObject()["id"], message["id"]);

    // Reading it in the open chat returns the count.
    ask(td::obj("openChat", {{"chat_id", chatId}}));
    ask(td::obj("viewMessages",
                {{"chat_id", chatId}, {"message_ids", QJsonArray{message["id"]}}, {"force_read", false}}));
    const QList<QJsonObject> read = take("updateChatReadInbox");
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first()["unread_count"].toInt(), 0);
    EXPECT_EQ(world.unreadMessageCount(td::chatListMain())["unread_unmuted_count"].toInt(),
              messagesBefore - unreadBefore);
}

TEST_F(WorldTest, ViewingAClosedChatNeedsForceRead)
{
    const qint64 last = int64Of(world.chat(world::kDanaChat)["last_message"].toObject()["id"]);
    ask(td::obj("viewMessages",
                {{"chat_id", world::kDanaChat}, {"message_ids", QJsonArray{last}}, {"force_read", false}}));
    EXPECT_EQ(world.chat(world::kDanaChat)["unread_count"].toInt(), 3);
    ask(td::obj("viewMessages",
                {{"chat_id", world::kDanaChat}, {"message_ids", QJsonArray{last}}, {"force_read", true}}));
    EXPECT_EQ(world.chat(world::kDanaChat)["unread_count"].toInt(), 0);
}

TEST_F(WorldTest, SendingGivesAPendingMessageThenTheOutcome)
{
    for (const bool succeed : {true, false}) {
        SCOPED_TRACE(succeed);
        world.setSendOutcome({succeed, 30, 400, QStringLiteral("CHAT_WRITE_FORBIDDEN")});
        take();
        const QJsonObject pending = ask(
            td::obj("sendMessage",
                    {{"chat_id", world::kEliChat},
                     {"input_message_content", td::obj("inputMessageText", {{"text", td::formattedText("Hi!")}})}}));
        ASSERT_EQ(typeOf(pending), "message");
        EXPECT_EQ(typeOf(pending["sending_state"].toObject()), "messageSendingStatePending");
        bool outcome = false;
        for (const Posted &p : std::as_const(all)) {
            const QString type = typeOf(p.object);
            if (type == "updateMessageSendSucceeded" || type == "updateMessageSendFailed") {
                if (int64Of(p.object["old_message_id"]) != int64Of(pending["id"]))
                    continue;
                outcome = true;
                EXPECT_EQ(type == "updateMessageSendSucceeded", succeed);
                EXPECT_EQ(p.delayMs, 30);
                const qint64 newId = int64Of(p.object["message"].toObject()["id"]);
                EXPECT_NE(newId, int64Of(pending["id"]));
                EXPECT_EQ(int64Of(world.chat(world::kEliChat)["last_message"].toObject()["id"]), newId);
            }
        }
        EXPECT_TRUE(outcome);
    }
    const QJsonObject refused
        = ask(td::obj("sendMessage",
                      {{"chat_id", world::kNewsChat},
                       {"input_message_content", td::obj("inputMessageText", {{"text", td::formattedText("x")}})}}));
    EXPECT_EQ(refused["message"].toString(), "Have no write access to the chat");
    const QJsonObject empty
        = ask(td::obj("sendMessage",
                      {{"chat_id", world::kEliChat},
                       {"input_message_content", td::obj("inputMessageText", {{"text", td::formattedText(" ")}})}}));
    EXPECT_EQ(empty["code"].toInt(), 400);
}

// Each entity of the standard world covers the text its type names.
TEST_F(WorldTest, EntitiesCoverTheirText)
{
    int checked = 0;
    for (const qint64 chatId : world.chatIds(td::chatListMain())) {
        for (const QJsonObject &m : world.history(chatId)) {
            const QJsonObject text = m["content"].toObject()["text"].toObject();
            const QString body = text["text"].toString();
            for (const QJsonValue &v : text["entities"].toArray()) {
                const QJsonObject e = v.toObject();
                const int offset = e["offset"].toInt();
                const int length = e["length"].toInt();
                ASSERT_LE(offset + length, body.size()) << body.toStdString();
                const QString covered = body.mid(offset, length);
                const QString type = typeOf(e["type"].toObject());
                SCOPED_TRACE(covered.toStdString() + " " + type.toStdString());
                EXPECT_EQ(covered.trimmed(), covered);
                if (type == "textEntityTypeUrl") {
                    EXPECT_TRUE(covered.startsWith("https://"));
                } else if (type == "textEntityTypeMention") {
                    EXPECT_TRUE(covered.startsWith('@'));
                } else if (type == "textEntityTypeCode") {
                    EXPECT_FALSE(covered.contains(' '));
                }
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 4);
}

TEST_F(WorldTest, ReactionsAreAddedAndRemovedWithTheirUpdate)
{
    const qint64 chat = world::kEliChat;
    const qint64 id = int64Of(world.history(chat).last()["id"]);
    auto reactions = [&] {
        return world.history(chat).last()["interaction_info"].toObject()["reactions"].toObject()["reactions"].toArray();
    };
    const QJsonObject heart = td::obj("reactionTypeEmoji", {{"emoji", "❤"}});
    take();
    EXPECT_EQ(typeOf(ask(td::obj("addMessageReaction",
                                 {{"chat_id", chat},
                                  {"message_id", id},
                                  {"reaction_type", heart},
                                  {"is_big", false},
                                  {"update_recent_reactions", true}}))),
              "ok");
    ASSERT_EQ(reactions().size(), 1);
    EXPECT_EQ(reactions()[0].toObject()["total_count"].toInt(), 1);
    EXPECT_TRUE(reactions()[0].toObject()["is_chosen"].toBool());
    QList<QJsonObject> updates = take("updateMessageInteractionInfo");
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(int64Of(updates[0]["message_id"]), id);

    // Who reacted: the user, once.
    const QJsonObject added = ask(
        td::obj("getMessageAddedReactions",
                {{"chat_id", chat}, {"message_id", id}, {"reaction_type", heart}, {"offset", ""}, {"limit", 100}}));
    ASSERT_EQ(added["reactions"].toArray().size(), 1);
    EXPECT_EQ(int64Of(added["reactions"][0]["sender_id"]["user_id"]), world::kMe);

    // Adding it again changes nothing; removing it clears the list.
    ask(td::obj("addMessageReaction",
                {{"chat_id", chat},
                 {"message_id", id},
                 {"reaction_type", heart},
                 {"is_big", false},
                 {"update_recent_reactions", true}}));
    EXPECT_TRUE(take("updateMessageInteractionInfo").isEmpty());
    EXPECT_EQ(typeOf(ask(
                  td::obj("removeMessageReaction", {{"chat_id", chat}, {"message_id", id}, {"reaction_type", heart}}))),
              "ok");
    EXPECT_TRUE(reactions().isEmpty());
    EXPECT_EQ(take("updateMessageInteractionInfo").size(), 1);

    EXPECT_EQ(ask(td::obj("addMessageReaction",
                          {{"chat_id", chat},
                           {"message_id", 1},
                           {"reaction_type", heart},
                           {"is_big", false},
                           {"update_recent_reactions", true}}))["code"]
                  .toInt(),
              400);
}

TEST_F(WorldTest, ForwardsArriveAsNewMessagesWithTheirOrigin)
{
    const QJsonObject source = world.history(world::kEliChat).last();
    const int before = int(world.history(world::kDanaChat).size());
    take();
    const QJsonObject answer = ask(td::obj("forwardMessages",
                                           {{"chat_id", world::kDanaChat},
                                            {"from_chat_id", world::kEliChat},
                                            {"message_ids", QJsonArray{source["id"]}},
                                            {"options", td::obj("messageSendOptions")},
                                            {"send_copy", false},
                                            {"remove_caption", false}}));
    ASSERT_EQ(typeOf(answer), "messages");
    ASSERT_EQ(answer["messages"].toArray().size(), 1);
    EXPECT_EQ(world.history(world::kDanaChat).size(), before + 1);
    const QJsonObject forwarded = world.history(world::kDanaChat).last();
    EXPECT_EQ(forwarded["content"], source["content"]);
    EXPECT_FALSE(forwarded["forward_info"].toObject().isEmpty());
    EXPECT_EQ(take("updateMessageSendSucceeded").size(), 1);

    // A copy has no origin; a message that is not there gives a null entry.
    const QJsonObject copy = ask(td::obj("forwardMessages",
                                         {{"chat_id", world::kDanaChat},
                                          {"from_chat_id", world::kEliChat},
                                          {"message_ids", QJsonArray{source["id"], 7}},
                                          {"options", td::obj("messageSendOptions")},
                                          {"send_copy", true},
                                          {"remove_caption", false}}));
    ASSERT_EQ(copy["messages"].toArray().size(), 2);
    EXPECT_TRUE(copy["messages"][1].isNull());
    EXPECT_FALSE(world.history(world::kDanaChat).last().contains("forward_info"));
}

TEST_F(WorldTest, ScheduledSendsWaitInTheScheduledList)
{
    const QJsonObject lastBefore = world.chat(world::kEliChat)["last_message"].toObject();
    const int before = int(world.history(world::kEliChat).size());
    take();
    const QJsonObject options
        = td::obj("messageSendOptions",
                  {{"scheduling_state", td::obj("messageSchedulingStateSendAtDate", {{"send_date", 2'000'000'000}})}});
    const QJsonObject pending = ask(
        td::obj("sendMessage",
                {{"chat_id", world::kEliChat},
                 {"options", options},
                 {"input_message_content", td::obj("inputMessageText", {{"text", td::formattedText("Later")}})}}));
    EXPECT_EQ(typeOf(pending["scheduling_state"].toObject()), "messageSchedulingStateSendAtDate");
    EXPECT_EQ(world.history(world::kEliChat).size(), before);
    EXPECT_EQ(world.chat(world::kEliChat)["last_message"].toObject(), lastBefore);
    const QList<QJsonObject> done = take("updateMessageSendSucceeded");
    ASSERT_EQ(done.size(), 1);
    EXPECT_TRUE(done[0]["message"].toObject()["scheduling_state"].isObject());
    const QJsonObject list = ask(td::obj("getChatScheduledMessages", {{"chat_id", world::kEliChat}}));
    ASSERT_EQ(list["messages"].toArray().size(), 1);
    EXPECT_EQ(list["messages"][0]["content"]["text"]["text"].toString(), "Later");
    EXPECT_TRUE(world.chat(world::kEliChat)["has_scheduled_messages"].toBool());
}

TEST_F(WorldTest, EditAndDeleteFollowTheLastMessage)
{
    const qint64 chatId = world::kHelperBotChat;
    const QList<QJsonObject> history = world.history(chatId);
    const qint64 mine = int64Of(history.at(0)["id"]);
    const qint64 theirs = int64Of(history.at(1)["id"]);
    const QJsonObject input = td::obj("inputMessageText", {{"text", td::formattedText("/help")}});
    EXPECT_EQ(ask(td::obj("editMessageText",
                          {{"chat_id", chatId}, {"message_id", theirs}, {"input_message_content", input}}))["code"]
                  .toInt(),
              400);
    const QJsonObject edited = ask(
        td::obj("editMessageText", {{"chat_id", chatId}, {"message_id", mine}, {"input_message_content", input}}));
    EXPECT_EQ(edited["content"].toObject()["text"].toObject()["text"], "/help");
    take();
    ask(td::obj("deleteMessages", {{"chat_id", chatId}, {"message_ids", QJsonArray{theirs}}, {"revoke", true}}));
    const QList<QJsonObject> sent = take();
    bool deleted = false;
    for (const QJsonObject &u : sent) {
        deleted = deleted || (typeOf(u) == "updateDeleteMessages" && u["message_ids"].toArray() == QJsonArray{theirs});
        if (typeOf(u) == "updateChatLastMessage") {
            EXPECT_EQ(int64Of(u["last_message"].toObject()["id"]), mine);
        }
    }
    EXPECT_TRUE(deleted);
}

TEST_F(WorldTest, DownloadReportsProgressOverTheRealFile)
{
    QJsonObject photo;
    for (const QJsonObject &m : world.history(world::kDanaChat)) {
        const QJsonObject content = m["content"].toObject();
        if (typeOf(content) == "messagePhoto") {
            const QJsonObject best = content["photo"].toObject()["sizes"].toArray().last().toObject();
            if (!best["photo"].toObject()["local"].toObject()["is_downloading_completed"].toBool()) {
                photo = best["photo"].toObject();
                break;
            }
        }
    }
    ASSERT_FALSE(photo.isEmpty());
    take();
    const QJsonObject started = ask(
        td::obj("downloadFile",
                {{"file_id", photo["id"]}, {"priority", 1}, {"offset", 0}, {"limit", 0}, {"synchronous", false}}));
    EXPECT_TRUE(started["local"].toObject()["is_downloading_active"].toBool());
    const QList<QJsonObject> updates = take("updateFile");
    ASSERT_GE(updates.size(), 2);
    qint64 previous = -1;
    for (const QJsonObject &u : updates) {
        const qint64 done = int64Of(u["file"].toObject()["local"].toObject()["downloaded_size"]);
        EXPECT_GT(done, previous);
        previous = done;
    }
    const QJsonObject local = updates.last()["file"].toObject()["local"].toObject();
    EXPECT_TRUE(local["is_downloading_completed"].toBool());
    QFile downloaded(local["path"].toString());
    ASSERT_TRUE(downloaded.open(QIODevice::ReadOnly));
    EXPECT_TRUE(local["path"].toString().startsWith(files.path()));
    QFile source(QStringLiteral(VESK_WORLD_MEDIA_DIR "/photo.jpg"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(downloaded.readAll(), source.readAll());
    EXPECT_EQ(ask(td::obj("downloadFile", {{"file_id", 99999}, {"priority", 1}}))["code"].toInt(), 400);
}

TEST_F(WorldTest, ArchivingAndLeavingMoveTheChatOutOfTheMainList)
{
    ask(td::obj("loadChats", {{"chat_list", td::chatListMain()}, {"limit", 100}}));
    take();
    world.setArchived(world::kFamilyChat, true);
    QList<QJsonObject> positions = take("updateChatPosition");
    ASSERT_EQ(positions.size(), 2);
    EXPECT_EQ(positions.at(0)["position"].toObject()["order"], "0");
    EXPECT_EQ(typeOf(positions.at(1)["position"].toObject()["list"].toObject()), "chatListArchive");
    EXPECT_FALSE(world.chatIds(td::chatListMain()).contains(world::kFamilyChat));
    EXPECT_TRUE(world.chatIds(td::chatListArchive()).contains(world::kFamilyChat));

    world.leaveChat(world::kRustChat);
    const QList<QJsonObject> sent = take();
    bool leftStatus = false;
    int zeroed = 0;
    for (const QJsonObject &u : sent) {
        if (typeOf(u) == "updateSupergroup")
            leftStatus = typeOf(u["supergroup"].toObject()["status"].toObject()) == "chatMemberStatusLeft";
        if (typeOf(u) == "updateChatPosition" && u["position"].toObject()["order"] == "0")
            ++zeroed;
    }
    EXPECT_TRUE(leftStatus);
    EXPECT_EQ(zeroed, 2); // the main list and the Work folder
    EXPECT_FALSE(world.chatIds(td::chatListFolder(world::kWorkFolder)).contains(world::kRustChat));
}

TEST_F(WorldTest, PinsMarksAndMutesChangeTheCounters)
{
    take();
    const QJsonObject pin = ask(td::obj(
        "toggleChatIsPinned", {{"chat_list", td::chatListMain()}, {"chat_id", world::kGusChat}, {"is_pinned", true}}));
    EXPECT_EQ(typeOf(pin), "ok");
    EXPECT_EQ(world.chatIds(td::chatListMain()).indexOf(world::kGusChat), 1);
    const int unreadChats = world.unreadChatCount(td::chatListMain())["unread_unmuted_count"].toInt();
    ask(td::obj("toggleChatIsMarkedAsUnread", {{"chat_id", world::kGusChat}, {"is_marked_as_unread", false}}));
    EXPECT_EQ(world.unreadChatCount(td::chatListMain())["unread_unmuted_count"].toInt(), unreadChats - 1);
    ask(td::obj("setChatNotificationSettings",
                {{"chat_id", world::kDanaChat}, {"notification_settings", td::notificationSettings(true)}}));
    EXPECT_EQ(world.unreadChatCount(td::chatListMain())["unread_unmuted_count"].toInt(), unreadChats - 2);
    bool counted = false;
    for (const QJsonObject &u : take("updateUnreadChatCount"))
        counted = counted || typeOf(u["chat_list"].toObject()) == "chatListMain";
    EXPECT_TRUE(counted);
    // The pin limit of the main list is 5.
    QStringList answers;
    for (qint64 id : {world::kFayChat, world::kHelperBotChat, world::kFamilyChat})
        answers << typeOf(ask(
            td::obj("toggleChatIsPinned", {{"chat_list", td::chatListMain()}, {"chat_id", id}, {"is_pinned", true}})));
    EXPECT_EQ(answers, (QStringList{"ok", "ok", "error"}));
}

TEST_F(WorldTest, SearchFindsMessagesAndChats)
{
    const QJsonObject inChat = ask(td::obj("searchChatMessages",
                                           {{"chat_id", world::kHikersChat},
                                            {"query", "trail chat 19"},
                                            {"from_message_id", 0},
                                            {"offset", 0},
                                            {"limit", 5}}));
    ASSERT_EQ(typeOf(inChat), "foundChatMessages");
    EXPECT_GE(inChat["total_count"].toInt(), 2); // 19, 190..199
    EXPECT_EQ(inChat["messages"].toArray().size(), 5);
    EXPECT_NE(int64Of(inChat["next_from_message_id"]), 0);
    const QJsonObject photos = ask(td::obj("searchChatMessages",
                                           {{"chat_id", world::kDanaChat},
                                            {"query", ""},
                                            {"from_message_id", 0},
                                            {"offset", 0},
                                            {"limit", 100},
                                            {"filter", td::obj("searchMessagesFilterPhoto")}}));
    EXPECT_EQ(photos["total_count"].toInt(), 5);
    const QJsonObject everywhere = ask(td::obj("searchMessages", {{"query", "headline"}, {"limit", 20}}));
    EXPECT_EQ(everywhere["messages"].toArray().size(), 20);
    EXPECT_EQ(everywhere["next_offset"], "20");

    auto ids = [](const QJsonObject &chats) {
        QList<qint64> list;
        for (const QJsonValue &v : chats["chat_ids"].toArray())
            list << int64Of(v);
        return list;
    };
    EXPECT_EQ(ids(ask(td::obj("searchChats", {{"query", "hik"}, {"limit", 10}}))), QList<qint64>{world::kHikersChat});
    // Each word of the query starts a word of the title.
    EXPECT_EQ(ids(ask(td::obj("searchChats", {{"query", "weekend hik"}, {"limit", 10}}))),
              QList<qint64>{world::kHikersChat});
    EXPECT_TRUE(ids(ask(td::obj("searchChats", {{"query", "weekend dana"}, {"limit", 10}}))).isEmpty());
    // A public chat the user has not joined is found only by public search.
    EXPECT_TRUE(ids(ask(td::obj("searchChats", {{"query", "public"}, {"limit", 10}}))).isEmpty());
    EXPECT_TRUE(ids(ask(td::obj("searchPublicChats", {{"query", "public_tech"}}))).contains(world::kPublicTechChat));
    const QJsonObject contacts = ask(td::obj("getContacts"));
    EXPECT_TRUE(contacts["user_ids"].toArray().contains(world::kDana));
}

// A changed privacy rule is kept and announced; a setting never changed allows everyone.
TEST_F(WorldTest, PrivacyRulesAreKeptAndAnnounced)
{
    const auto ruleTypes = [&](const char *setting) {
        QStringList types;
        const QJsonObject answer = ask(td::obj("getUserPrivacySettingRules", {{"setting", td::obj(setting)}}));
        for (const QJsonValue &rule : answer["rules"].toArray())
            types << typeOf(rule.toObject());
        return types;
    };
    EXPECT_EQ(ruleTypes("userPrivacySettingShowStatus"), QStringList{"userPrivacySettingRuleAllowContacts"});
    EXPECT_EQ(ruleTypes("userPrivacySettingShowBio"), QStringList{"userPrivacySettingRuleAllowAll"});
    take();
    const QJsonObject nobody
        = td::obj("userPrivacySettingRules", {{"rules", QJsonArray{td::obj("userPrivacySettingRuleRestrictAll")}}});
    EXPECT_EQ(typeOf(ask(td::obj("setUserPrivacySettingRules",
                                 {{"setting", td::obj("userPrivacySettingShowStatus")}, {"rules", nobody}}))),
              "ok");
    const QList<QJsonObject> updates = take(QStringLiteral("updateUserPrivacySettingRules"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0]["rules"].toObject(), nobody);
    EXPECT_EQ(ruleTypes("userPrivacySettingShowStatus"), QStringList{"userPrivacySettingRuleRestrictAll"});
}

// At most one proxy is enabled; a change of the enabled one reconnects, through a proxy
// while one is enabled. Bad proxies and unknown ids are refused.
TEST_F(WorldTest, ProxiesKeepOneEnabledAndReconnect)
{
    const auto enabledServers = [&] {
        QStringList servers;
        for (const QJsonValue &p : ask(td::obj("getProxies"))["proxies"].toArray()) {
            if (p.toObject()["is_enabled"].toBool())
                servers << p.toObject()["proxy"].toObject()["server"].toString();
        }
        return servers;
    };
    const auto states = [&] {
        QStringList out;
        for (const QJsonObject &update : take(QStringLiteral("updateConnectionState")))
            out << typeOf(update["state"].toObject());
        return out;
    };
    const QJsonObject socks = td::obj("proxyTypeSocks5", {{"username", ""}, {"password", ""}});
    const auto added = [&](const char *server, int port, bool enable) {
        return ask(td::obj(
            "addProxy",
            {{"proxy", td::obj("proxy", {{"server", server}, {"port", port}, {"type", socks}})}, {"enable", enable}}));
    };
    take();
    const QJsonObject first = added("proxy.example", 1080, true);
    EXPECT_EQ(typeOf(first), "addedProxy");
    EXPECT_EQ(enabledServers(), QStringList{"proxy.example"});
    EXPECT_EQ(states(), (QStringList{"connectionStateConnectingToProxy", "connectionStateReady"}));
    // The same server, port and type again is the same entry.
    EXPECT_EQ(added("proxy.example", 1080, false).value("id"), first.value("id"));
    EXPECT_TRUE(states().isEmpty());
    for (const auto &[server, port] :
         {std::pair{"", 1080}, std::pair{"proxy.example", 0}, std::pair{"proxy.example", 70000}})
        EXPECT_EQ(typeOf(added(server, port, true)), "error") << server << port;

    EXPECT_EQ(typeOf(ask(td::obj("disableProxy"))), "ok");
    EXPECT_TRUE(enabledServers().isEmpty());
    EXPECT_EQ(states(), (QStringList{"connectionStateConnecting", "connectionStateReady"}));
    EXPECT_EQ(typeOf(ask(td::obj("removeProxy", {{"proxy_id", first["id"]}}))), "ok");
    EXPECT_TRUE(states().isEmpty());
    EXPECT_EQ(typeOf(ask(td::obj("enableProxy", {{"proxy_id", first["id"]}}))), "error");

    const auto ping = [&](const char *server) {
        return ask(
            td::obj("pingProxy", {{"proxy", td::obj("proxy", {{"server", server}, {"port", 443}, {"type", socks}})}}));
    };
    EXPECT_EQ(typeOf(ping("192.0.2.1")), "error");
    EXPECT_GT(ping("proxy.example")["seconds"].toDouble(), 0);
}

// The file cache empties under a limit of 0; TDLib's defaults (-1) leave the world's files.
TEST_F(WorldTest, TheFileCacheEmptiesUnderALimitOfZero)
{
    const auto filesSize = [&] { return ask(td::obj("getStorageStatisticsFast"))["files_size"].toDouble(); };
    const double before = filesSize();
    ASSERT_GT(before, 0);
    const auto optimize = [&](int limit) {
        return ask(td::obj("optimizeStorage",
                           {{"size", limit},
                            {"ttl", limit},
                            {"count", limit},
                            {"immunity_delay", -1},
                            {"return_deleted_file_statistics", true}}));
    };
    EXPECT_EQ(optimize(-1)["size"].toDouble(), 0);
    EXPECT_EQ(filesSize(), before);
    EXPECT_EQ(optimize(0)["size"].toDouble(), before);
    EXPECT_EQ(filesSize(), 0);
}

// Options are taken before a client has its parameters; a changed one is announced once,
// and the ones TDLib keeps to itself are refused.
TEST_F(WorldTest, OptionsAreSetBeforeParametersButNotReadOnlyOnes)
{
    const QJsonObject language = td::obj(
        "setOption", {{"name", "language_pack_id"}, {"value", td::obj("optionValueString", {{"value", "de"}})}});
    const std::optional<QJsonObject> early = world.handle(kClient + 1, language);
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(typeOf(*early), "ok");
    take();
    EXPECT_EQ(typeOf(ask(language)), "ok");
    EXPECT_TRUE(take(QStringLiteral("updateOption")).isEmpty()) << "the value was already set";
    EXPECT_EQ(
        typeOf(ask(td::obj(
            "setOption", {{"name", "language_pack_id"}, {"value", td::obj("optionValueString", {{"value", "fr"}})}}))),
        "ok");
    const QList<QJsonObject> updates = take(QStringLiteral("updateOption"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0]["value"].toObject()["value"].toString(), "fr");
    EXPECT_EQ(typeOf(ask(td::obj("setOption",
                                 {{"name", "my_id"}, {"value", td::obj("optionValueInteger", {{"value", "1"}})}}))),
              "error");
}

// Language pack strings, deleted for keys the pack lacks; links to public chats and bots.
TEST_F(WorldTest, LanguagePacksAndPublicLinks)
{
    const QJsonObject strings
        = ask(td::obj("getLanguagePackStrings", {{"language_pack_id", "de"}, {"keys", QJsonArray{"Copy", "Nope"}}}));
    const QJsonArray list = strings["strings"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["value"].toObject()["value"].toString(), "Kopieren");
    EXPECT_EQ(typeOf(list[1].toObject()["value"].toObject()), "languagePackStringValueDeleted");
    EXPECT_EQ(typeOf(ask(td::obj("getLanguagePackInfo", {{"language_pack_id", "xx"}}))), "error");

    const auto link = [&](const char *url) { return ask(td::obj("getInternalLinkType", {{"link", url}})); };
    const QJsonObject bot = link("https://t.me/VeskProxyBot?start=vesk");
    EXPECT_EQ(typeOf(bot), "internalLinkTypeBotStart");
    EXPECT_EQ(bot["bot_username"].toString(), "VeskProxyBot");
    EXPECT_EQ(bot["start_parameter"].toString(), "vesk");
    EXPECT_EQ(typeOf(link("https://t.me/weekend_hikers")), "internalLinkTypePublicChat");
    EXPECT_EQ(link("https://example.com/VeskProxyBot")["code"].toInt(), 404);
}

TEST(WorldSetting, NamesABuiltInWorldOrAFile)
{
    EXPECT_EQ(int64Of(worldFromSetting(QStringLiteral("standard"))["me_user_id"]), world::kMe);
    EXPECT_EQ(worldFromSetting(QStringLiteral("generated:40"))["chats"].toArray().size(), 40);
    for (const char *bad : {"generated:0", "generated:x", "/nonexistent/world.json"}) {
        EXPECT_THROW(worldFromSetting(QString::fromLatin1(bad)), std::runtime_error) << bad;
    }

    QTemporaryDir dir;
    QFile file(dir.filePath("world.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    EXPECT_THROW(worldFromSetting(file.fileName()), std::runtime_error);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(generatedWorld(5)).toJson());
    file.close();
    EXPECT_EQ(worldFromSetting(file.fileName())["chats"].toArray().size(), 5);
    FakeWorld world([](int, const QJsonObject &, int) {}, &schema());
    EXPECT_THROW(world.load(QJsonObject{{"chats", QJsonArray()}}), std::runtime_error);
    EXPECT_FALSE(world.isLoaded());
}

// Through the stand-in's JSON interface, as the app talks to it.
TEST(WorldStandIn, ServesTheSignedInAccountAfterParameters)
{
    void *handle = dlopen(fakeTdPath().toLocal8Bit().constData(), kTdLibraryOpenFlags);
    ASSERT_NE(handle, nullptr);
    auto create = reinterpret_cast<int (*)()>(dlsym(handle, "td_create_client_id"));
    auto send = reinterpret_cast<void (*)(int, const char *)>(dlsym(handle, "td_send"));
    auto receive = reinterpret_cast<const char *(*)(double)>(dlsym(handle, "td_receive"));
    fakeTd().world().load(standardWorld());
    const int client = create();
    QTemporaryDir dir;
    auto request = [&](QJsonObject r) { send(client, QJsonDocument(r).toJson(QJsonDocument::Compact).constData()); };
    request(td::obj("setTdlibParameters",
                    {{"database_directory", dir.path()},
                     {"files_directory", dir.path()},
                     {"api_id", 1},
                     {"api_hash", "x"},
                     {"system_language_code", "en"},
                     {"device_model", "Desktop"},
                     {"application_version", "1.0"}}));
    request(td::obj("loadChats", {{"chat_list", td::chatListMain()}, {"limit", 5}, {"@extra", "page"}}));
    QStringList states;
    int newChats = 0;
    bool answered = false;
    for (int i = 0; i < 400 && !answered; ++i) {
        const char *text = receive(0.05);
        if (!text)
            continue;
        const QJsonObject o = QJsonDocument::fromJson(text).object();
        EXPECT_EQ(o["@client_id"].toInt(), client);
        if (typeOf(o) == "updateAuthorizationState")
            states << typeOf(o["authorization_state"].toObject());
        newChats += typeOf(o) == "updateNewChat";
        answered = o["@extra"] == "page";
        if (answered) {
            EXPECT_EQ(typeOf(o), "ok");
        }
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(states, (QStringList{"authorizationStateWaitTdlibParameters", "authorizationStateReady"}));
    EXPECT_GE(newChats, 6); // the sponsored chat, the first page and its senders
    EXPECT_TRUE(fakeTd().world().chat(world::kDanaChat).contains("last_message"));
}

} // namespace

// The counters are kept chat by chat; after every kind of change they equal a count made
// afresh over the lists.
TEST_F(WorldTest, CountersAfterEachChangeEqualAFreshCount)
{
    const auto counted = [&](const QJsonObject &list) {
        int total = 0, unread = 0, unmuted = 0, marked = 0, messages = 0, messagesUnmuted = 0;
        for (qint64 id : world.chatIds(list)) {
            const QJsonObject chat = world.chat(id);
            bool sponsored = false;
            for (const QJsonValue &p : chat["positions"].toArray())
                sponsored = sponsored || (p["list"].toObject() == list && p.toObject().contains("source"));
            if (sponsored)
                continue;
            const bool muted = chat["notification_settings"].toObject()["mute_for"].toInt() > 0;
            const bool isMarked = chat["is_marked_as_unread"].toBool();
            const int count = chat["unread_count"].toInt();
            ++total;
            unread += isMarked || count > 0;
            unmuted += (isMarked || count > 0) && !muted;
            marked += isMarked;
            messages += count;
            messagesUnmuted += muted ? 0 : count;
        }
        return QList<int>{total, unread, unmuted, marked, messages, messagesUnmuted};
    };
    const auto kept = [&](const QJsonObject &list) {
        const QJsonObject chats = world.unreadChatCount(list);
        const QJsonObject msgs = world.unreadMessageCount(list);
        return QList<int>{chats["total_count"].toInt(),          chats["unread_count"].toInt(),
                          chats["unread_unmuted_count"].toInt(), chats["marked_as_unread_count"].toInt(),
                          msgs["unread_count"].toInt(),          msgs["unread_unmuted_count"].toInt()};
    };
    const QJsonObject text = td::textContent(td::formattedText("Counted"));
    const QList<std::pair<const char *, std::function<void()>>> steps{
        {"incoming message", [&] { world.addIncomingMessage(world::kDanaChat, td::senderUser(world::kDana), text); }},
        {"incoming message in a group",
         [&] { world.addIncomingMessage(world::kRustChat, td::senderUser(world::kDana), text); }},
        {"sponsored chat's message",
         [&] { world.addIncomingMessage(world::kSponsorChat, td::senderUser(world::kDana), text); }},
        {"mark as read",
         [&] {
             ask(td::obj("toggleChatIsMarkedAsUnread", {{"chat_id", world::kGusChat}, {"is_marked_as_unread", false}}));
         }},
        {"mute",
         [&] {
             ask(td::obj("setChatNotificationSettings",
                         {{"chat_id", world::kDanaChat}, {"notification_settings", td::notificationSettings(true)}}));
         }},
        {"archive", [&] { world.setArchived(world::kEliChat, true); }},
        {"read elsewhere", [&] { world.readOnOtherDevice(world::kDanaChat); }},
        {"leave", [&] { world.leaveChat(world::kRustChat); }},
        {"unarchive", [&] { world.setArchived(world::kEliChat, false); }},
    };
    const QList<QJsonObject> lists{td::chatListMain(), td::chatListArchive(), td::chatListFolder(world::kWorkFolder),
                                   td::chatListFolder(world::kFriendsFolder)};
    for (const auto &[name, step] : steps) {
        step();
        for (const QJsonObject &list : lists)
            EXPECT_EQ(kept(list), counted(list)) << name << " " << typeOf(list).toStdString();
    }
}
