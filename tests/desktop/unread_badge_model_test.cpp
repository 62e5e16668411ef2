#include "desktop_fixture.h"

#include "desktop/unread_badge_model.h"

#include <QSignalSpy>

using UnreadBadgeModelTest = TwoAccountWorld;

// The model holds the active account's counts, notifies only when something moved, and
// follows an account switch.
TEST_F(UnreadBadgeModelTest, FollowsTheActiveAccountAndNotifiesOnlyOnChange)
{
    startAccounts(2);
    UnreadBadgeModel model(client.get());
    EXPECT_EQ(model.slot(), -1);
    QSignalSpy changed(&model, &UnreadBadgeModel::changed);
    pushUnread(0, 4, 9);
    pushUnread(1, 2, 3);
    ASSERT_TRUE(waitUntil([&] {
        return client->unreadCountsForSlot(0).messageCount == 9 && client->unreadCountsForSlot(1).messageCount == 3;
    }));
    model.start();
    model.start();
    EXPECT_EQ(model.slot(), 0);
    EXPECT_EQ(model.chatCount(), 4);
    EXPECT_EQ(model.messageCount(), 9);
    EXPECT_EQ(model.badgeCount(true), 4);
    EXPECT_EQ(model.badgeCount(false), 9);
    changed.clear();

    // The same counts again: no notification.
    pushUnread(0, 4, 9);
    pushUnread(0, 5, 9);
    ASSERT_TRUE(waitUntil([&] { return model.chatCount() == 5; }));
    EXPECT_EQ(changed.count(), 1);

    // The other account's counts do not reach the model, until it becomes active.
    pushUnread(1, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return client->unreadCountsForSlot(1).messageCount == 1; }));
    EXPECT_EQ(model.messageCount(), 9);
    client->setActive(1);
    ASSERT_TRUE(waitUntil([&] { return model.slot() == 1; }));
    EXPECT_EQ(model.chatCount(), 1);
    EXPECT_EQ(model.messageCount(), 1);
}
