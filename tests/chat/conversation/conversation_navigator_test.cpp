#include "chat/conversation/conversation_navigator.h"
#include "chat/conversation/pinned_bar_model.h"
#include "conversation_fixture.h"
#include "l10n/telegram_text.h"

class NavigatorTest : public ConversationTest {
protected:
    ConversationNavigator &navigatorFor(qint64 chatId, bool openAtLatest)
    {
        open(chatId, openAtLatest);
        nav = std::make_unique<ConversationNavigator>();
        nav->setChat(model.get());
        nav->setOpenAtLatest(openAtLatest);
        nav->setPositioned(true);
        toBottom = std::make_unique<QSignalSpy>(nav.get(), &ConversationNavigator::scrollToBottomRequested);
        toMessage = std::make_unique<QSignalSpy>(nav.get(), &ConversationNavigator::scrollToMessageRequested);
        return *nav;
    }

    void TearDown() override
    {
        toBottom.reset();
        toMessage.reset();
        nav.reset();
        ConversationTest::TearDown();
    }

    void incoming(qint64 chatId, const char *text)
    {
        const int before = model->messages()->count();
        fake.world().pushIncomingMessage(chatId, td::senderUser(world::kDana),
                                         td::textContent(td::formattedText(text)));
        ASSERT_TRUE(waitUntil([&] { return model->messages()->count() > before; }));
    }

    std::unique_ptr<ConversationNavigator> nav;
    std::unique_ptr<QSignalSpy> toBottom;
    std::unique_ptr<QSignalSpy> toMessage;
};

TEST_F(NavigatorTest, BannerOfAChatOpenedAtTheFirstUnread)
{
    // Three unread messages; the screen opened at the first of them.
    ConversationNavigator &n = navigatorFor(world::kDanaChat, false);
    ASSERT_EQ(model->unreadCount(), 3);
    n.setScroll(500);
    EXPECT_TRUE(n.bannerVisible());
    EXPECT_TRUE(n.bannerPointsDown());
    EXPECT_EQ(n.bannerCount(), 3);
    EXPECT_FALSE(n.jumpButtonVisible()) << "the down banner holds the corner alone";
    EXPECT_TRUE(n.showJumpToBottom());

    // Within 80 pixels of the bottom the banner is acknowledged and stays away.
    n.setScroll(79);
    EXPECT_FALSE(n.bannerVisible());
    n.setScroll(500);
    EXPECT_FALSE(n.bannerVisible());
    EXPECT_TRUE(n.jumpButtonVisible());
}

TEST_F(NavigatorTest, BannerOfAChatOpenedAtTheLatestJumpsToTheFirstUnread)
{
    ConversationNavigator &n = navigatorFor(world::kDanaChat, true);
    n.setScroll(0);
    EXPECT_FALSE(n.bannerVisible()) << "hidden at the loaded bottom";
    n.setScroll(60);
    EXPECT_TRUE(n.bannerVisible()) << "the up banner shows even near the bottom";
    EXPECT_FALSE(n.bannerPointsDown());
    EXPECT_FALSE(n.jumpButtonVisible());
    n.setScroll(300);
    EXPECT_TRUE(n.jumpButtonVisible()) << "the up banner leaves the bottom corner free";

    const qint64 firstUnread = n.firstUnreadMessageId();
    ASSERT_GT(firstUnread, model->lastReadInboxId());
    n.jumpToFirstUnread();
    ASSERT_EQ(toMessage->count(), 1);
    EXPECT_EQ(toMessage->at(0).at(0).toLongLong(), firstUnread);
    EXPECT_FALSE(n.bannerVisible());
}

TEST_F(NavigatorTest, JumpButtonFollowsTheDistance)
{
    ConversationNavigator &n = navigatorFor(world::kEliChat, true);
    const std::pair<qreal, bool> cases[]
        = {{-1, false}, {0, false}, {24, false}, {100, false}, {120, false}, {121, true}, {900, true}};
    for (const auto &[distance, shown] : cases) {
        n.setScroll(distance);
        EXPECT_EQ(n.jumpButtonVisible(), shown) << distance;
    }
}

