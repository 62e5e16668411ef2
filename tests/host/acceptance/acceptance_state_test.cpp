// What screens keep and where lists stand in the real window: the chat list after a tab
// switch and the conversation's place when it is opened again.
#include "acceptance_fixture.h"

#include "app/shell/main_tab_view_model.h"

#include <cmath>

using namespace acceptance;
using namespace Qt::StringLiterals;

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
    // The chat's row of the list tapped; its conversation once the transcript stands still.
    static QQuickItem *openChat(qint64 chatId)
    {
        showMessages();
        QQuickItem *list = chatList();
        QQuickItem *row = nullptr;
        waitUntil([&] {
            for (QQuickItem *candidate : allShown(QStringLiteral("chatRow"), list)) {
                QObject *data = candidate->property("row").value<QObject *>();
                if (data && data->property("chatId").toLongLong() == chatId)
                    row = candidate;
            }
            return row != nullptr;
        });
        if (!row || !scrollTo(row))
            return nullptr;
        tap(row);
        QQuickItem *page = nullptr;
        waitUntil([&] {
            page = shown(QStringLiteral("chatPlacePage"));
            return page && page->property("chatId").toLongLong() == chatId
                && shown(QStringLiteral("transcriptRow"), page) != nullptr;
        });
        if (page)
            settleTranscript(page);
        return page;
    }
    // Until the transcript's offset holds still over a few settled frames.
    static void settleTranscript(QQuickItem *page)
    {
        QQuickItem *list = shown(QStringLiteral("transcript"), page);
        if (!list)
            return;
        double last = -1e9;
        for (int round = 0; round < 40; ++round) {
            (void)quicktest::waitUntilSettled(window, 5000);
            const double y = list->property("contentY").toDouble() - list->property("originY").toDouble();
            if (std::abs(y - last) < 0.5 && !list->property("moving").toBool())
                return;
            last = y;
            QTest::qWait(0);
        }
    }
    // The shown transcript row that holds the newest message.
    static QQuickItem *newestRow(QQuickItem *page)
    {
        QQuickItem *newest = nullptr;
        qint64 newestId = 0;
        for (QQuickItem *row : allShown(QStringLiteral("transcriptRow"), page)) {
            const qint64 id = row->property("lastMessageId").toLongLong();
            if (id > newestId) {
                newestId = id;
                newest = row;
            }
        }
        return newest;
    }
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

// A read chat left at its bottom opens there again: the newest message stands whole above the
// composer, and no jump button shows.
TEST_F(State, AReadChatLeftAtItsBottomOpensThereAgain)
{
    for (const qint64 chat : {world::kEliChat, world::kDesignChat, world::kRustChat})
        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening);
            SCOPED_TRACE(chat);
            QQuickItem *page = openChat(chat);
            ASSERT_TRUE(page);
            QQuickItem *composer = waitShown(QStringLiteral("composerBar"), page);
            ASSERT_TRUE(composer);
            QQuickItem *newest = newestRow(page);
            ASSERT_TRUE(newest);
            const qint64 newestId = fakeTd().world().history(chat).last()["id"].toInteger();
            EXPECT_EQ(newest->property("lastMessageId").toLongLong(), newestId) << "the newest message is not built";
            EXPECT_LE(sceneRect(newest).bottom(), sceneRect(composer).top() + 0.5)
                << "the newest message ends at " << sceneRect(newest).bottom() << ", under the composer at "
                << sceneRect(composer).top();
            EXPECT_FALSE(shown(QStringLiteral("jumpToBottomButton"), page));
            shot(QStringLiteral("read-chat-%1-opening-%2").arg(chat).arg(opening));
        }
}

// A chat opened at its first unread message shows the "New messages below" divider inside the
// transcript, not above its top edge.
TEST_F(State, TheUnreadDividerStandsInsideTheTranscript)
{
    QQuickItem *page = openChat(world::kHikersChat);
    ASSERT_TRUE(page);
    QQuickItem *list = waitShown(QStringLiteral("transcript"), page);
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitShown(QStringLiteral("unreadDivider"), page)) << "no unread divider is built";
    // Looked up each time: rows are reused for other entries as the list moves.
    QString where;
    const auto inside = [&] {
        const QList<QQuickItem *> dividers = allShown(QStringLiteral("unreadDivider"), page);
        if (dividers.size() != 1) {
            where = QStringLiteral("%1 dividers are shown").arg(dividers.size());
            return false;
        }
        const QRectF area = sceneRect(list);
        const QRectF rect = sceneRect(dividers.first());
        where = QStringLiteral("the divider spans %1..%2, the list %3..%4")
                    .arg(rect.top())
                    .arg(rect.bottom())
                    .arg(area.top())
                    .arg(area.bottom());
        return rect.top() >= area.top() - 0.5 && rect.bottom() <= area.bottom() + 0.5;
    };
    EXPECT_TRUE(waitUntil(inside)) << where.toStdString();
    settleTranscript(page);
    EXPECT_TRUE(inside()) << "once the list settled, " << where.toStdString();
    shot(QStringLiteral("unread-divider"));
}

// A chat read down to its bottom, left and opened again, opens at its bottom.
TEST_F(State, AChatReadToItsBottomOpensThereAgain)
{
    for (const qint64 chat : {world::kDanaChat, world::kHikersChat}) {
        SCOPED_TRACE(chat);
        QQuickItem *page = openChat(chat);
        ASSERT_TRUE(page);
        QQuickItem *list = shown(QStringLiteral("transcript"), page);
        ASSERT_TRUE(list);
        const QPointF over = sceneRect(list).center();
        for (int notch = 0; notch < 80 && !list->property("atYEnd").toBool(); ++notch) {
            wheelAt(over, -120);
            (void)quicktest::waitUntilSettled(window, 5000);
        }
        settleTranscript(page);
        EXPECT_TRUE(list->property("atYEnd").toBool());
        shot(QStringLiteral("read-down-%1").arg(chat));
        page = openChat(chat);
        ASSERT_TRUE(page);
        QQuickItem *composer = waitShown(QStringLiteral("composerBar"), page);
        QQuickItem *newest = newestRow(page);
        ASSERT_TRUE(composer && newest);
        EXPECT_EQ(newest->property("lastMessageId").toLongLong(),
                  fakeTd().world().history(chat).last()["id"].toInteger());
        EXPECT_LE(sceneRect(newest).bottom(), sceneRect(composer).top() + 0.5)
            << "the newest message ends at " << sceneRect(newest).bottom() << ", under the composer at "
            << sceneRect(composer).top();
        EXPECT_FALSE(shown(QStringLiteral("jumpToBottomButton"), page));
        shot(QStringLiteral("read-down-%1-reopened").arg(chat));
    }
}

// The own profile, from the drawer, shows the user online, not when they were last seen.
TEST_F(State, TheOwnProfileShowsTheUserOnline)
{
    showMessages();
    tapNamed(QStringLiteral("myAvatar"));
    tapNamed(QStringLiteral("profileOpenProfile"), waitShown(QStringLiteral("profileView")));
    EXPECT_TRUE(waitReached(OpenerRegistry::Profile));
    QQuickItem *presence = waitShown(QStringLiteral("profilePresence"));
    ASSERT_TRUE(presence);
    EXPECT_TRUE(waitUntil([&] { return presence->property("text").toString() == AppStrings::t(u"chatOnline"_s); }))
        << "the own profile reads \"" << presence->property("text").toString().toStdString() << "\"";
    shot(QStringLiteral("own-profile"));
    backToStart();
}
