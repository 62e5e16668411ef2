/*
 * Checks which bar a conversation gets and what its actions do, first with the plain choice
 * functions and then with ConversationBars attached to a chat model over a fake client. An action
 * such as join, startBot, toggleMute or leave sends a request, the fake accepts or refuses it, and
 * the tests follow the result through the bar, the labels, the toasts and the close signal. What
 * the bars show ahead of the answer is read right after the call; what depends on the answer is
 * read after a wait. A prepared answer must therefore be set before the action that triggers it.
 * The last test counts change signals instead, to keep the bindings quiet.
 */
#include "chat/composer/composer_view_model.h"
#include "chat/conversation/conversation_bars.h"
#include "chat/conversation/conversation_navigator.h"
#include "chat/conversation/pinned_bar_model.h"
#include "conversation_fixture.h"
#include "l10n/app_strings.h"

using namespace ConversationBar;

namespace {

QString t(const char *key) { return AppStrings::t(QString::fromLatin1(key)); }

// Built in the shape of a TDLib error object, so that the fake can hand it back as the answer to a
// request.
QJsonObject tdError(int code, const char *message)
{
    return QJsonObject{{"@type", "error"}, {"code", code}, {"message", message}};
}

// The text a TDLib refusal reaches the model's toast with.
QString refusal(int, const char *message) { return QString::fromLatin1(message); }

} // namespace

TEST(ConversationBarChoice, FollowsTheChatsState)
{
    struct Case {
        const char *name;
        Inputs in;
        Kind expected;
    };
    // The inputs are built by copying one and changing a single field, so that a different result
    // can be traced to that field.
    Inputs writer;
    writer.canSendMessages = true;
    writer.initialLoadDone = true;
    // Start needs everything this input has: a bot that can be written to, a finished load, no
    // earlier start and no visible message. Each of the four variants below breaks one of these
    // and loses the Start bar.
    Inputs freshBot = writer;
    freshBot.isBot = true;
    Inputs startedBot = freshBot;
    startedBot.botStarted = true;
    Inputs botWithHistory = freshBot;
    botWithHistory.hasVisibleMessages = true;
    // Until the first load is done, an empty chat may still turn out to have messages, so the
    // Start bar is held back.
    Inputs botStillLoading = freshBot;
    botStillLoading.initialLoadDone = false;
    Inputs blockedBot = freshBot;
    blockedBot.canSendMessages = false;
    Inputs visitor;
    // Neither this visitor nor the banned user is a member; canJoin is what makes the difference
    // between the join bar and the disabled one.
    visitor.isMember = false;
    visitor.canJoin = true;
    visitor.isChannel = true;
    Inputs channelMember;
    channelMember.isChannel = true;
    // Left at the defaults, the inputs describe a group member who may not write, which the
    // disabled result below relies on.
    Inputs mutedMember;
    Inputs banned;
    banned.isMember = false;
    // Editing comes before the missing right to write: the same inputs give Disabled without it
    // and Composer with it.
    Inputs editingMuted = mutedMember;
    editingMuted.editing = true;
    const Case cases[] = {
        {"a writer gets the composer", writer, Composer},
        {"an unstarted bot without messages gets Start", freshBot, BotStart},
        {"a started bot gets the composer", startedBot, Composer},
        {"a bot with a visible message gets the composer", botWithHistory, Composer},
        {"a bot still loading gets the composer", botStillLoading, Composer},
        {"a bot that cannot be written to is disabled", blockedBot, Disabled},
        {"a visitor who can join gets the join bar", visitor, Join},
        {"a channel member without posting rights gets mute", channelMember, ChannelMute},
        {"a muted group member is disabled", mutedMember, Disabled},
        {"a banned user is disabled", banned, Disabled},
        {"editing shows the composer even without the right to write", editingMuted, Composer},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choose(c.in), c.expected) << c.name;

    // Only the first combination gives the page. In the chats below, a public group without
    // history gets it, while one that was left but still has history keeps to the join bar.
    EXPECT_TRUE(showsJoinPage(false, true, false));
    EXPECT_FALSE(showsJoinPage(false, true, true));
    EXPECT_FALSE(showsJoinPage(false, false, false));
    EXPECT_FALSE(showsJoinPage(true, false, false));
}