TEST_F(NavigatorTest, NewMessagesBelowTheReaderAreCounted)
{
    ConversationNavigator &n = navigatorFor(world::kEliChat, true);
    ASSERT_EQ(model->unreadCount(), 0);
    n.setScroll(500);
    EXPECT_FALSE(n.bannerVisible());

    incoming(world::kEliChat, "One");
    EXPECT_EQ(n.newMessagesBelowCount(), 1);
    EXPECT_TRUE(n.bannerVisible());
    EXPECT_EQ(toBottom->count(), 0);
    n.jumpToFirstUnread(); // acknowledges
    EXPECT_FALSE(n.bannerVisible());

    incoming(world::kEliChat, "Two");
    EXPECT_TRUE(n.bannerVisible()) << "a new message shows the banner again";
    EXPECT_EQ(n.newMessagesBelowCount(), 1);

    // Near the bottom a new message is not counted (the screen follows it).
    n.setScroll(40);
    EXPECT_EQ(n.newMessagesBelowCount(), 0);
    const int scrolls = toBottom->count();
    incoming(world::kEliChat, "Three");
    EXPECT_EQ(n.newMessagesBelowCount(), 0);
    EXPECT_FALSE(n.bannerVisible());

    // An own message sent from far above scrolls to the bottom.
    n.setScroll(500);
    const int before = model->messages()->count();
    client->send(
        QJsonObject{{"@type", "sendMessage"},
                    {"chat_id", world::kEliChat},
                    {"input_message_content", td::obj("inputMessageText", {{"text", td::formattedText("Mine")}})}});
    ASSERT_TRUE(waitUntil([&] { return model->messages()->count() > before; }));
    // Once: the sent message that takes the place of the one being sent is not a new one.
    ASSERT_TRUE(waitUntil([&] {
        const auto &rows = model->visibleMessages();
        return !rows.isEmpty() && rows.last()->isOutgoing && !rows.last()->isSending;
    }));
    EXPECT_EQ(toBottom->count(), scrolls + 1);
    EXPECT_EQ(n.newMessagesBelowCount(), 0);
}

TEST_F(NavigatorTest, ReturnsToTheLatestFromADetachedWindow)
{
    ConversationNavigator &n = navigatorFor(world::kHikersChat, true);
    ASSERT_TRUE(awaitTask(model->loadAroundMessage(messageId(50))));
    n.setScroll(300);
    EXPECT_TRUE(n.jumpButtonVisible());
    n.setScroll(10);
    EXPECT_TRUE(n.showJumpToBottom()) << "a detached window is never at the bottom";

    n.returnToLatest();
    EXPECT_TRUE(n.returningToLatest());
    n.returnToLatest(); // a second tap waits for the first
    ASSERT_TRUE(waitUntil([&] { return !n.returningToLatest(); }));
    EXPECT_FALSE(model->detachedFromLatest());
    ASSERT_EQ(toBottom->count(), 1);
    EXPECT_EQ(shownIds().last(), worldIds(world::kHikersChat).last());
}

TEST_F(NavigatorTest, ScrollingDownADetachedWindowReturnsToTheLatest)
{
    ConversationNavigator &n = navigatorFor(world::kHikersChat, true);
    ASSERT_TRUE(awaitTask(model->loadAroundMessage(messageId(50))));
    n.setScroll(30, false);
    EXPECT_FALSE(n.returningToLatest());
    n.setScroll(30, true);
    EXPECT_TRUE(n.returningToLatest());
    ASSERT_TRUE(waitUntil([&] { return !model->detachedFromLatest(); }));
}

TEST(PinnedBarText, OneLineWithAFallback)
{
    const QString fallback = telegramText("chatSearchMessageResultLabel");
    EXPECT_EQ(PinnedBarModel::barText("Meet\nat\r\nseven"), "Meet at seven");
    EXPECT_EQ(PinnedBarModel::barText(""), fallback);
    EXPECT_EQ(PinnedBarModel::barText(" \n "), fallback);
}

