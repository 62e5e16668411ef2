// What screens keep and where lists stand in the real window: the chat list after a tab
// switch and the conversation's place when it is opened again.
#include "acceptance_fixture.h"

#include "app/shell/main_tab_view_model.h"

#include <cmath>

using namespace acceptance;

namespace {

class State : public Acceptance {
public:
    static void SetUpTestSuite() { launch(VESK_ACCEPTANCE_GROUP); }
    static void TearDownTestSuite() { finish(); }

protected:
    static QRectF sceneRect(QQuickItem *item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    static void showMessages()
    {
        backToStart();
        tapNamed(QStringLiteral("tabItem%1").arg(int(MainTabViewModel::Messages)));
        waitUntil([] { return tabs->property("shownIndex").toInt() == int(MainTabViewModel::Messages); });
    }
    static QQuickItem *chatList() { return waitShown(QStringLiteral("chatList")); }
    // The shown chat row nearest the list's top whose chat counts as unread.
    static QQuickItem *firstUnreadRow(QQuickItem *list)
    {
        QQuickItem *best = nullptr;
        for (QQuickItem *row : allShown(QStringLiteral("chatRow"), list)) {
            QObject *data = row->property("row").value<QObject *>();
            if (!data)
                continue;
            const bool unread = (data->property("unreadCount").toInt() >= 1 && !data->property("isMuted").toBool())
                || data->property("isMarkedAsUnread").toBool();
            if (unread && (!best || row->y() < best->y()))
                best = row;
        }
        return best;
    }
};

} // namespace

// Coming back to the Messages tab from another takes the list to the first unread chat or,
// the next time, to the top: the first unread row then stands within a row of the top edge.
TEST_F(State, TheChatListComesBackAtTheFirstUnreadChatThenAtTheTop)
{
    showMessages();
    QQuickItem *list = chatList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return firstUnreadRow(list) != nullptr; }));
    const auto offset = [&] { return list->property("contentY").toDouble() - list->property("originY").toDouble(); };
    QList<bool> atTop;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        tapNamed(QStringLiteral("tabItem%1").arg(int(MainTabViewModel::Contacts)));
        ASSERT_TRUE(waitShown(QStringLiteral("contactsView")));
        tapNamed(QStringLiteral("tabItem%1").arg(int(MainTabViewModel::Messages)));
        list = chatList();
        ASSERT_TRUE(list);
        (void)quicktest::waitUntilSettled(window, 10000);
        ASSERT_TRUE(waitUntil([&] { return !list->property("moving").toBool(); }));
        atTop << (offset() < 1);
        if (!atTop.last()) {
            QQuickItem *row = firstUnreadRow(list);
            ASSERT_TRUE(row);
            const double gap = sceneRect(row).top() - sceneRect(list).top();
            EXPECT_TRUE(gap > -1.5 && gap < 66) << "the first unread row stands " << gap << " px below the top";
        }
        shot(QStringLiteral("chat-list-return-%1").arg(round));
    }
    EXPECT_NE(atTop.at(0), atTop.at(1)) << "two returns in a row left the list at the same place";
}