TEST(ConversationBarChoice, JoinLabels)
{
    // The arguments rank from left to right: a sent request hides the other two, the need for
    // approval hides the kind of chat, and only then does channel or group decide the wording.
    EXPECT_EQ(joinLabelKey(true, true, true), "chatJoinRequestSent");
    EXPECT_EQ(joinLabelKey(false, true, true), "chatRequestToJoin");
    EXPECT_EQ(joinLabelKey(false, false, true), "chatJoinChannel");
    EXPECT_EQ(joinLabelKey(false, false, false), "chatJoinGroup");
}

class ConversationBarsTest : public ConversationTest {
protected:
    // The spies are attached after setChat, so signals from the attaching itself are not counted,
    // and each call starts again from zero. The returned reference is valid until the next call or
    // TearDown.
    ConversationBars &barsFor(qint64 chatId)
    {
        open(chatId);
        bars = std::make_unique<ConversationBars>();
        bars->setChat(model.get());
        toasts = std::make_unique<QSignalSpy>(bars.get(), &ConversationBars::toastRequested);
        closes = std::make_unique<QSignalSpy>(bars.get(), &ConversationBars::closeRequested);
        return *bars;
    }

    void TearDown() override
    {
        // The bars go before the base teardown because they were given its model. The spies may
        // stay, as Qt cuts their connections when the sender is destroyed.
        bars.reset();
        ConversationTest::TearDown();
    }

    std::unique_ptr<ConversationBars> bars;
    std::unique_ptr<QSignalSpy> toasts;
    std::unique_ptr<QSignalSpy> closes;
};