TEST_F(NavigatorTest, PinnedBarStepsThroughThePinnedMessages)
{
    open(world::kHikersChat);
    ASSERT_TRUE(waitUntil([&] { return model->pinnedCount() == 3; }));
    PinnedBarModel bar;
    bar.setChat(model.get());
    QSignalSpy scrolls(&bar, &PinnedBarModel::scrollToMessageRequested);
    const QList<qint64> pinnedIds = [&] {
        QList<qint64> ids;
        for (const QJsonObject &m : fake.world().history(world::kHikersChat))
            if (m.value("is_pinned").toBool())
                ids.prepend(m.value("id").toInteger()); // newest first
        return ids;
    }();
    ASSERT_EQ(pinnedIds.size(), 3);

    EXPECT_TRUE(bar.visible());
    EXPECT_TRUE(bar.showArrows());
    EXPECT_EQ(bar.messageId(), pinnedIds[0]);
    EXPECT_FALSE(bar.canGoPrevious()) << "the newest is first";
    EXPECT_TRUE(bar.canGoNext());

    bar.goNext();
    EXPECT_EQ(bar.messageId(), pinnedIds[1]);
    EXPECT_FALSE(bar.text().isEmpty()) << "a location shows its preview";
    bar.goNext();
    EXPECT_EQ(bar.messageId(), pinnedIds[2]);
    EXPECT_EQ(bar.text(), "Summit");
    EXPECT_FALSE(bar.canGoNext());
    bar.goNext(); // disabled: nothing happens
    bar.goPrevious();
    EXPECT_EQ(bar.messageId(), pinnedIds[1]);
    ASSERT_EQ(scrolls.count(), 3);
    EXPECT_EQ(scrolls.at(0).at(0).toLongLong(), pinnedIds[1]);
    EXPECT_EQ(scrolls.at(1).at(0).toLongLong(), pinnedIds[2]);
    EXPECT_EQ(scrolls.at(2).at(0).toLongLong(), pinnedIds[1]);

    // A tap scrolls only when the message is off screen.
    bar.open(pinnedIds[1] - 4 * messageId(1), pinnedIds[1] + 4 * messageId(1));
    EXPECT_EQ(scrolls.count(), 3);
    bar.open(pinnedIds[1] + messageId(1), pinnedIds[1] + 9 * messageId(1));
    ASSERT_EQ(scrolls.count(), 4);
    EXPECT_EQ(scrolls.at(3).at(0).toLongLong(), pinnedIds[1]);

    bar.dismiss();
    EXPECT_FALSE(bar.visible());
}

class SinglePinnedTest : public NavigatorTest {
protected:
    QJsonObject world() override
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = "Alex";
        WorldBuilder b(me);
        WorldBuilder::UserSpec eli;
        eli.id = world::kEli;
        eli.firstName = "Eli";
        b.addUser(eli);
        b.addPrivateChat(world::kEli);
        b.addTextMessages(world::kEli, 5, {world::kEli, world::kMe}, "Hello");
        WorldBuilder::MessageSpec pinned;
        pinned.senderUserId = world::kEli;
        pinned.content = b.photoMessage(true);
        pinned.pinned = true;
        b.addMessage(world::kEli, pinned);
        return b.build();
    }
};

TEST_F(SinglePinnedTest, OnePinnedPhotoHasNoArrows)
{
    open(world::kEli);
    ASSERT_TRUE(waitUntil([&] { return model->pinnedCount() == 1; }));
    PinnedBarModel bar;
    bar.setChat(model.get());
    EXPECT_TRUE(bar.visible());
    EXPECT_FALSE(bar.showArrows());
    EXPECT_FALSE(bar.canGoNext());
    EXPECT_FALSE(bar.canGoPrevious());
    EXPECT_FALSE(bar.text().isEmpty()) << "a captionless photo shows its preview";
}
