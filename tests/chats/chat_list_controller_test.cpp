/*
 * Checks that requests posted to a chat list controller reach a listener through one shared
 * signal: a call raises a counter, and the listener acts when that counter exceeds the value it
 * remembered.
 */
#include "chats/chat_list_controller.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

// A listener that performs each counter that grew since it last looked, once, in order.
TEST(ChatListControllerTest, EachRequestIsPerformedOnceInTheOrderPosted)
{
    ChatListController controller;
    QStringList performed;
    int scrolls = 0, marks = 0, searches = 0, moves = 0, activations = 0;
    QObject::connect(&controller, &ChatListController::changed, &controller, [&] {
        // The signal does not say which request was posted, so the listener compares the counters
        // and stores the new value to avoid acting twice.
        if (controller.markAllReadRequests() > marks) {
            marks = controller.markAllReadRequests();
            performed << "markAllRead";
        }
        if (controller.scrollRequests() > scrolls) {
            scrolls = controller.scrollRequests();
            performed << (controller.scrollToFirstUnread() ? "firstUnread" : "top");
        }
        if (controller.openSearchRequests() > searches) {
            searches = controller.openSearchRequests();
            performed << "search";
        }
        if (controller.navigateRequests() > moves) {
            moves = controller.navigateRequests();
            performed << QString::number(controller.navigateDelta());
        }
        if (controller.activateRequests() > activations) {
            activations = controller.activateRequests();
            performed << "activate";
        }
    });
    QSignalSpy changed(&controller, &ChatListController::changed);
    controller.toggleFirstUnreadOrTop(false);
    controller.markAllRead();
    controller.navigateRelative(0);
    controller.navigateRelative(-1);
    controller.toggleFirstUnreadOrTop(true);
    controller.openSearch();
    controller.activateSelection();
    // The handler runs directly inside each call, so the scroll target is read before the next
    // call changes it: false gives "top", true later gives "firstUnread".
    EXPECT_EQ(performed, (QStringList{"top", "markAllRead", "-1", "firstUnread", "search", "activate"}));
    EXPECT_EQ(changed.size(), 6); // the zero move posted nothing
    EXPECT_EQ(controller.scrollRequests(), 2);
}
