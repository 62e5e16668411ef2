// The state of one chat on its own, without a conversation: what it reads through the
// account's stores, and which property each update signals.
#include "chat/conversation/chat_state_model.h"
#include "conversation_fixture.h"

#include "l10n/app_strings.h"
#include "tdlib/account_session.h"

class ChatStateModelTest : public ConversationTest {
protected:
    ChatStateModel &makeState(qint64 chatId)
    {
        state = std::make_unique<ChatStateModel>(client.get(), chatId, QStringLiteral("Chat"));
        state->start();
        return *state;
    }
    bool modelIdle() const override { return ConversationTest::modelIdle() && (!state || !state->publishPending()); }
    void TearDown() override
    {
        state.reset();
        ConversationTest::TearDown();
    }
    std::unique_ptr<ChatStateModel> state;
};

TEST_F(ChatStateModelTest, ReadsEachKindThroughTheStores)
{
    const struct {
        const char *name;
        qint64 chatId;
        bool groupOrChannel;
        bool channel;
        bool bot;
        bool saved;
    } cases[] = {
        {"person", world::kDanaChat, false, false, false, false},
        {"bot", world::kHelperBotChat, false, false, true, false},
        {"saved", world::kSavedMessages, false, false, false, true},
        {"basic group", world::kHikersChat, true, false, false, false},
        {"supergroup", world::kRustChat, true, false, false, false},
        {"channel", world::kNewsChat, true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChatStateModel &s = makeState(c.chatId);
        EXPECT_EQ(awaitTask(s.load()), ChatStateModel::Load::done);
        EXPECT_EQ(s.isGroupOrChannel(), c.groupOrChannel);
        EXPECT_EQ(s.isChannel(), c.channel);
        EXPECT_EQ(s.isBot(), c.bot);
        EXPECT_EQ(s.isSavedMessages(), c.saved);
        // What the state shows is what the account's store now holds.
        const TdChat *stored = AccountSession::of(*client).chats().find(c.chatId);
        ASSERT_TRUE(stored);
        if (!c.saved) {
            EXPECT_EQ(s.title(), stored->title);
        }
        EXPECT_EQ(s.lastReadInboxId(), stored->object.value("last_read_inbox_message_id").toInteger());
        // A supergroup's count comes with its full info, after the load.
        if (c.groupOrChannel && !c.channel) {
            EXPECT_TRUE(waitUntil([&] { return s.memberCount() > 0; }));
        }
        if (!c.groupOrChannel && !c.saved && !c.bot) {
            ASSERT_TRUE(s.peerUserId());
            EXPECT_TRUE(AccountSession::of(*client).users().find(*s.peerUserId()));
        }
    }
}

TEST_F(ChatStateModelTest, EachUpdateSignalsItsOwnProperties)
{
    ChatStateModel &s = makeState(world::kDanaChat);
    ASSERT_EQ(awaitTask(s.load()), ChatStateModel::Load::done);
    s.publish();
    QSignalSpy title(&s, &ChatStateModel::titleChanged);
    QSignalSpy unread(&s, &ChatStateModel::unreadCountChanged);
    QSignalSpy inbox(&s, &ChatStateModel::lastReadInboxIdChanged);
    QSignalSpy online(&s, &ChatStateModel::peerOnlineChanged);
    QSignalSpy muted(&s, &ChatStateModel::isMutedChanged);
    QSignalSpy steps(&s, &ChatStateModel::updated);
    const qint64 newest = worldIds(world::kDanaChat).last();

    push({{"@type", "updateChatReadInbox"},
          {"chat_id", world::kDanaChat},
          {"last_read_inbox_message_id", newest},
          {"unread_count", 0}});
    settle();
    EXPECT_EQ(s.unreadCount(), 0);
    EXPECT_EQ(s.lastReadInboxId(), newest);
    EXPECT_EQ(unread.count(), 1);
    EXPECT_EQ(inbox.count(), 1);
    EXPECT_EQ(online.count(), 0);

    push({{"@type", "updateUserStatus"},
          {"user_id", world::kDana},
          {"status", QJsonObject{{"@type", "userStatusOffline"}, {"was_online", 1700000000}}}});
    push({{"@type", "updateChatNotificationSettings"},
          {"chat_id", world::kDanaChat},
          {"notification_settings", QJsonObject{{"@type", "chatNotificationSettings"}, {"mute_for", 3600}}}});
    // Another chat's update changes nothing here.
    push({{"@type", "updateChatReadInbox"},
          {"chat_id", world::kEliChat},
          {"last_read_inbox_message_id", 1},
          {"unread_count", 7}});
    settle();
    EXPECT_FALSE(s.peerOnline());
    EXPECT_EQ(online.count(), 1);
    EXPECT_TRUE(s.isMuted());
    EXPECT_EQ(muted.count(), 1);
    EXPECT_EQ(unread.count(), 1);
    EXPECT_EQ(title.count(), 0);
    EXPECT_GE(steps.count(), 3);

    // The user's own changes signal once published; a publish with nothing new signals none.
    s.applyRead(newest);
    s.setMuted(false);
    s.publish();
    EXPECT_EQ(muted.count(), 2);
    EXPECT_EQ(unread.count(), 1);
    s.publish();
    EXPECT_EQ(muted.count(), 2);

    // Stopped, it follows nothing more.
    s.stop();
    push({{"@type", "updateChatReadInbox"},
          {"chat_id", world::kDanaChat},
          {"last_read_inbox_message_id", newest},
          {"unread_count", 4}});
    settle();
    EXPECT_EQ(s.unreadCount(), 0);
}

TEST_F(ChatStateModelTest, ReadStateChangesWithinAFrameSignalOnceAndCancelOut)
{
    ChatStateModel &s = makeState(world::kDanaChat);
    ASSERT_EQ(awaitTask(s.load()), ChatStateModel::Load::done);
    s.publish();
    QSignalSpy marked(&s, &ChatStateModel::isMarkedAsUnreadChanged);
    QSignalSpy steps(&s, &ChatStateModel::updated);
    const bool before = s.isMarkedAsUnread();

    // Marked and unmarked within the frame: nothing to tell.
    s.applyMarkedAsUnread(!before);
    s.publishSoon();
    s.applyMarkedAsUnread(before);
    s.publishSoon();
    ASSERT_TRUE(waitUntil([&] { return steps.count() == 1; }));
    settle();
    EXPECT_EQ(marked.count(), 0);
    EXPECT_EQ(steps.count(), 1);

    // A change that holds is told once, after the frame; the value reads at once.
    s.applyMarkedAsUnread(!before);
    s.publishSoon();
    EXPECT_EQ(s.isMarkedAsUnread(), !before);
    EXPECT_EQ(marked.count(), 0);
    ASSERT_TRUE(waitUntil([&] { return marked.count() == 1; }));
    settle();
    EXPECT_EQ(marked.count(), 1);

    EXPECT_EQ(s.shownIsMarkedAsUnread(), !before);

    // Another change published in the meantime goes at once; the read state still waits for
    // the end of its frame, and shows as it was until then.
    QSignalSpy muted(&s, &ChatStateModel::isMutedChanged);
    s.applyMarkedAsUnread(before);
    s.publishSoon();
    s.setMuted(!s.isMuted());
    s.publish();
    EXPECT_EQ(muted.count(), 1);
    EXPECT_EQ(marked.count(), 1);
    EXPECT_EQ(s.shownIsMarkedAsUnread(), !before);
    ASSERT_TRUE(waitUntil([&] { return marked.count() == 2; }));
    settle();
    EXPECT_EQ(marked.count(), 2);
    EXPECT_EQ(s.shownIsMarkedAsUnread(), before);
    EXPECT_EQ(muted.count(), 1);

    // While held (the messages it counts are not in the list yet) the read state waits past
    // its frame, and goes once released.
    bool held = true;
    s.setReadHold([&] { return held; });
    s.applyMarkedAsUnread(!before);
    s.publishSoon();
    waitUntil([] { return false; }, 60);
    EXPECT_EQ(marked.count(), 2);
    EXPECT_EQ(s.shownIsMarkedAsUnread(), before);
    held = false;
    ASSERT_TRUE(waitUntil([&] { return marked.count() == 3; }));
    EXPECT_EQ(s.shownIsMarkedAsUnread(), !before);
}

TEST_F(ChatStateModelTest, MembershipFollowsTheGroupStatus)
{
    ChatStateModel &s = makeState(world::kRustChat);
    ASSERT_EQ(awaitTask(s.load()), ChatStateModel::Load::done);
    ASSERT_TRUE(s.isMember());
    ASSERT_TRUE(s.supergroupId());
    QSignalSpy member(&s, &ChatStateModel::isMemberChanged);
    QSignalSpy join(&s, &ChatStateModel::canJoinChanged);
    push({{"@type", "updateSupergroup"},
          {"supergroup",
           QJsonObject{{"@type", "supergroup"},
                       {"id", *s.supergroupId()},
                       {"status", QJsonObject{{"@type", "chatMemberStatusLeft"}}}}}});
    settle();
    EXPECT_FALSE(s.isMember());
    EXPECT_TRUE(s.canJoin());
    EXPECT_FALSE(s.canSendMessages());
    EXPECT_EQ(member.count(), 1);
    EXPECT_EQ(join.count(), 1);

    // Closed for the terms, later status changes leave it closed.
    s.applyRestriction();
    s.publish();
    push({{"@type", "updateSupergroup"},
          {"supergroup",
           QJsonObject{{"@type", "supergroup"},
                       {"id", *s.supergroupId()},
                       {"status", QJsonObject{{"@type", "chatMemberStatusMember"}}}}}});
    settle();
    EXPECT_TRUE(s.tosRestricted());
    EXPECT_FALSE(s.canSendMessages());
    EXPECT_EQ(s.composerNotice(), AppStrings::t(QStringLiteral("chatRestrictedTelegramTosMessage")));

    // A refusal for the terms reads as such.
    fake.answer("getChat", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "CHAT_RESTRICTED"}});
    EXPECT_EQ(awaitTask(makeState(world::kDesignChat).load()), ChatStateModel::Load::restricted);
}