TEST_F(ConversationBarsTest, EachChatKindShowsItsBar)
{
    struct Case {
        const char *name;
        qint64 chatId;
        Kind bar;
        // Kept apart from the bar, since bar() reports Join with the page and without it.
        bool joinPage;
        QString detail; // the join label key, the mute label key or the disabled text
    };
    const Case cases[] = {
        {"private chat", world::kDanaChat, Composer, false, {}},
        {"channel admin", world::kPhotoChannelChat, Composer, false, {}},
        {"muted channel member", world::kNewsChat, ChannelMute, false, "chatUnmute"},
        {"channel visitor with posts", world::kPublicTechChat, Join, false, "chatJoinChannel"},
        {"left group with history", world::kFormerChat, Join, false, "chatJoinGroup"},
        {"public group without history", world::kGearSwapChat, Join, true, "chatJoinGroup"},
        {"group that approves requests", world::kInsidersChat, Join, true, "chatRequestToJoin"},
        {"bot never started", world::kQuizBotChat, BotStart, false, {}},
        {"bot with history", world::kHelperBotChat, Composer, false, {}},
        {"restricted member", world::kQuietChat, Disabled, false, t("chatYouAreMuted")},
        {"banned", world::kBannedChat, Disabled, false, t("chatYouWereRemovedFromGroup")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationBars &b = barsFor(c.chatId);
        EXPECT_EQ(b.bar(), c.bar);
        EXPECT_EQ(b.showJoinPage(), c.joinPage);
        EXPECT_FALSE(b.restricted());
        // Only these three kinds have a detail to compare; for the composer and the Start bar it
        // stays empty and unread.
        if (c.bar == Join) {
            EXPECT_EQ(b.joinLabelKey(), c.detail);
        } else if (c.bar == ChannelMute) {
            EXPECT_EQ(b.muteLabelKey(), c.detail);
        } else if (c.bar == Disabled) {
            EXPECT_EQ(b.disabledText(), c.detail);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(ConversationBarsTest, JoinPageShowsTheChatAndJoins)
{
    ConversationBars &b = barsFor(world::kGearSwapChat);
    ASSERT_TRUE(b.showJoinPage());
    EXPECT_TRUE(b.roundedAvatar());
    EXPECT_EQ(b.memberCountText(), AppStrings::t("chatMemberCount", {{"value1", "3400"}}));
    EXPECT_EQ(b.joinPageLabelKey(), "chatJoinGroup");

    b.join();
    // Read without a wait: the flag has to be set inside join() itself, because it is what stops
    // the second call.
    EXPECT_TRUE(b.joining());
    b.join(); // a second tap while joining sends nothing more
    ASSERT_TRUE(waitUntil([&] { return !b.joining(); }));
    EXPECT_EQ(sent("joinChat").size(), 1);
    // toInteger reads the full 64 bits; with toInt, a chat id outside the range of an int would
    // come back as the default value.
    EXPECT_EQ(at(sent("joinChat").value(0).request, {"chat_id"}).toInteger(), world::kGearSwapChat);
    // The membership update replaces the page by the conversation and its composer.
    EXPECT_TRUE(waitUntil([&] { return b.bar() == Composer; }));
    EXPECT_FALSE(b.showJoinPage());
    EXPECT_TRUE(model->isMember());
    EXPECT_EQ(toasts->count(), 0);
}

TEST_F(ConversationBarsTest, PendingJoinRequestIsInert)
{
    ConversationBars &b = barsFor(world::kInsidersChat);
    b.join();
    ASSERT_TRUE(waitUntil([&] { return b.joinRequestSent(); }));
    // The page and the bar use different keys for the same pending state, so both are checked.
    EXPECT_EQ(b.joinPageLabelKey(), "chatJoinRequestPending");
    EXPECT_EQ(b.joinLabelKey(), "chatJoinRequestSent");
    // A pending request does not make the user a member, so the page has to stay.
    EXPECT_TRUE(b.showJoinPage());
    b.join();
    settle();
    EXPECT_EQ(sent("joinChat").size(), 1);
    EXPECT_EQ(toasts->count(), 0);
}

TEST_F(ConversationBarsTest, FailedJoinSaysSoAndKeepsTheBar)
{
    struct Case {
        const char *name;
        QJsonObject answer;
        QString toast;
    };
    // The third answer arrives as an error but means that the request was filed, so it counts as
    // sent and shows no toast. Its empty toast text selects that branch below.
    const Case cases[] = {
        {"error", tdError(400, "CHANNEL_PRIVATE"),
         AppStrings::t("chatJoinFailed", {{"value1", refusal(400, "CHANNEL_PRIVATE")}})},
        {"declined", QJsonObject{{"@type", "chatJoinResultDeclined"}}, t("chatJoinNotCompleted")},
        {"request as an error", tdError(400, "INVITE_REQUEST_SENT"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.answer("joinChat", c.answer);
        ConversationBars &b = barsFor(world::kPublicTechChat);
        b.join();
        ASSERT_TRUE(waitUntil([&] { return !b.joining(); }));
        // Joining ends when the answer is in; settling after it lets a late toast or membership
        // change show up before the checks.
        settle();
        EXPECT_EQ(b.bar(), Join);
        EXPECT_FALSE(model->isMember());
        if (c.toast.isEmpty()) {
            EXPECT_EQ(toasts->count(), 0);
            EXPECT_TRUE(b.joinRequestSent());
        } else {
            ASSERT_EQ(toasts->count(), 1);
            EXPECT_EQ(toasts->at(0).at(0).toString(), c.toast);
            EXPECT_FALSE(b.joinRequestSent());
        }
        TearDown();
        SetUp();
    }
}

TEST_F(ConversationBarsTest, StartBarSendsStartAndGivesWayToTheComposer)
{
    ConversationBars &b = barsFor(world::kQuizBotChat);
    ASSERT_EQ(b.bar(), BotStart);
    b.startBot();
    // There is no wait in between, so the bar has to change inside startBot() and not when the
    // message arrives.
    EXPECT_EQ(b.bar(), Composer);
    ASSERT_TRUE(waitUntil([&] { return !model->visibleMessages().isEmpty(); }));
    const QList<FakeTdRequest> starts = sent("sendMessage");
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(at(starts[0].request, {"chat_id"}).toInteger(), world::kQuizBotChat);
    EXPECT_EQ(at(starts[0].request, {"input_message_content", "text", "text"}).toString(), "/start");
    // The second call must send nothing, and settling gives a stray request time to appear before
    // the count.
    b.startBot();
    settle();
    EXPECT_EQ(sent("sendMessage").size(), 1) << "started once";
    EXPECT_EQ(model->visibleMessages().last()->text, "/start");
    EXPECT_EQ(b.bar(), Composer);
}

TEST_F(ConversationBarsTest, RefusedStartBringsTheStartBarBack)
{
    fake.answer("sendMessage", tdError(403, "USER_IS_BLOCKED"));
    ConversationBars &b = barsFor(world::kQuizBotChat);
    b.startBot();
    // The composer is shown before the refusal is known; once the toast has come, the Start bar
    // must be back so that the user can try again.
    EXPECT_EQ(b.bar(), Composer);
    ASSERT_TRUE(waitUntil([&] { return toasts->count() == 1; }));
    EXPECT_EQ(toasts->at(0).at(0).toString(),
              AppStrings::t("chatBotStartFailed", {{"value1", refusal(403, "USER_IS_BLOCKED")}}));
    EXPECT_EQ(b.bar(), BotStart);
}

TEST_F(ConversationBarsTest, MuteBarFlipsAtOnceAndRollsBackOnRefusal)
{
    ConversationBars &b = barsFor(world::kNewsChat);
    ASSERT_TRUE(b.muted());
    b.toggleMute();
    // Both reads come before any wait, so they show the bar's own early state and not the model's.
    // The label names the action on offer: a chat that is not muted offers to mute.
    EXPECT_FALSE(b.muted());
    EXPECT_EQ(b.muteLabelKey(), "callMute");
    ASSERT_TRUE(waitUntil([&] { return !model->isMuted(); }));
    settle();
    EXPECT_FALSE(b.muted());
    const QList<FakeTdRequest> asks = sent("setChatNotificationSettings");
    ASSERT_EQ(asks.size(), 1);
    // A mute_for of 0 unmutes the chat, but it only counts while use_default_mute_for is false;
    // otherwise TDLib takes the default for that kind of chat.
    EXPECT_EQ(at(asks[0].request, {"notification_settings", "mute_for"}).toInt(), 0);
    EXPECT_FALSE(at(asks[0].request, {"notification_settings", "use_default_mute_for"}).toBool());

    b.toggleMute();
    ASSERT_TRUE(waitUntil([&] { return model->isMuted(); }));
    settle();
    // The largest signed 32-bit value; mute_for is in seconds, so this is about 68 years, in
    // effect for good.
    EXPECT_EQ(at(sent("setChatNotificationSettings").last().request, {"notification_settings", "mute_for"}).toInt(),
              2147483647);

    // The chat is muted again at this point, so the refused toggle shows false at first and has to
    // return to true once the error is in.
    fake.answer("setChatNotificationSettings", tdError(500, "Internal"));
    b.toggleMute();
    EXPECT_FALSE(b.muted());
    settle();
    EXPECT_TRUE(b.muted());
    EXPECT_EQ(b.muteLabelKey(), "chatUnmute");
}

TEST_F(ConversationBarsTest, LosingTheRightToWriteDisablesTheComposer)
{
    ConversationBars &b = barsFor(world::kRustChat);
    ASSERT_EQ(b.bar(), Composer);
    // The permission is taken from the whole group and not from this user, which is why the text
    // differs from the one a restricted member sees.
    QJsonObject permissions{{"@type", "chatPermissions"}, {"can_send_basic_messages", false}};
    push(QJsonObject{{"@type", "updateChatPermissions"}, {"chat_id", world::kRustChat}, {"permissions", permissions}});
    ASSERT_TRUE(waitUntil([&] { return b.bar() == Disabled; }));
    EXPECT_EQ(b.disabledText(), t("chatAllMembersMuted"));

    b.setEditing(true);
    EXPECT_EQ(b.bar(), Composer);
}

TEST_F(ConversationBarsTest, RestrictedChatLeavesOrCloses)
{
    ConversationBars &b = barsFor(world::kClosedChat);
    ASSERT_TRUE(b.restricted());
    // Acknowledging closes the conversation without leaving the chat; no leaveChat request is part
    // of it, as the count of 2 at the end confirms.
    b.acknowledgeRestriction();
    EXPECT_EQ(closes->count(), 1);

    int leaves = 0;
    // Refuses the first request and accepts those after it, so one handler covers the failure and
    // the retry. It counts through a reference to leaves, which has to live as long as requests
    // can arrive.
    fake.respond("leaveChat", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        return ++leaves == 1 ? tdError(400, "CHANNEL_INVALID") : QJsonObject{{"@type", "ok"}};
    });
    b.leave();
    EXPECT_TRUE(b.leaving());
    ASSERT_TRUE(waitUntil([&] { return toasts->count() == 1; }));
    EXPECT_EQ(toasts->at(0).at(0).toString(),
              AppStrings::t("chatRestrictedLeaveFailed", {{"value1", refusal(400, "CHANNEL_INVALID")}}));
    // Still 1 from the acknowledgement: a refused leave must not close the conversation, and
    // leaving has to drop again so that the retry goes out.
    EXPECT_EQ(closes->count(), 1);
    EXPECT_FALSE(b.leaving());
    EXPECT_TRUE(b.restricted());

    b.leave();
    ASSERT_TRUE(waitUntil([&] { return closes->count() == 2; }));
    EXPECT_EQ(sent("leaveChat").size(), 2);
    EXPECT_EQ(toasts->count(), 1);
}

// Every message changes the chat; the bars, the pinned bar, the navigator and the composer
// tell their bindings only when what they show moved.
TEST_F(ConversationBarsTest, AStreamOfMessagesLeavesWhatDoesNotMoveQuiet)
{
    ConversationBars &b = barsFor(world::kDanaChat);
    PinnedBarModel pinned;
    pinned.setChat(model.get());
    ConversationNavigator navigator;
    navigator.setChat(model.get());
    ComposerViewModel composer;
    composer.setTarget(model->composerTarget());
    // Read first: the first arrival would read the messages before it and move the banner.
    push({{"@type", "updateChatReadInbox"},
          {"chat_id", world::kDanaChat},
          {"last_read_inbox_message_id", worldIds(world::kDanaChat).last()},
          {"unread_count", 0}});
    ASSERT_TRUE(waitUntil([&] { return model->unreadCount() == 0; }));
    settle();
    // The spies start only after the loading and the read update have settled, so what they count
    // comes from the streamed messages alone.
    QSignalSpy barChanges(&b, &ConversationBars::changed);
    QSignalSpy pinnedChanges(&pinned, &PinnedBarModel::changed);
    QSignalSpy navigatorChanges(&navigator, &ConversationNavigator::changed);
    QSignalSpy composerChanges(&composer, &ComposerViewModel::stateChanged);
    QSignalSpy chatChanges(model.get(), &ChatViewModel::changed);
    for (int i = 0; i < 3; ++i) {
        const QJsonObject message = fake.world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana),
                                                                     td::textContent(td::formattedText("Streamed")));
        // Each message is awaited before the next is sent, so that the model goes through three
        // separate changes and not one merged change.
        ASSERT_TRUE(waitUntil([&] { return model->messageById(message.value("id").toInteger()) != nullptr; }));
        settle();
    }
    // Shows that the model did report each message; without it, the zero counts below could just
    // mean that nothing had happened.
    EXPECT_GE(chatChanges.count(), 3);
    EXPECT_EQ(barChanges.count(), 0);
    EXPECT_EQ(pinnedChanges.count(), 0);
    EXPECT_EQ(navigatorChanges.count(), 0);
    EXPECT_EQ(composerChanges.count(), 0);

    // What they show moves: they tell it.
    push({{"@type", "updateChatNotificationSettings"},
          {"chat_id", world::kDanaChat},
          {"notification_settings", QJsonObject{{"@type", "chatNotificationSettings"}, {"mute_for", 3600}}}});
    ASSERT_TRUE(waitUntil([&] { return b.muted(); }));
    // The same spy that stayed at 0 now has to fire, which proves that it was connected and the
    // bars were still following the chat.
    EXPECT_GE(barChanges.count(), 1);
    // Detaches the composer from the model's target while both still exist.
    composer.setTarget(nullptr);
}
