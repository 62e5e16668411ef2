// The chat list screen's decisions: list arithmetic, actions, confirmations, commands.
#include "chat_list_fixture.h"

#include "chats/chat_list_items_model.h"
#include "chats/chat_list_screen_state.h"
#include "support/fake_clock.h"
#include "theme/appearance_options.h"

using namespace tdjson;

namespace {

// The defaults give a read, unmuted chat without a date; the kind is left as ChatSummary sets it,
// and a test that depends on it assigns it afterwards.
ChatSummaryPtr summary(qint64 id, qint64 date = 0, qint64 unread = 0, bool muted = false, bool marked = false)
{
    auto c = std::make_shared<ChatSummary>(id, std::nullopt, nullptr);
    c->title = QStringLiteral("Chat %1").arg(id);
    c->lastMessageDate = date;
    c->unreadCount = unread;
    c->isMuted = muted;
    c->isMarkedAsUnread = marked;
    return c;
}

// Ids count up from 1 in the order of the dates, and nothing is sorted here: callers pass the
// dates newest first, as a chat list would have them.
QList<ChatSummaryPtr> dated(std::initializer_list<qint64> dates)
{
    QList<ChatSummaryPtr> out;
    qint64 id = 1;
    for (qint64 d : dates)
        out << summary(id++, d);
    return out;
}

} // namespace

TEST(ChatListScreenStateTest, PlacesTheArchiveRowByThePlacement)
{
    using P = GroupAssistantPlacement::Value;
    // The SecondScreen results fit "one past the visible rows, capped at the number of chats":
    // with 2 rows and 5 chats that is 3, with 11 rows and 3 chats it is 12 capped to 3, and with
    // no chats 0. Chronological counts the chats that stay above the archive's date: 25 goes below
    // 30 alone, giving 1.
    const struct {
        QList<ChatSummaryPtr> chats;
        QList<ChatSummaryPtr> archive;
        P placement;
        int rows;
        int index;
    } cases[] = {
        {dated({30, 20, 10}), dated({5}), P::SecondScreen, 11, 3}, // short list: after the last chat
        {dated({30, 20, 10, 9, 8}), dated({5}), P::SecondScreen, 2, 3},
        {dated({30, 20, 10}), dated({0}), P::Chronological, 11, 3}, // an archive without messages: last
        {dated({30, 20, 10}), dated({20}), P::Chronological, 11, 2}, // the same date stays above
        {dated({30, 20, 10}), dated({25}), P::Chronological, 11, 1},
        {dated({30, 20, 10}), dated({25}), P::Top, 11, 0},
        {{}, dated({25}), P::SecondScreen, 11, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChatListScreenState::archiveInsertionIndex(c.chats, c.archive, c.placement, c.rows), c.index)
            << int(c.placement) << " " << c.chats.size();
}

TEST(ChatListScreenStateTest, FindsTheFirstUnreadRowOffset)
{
    // By position: read, muted with 4 unread, marked as unread, then 2 unread. The third is the
    // first that counts, so two rows lie above it and the offset is 2 * 64.5 = 129. The limit of
    // 1e6 is too large to matter until the capped case.
    const QList<ChatSummaryPtr> chats{summary(1), summary(2, 0, 4, true), summary(3, 0, 0, false, true),
                                      summary(4, 0, 2)};
    // Muted unread chats are skipped; a marked chat counts.
    EXPECT_EQ(ChatListScreenState::firstUnreadOffset(chats, false, std::nullopt, 1e6), 2 * 64.5);
    // The flag adds 50 px of content above the rows: 50 + 129 = 179. The capped case below uses
    // the same arguments with a limit of 100, which replaces the 179.
    EXPECT_EQ(ChatListScreenState::firstUnreadOffset(chats, true, std::nullopt, 1e6), 50 + 2 * 64.5);
    // The archive row above it counts as a row; below it, not.
    EXPECT_EQ(ChatListScreenState::firstUnreadOffset(chats, false, 1, 1e6), 3 * 64.5);
    // An archive row at index 3 comes after the marked chat at index 2, so it adds no height; at
    // index 1 it pushed the chat down by one row, to 193.5.
    EXPECT_EQ(ChatListScreenState::firstUnreadOffset(chats, false, 3, 1e6), 2 * 64.5);
    // Capped at the end of the list.
    EXPECT_EQ(ChatListScreenState::firstUnreadOffset(chats, true, std::nullopt, 100), 100);
    // One read chat and one muted unread chat: nothing counts, so the result is empty rather than
    // 0, which would be a valid offset.
    EXPECT_FALSE(ChatListScreenState::firstUnreadOffset({summary(1), summary(2, 0, 3, true)}, true, std::nullopt, 1e6));
}

TEST(ChatListScreenStateTest, OffersTheActionsOfTheChatsKind)
{
    // Keeps the order of the actions, so the comparisons below check the order of the menu as well
    // as its contents.
    auto ids = [](const ChatSummary &chat) {
        QStringList out;
        for (const auto &a : ChatListScreenState::actionsForChat(chat))
            out << a.id;
        return out;
    };
    // Also pinned, to show that sponsorship wins over the pin: the expected actions have no
    // "unpin", and no "pin" or "delete" either.
    ChatSummaryPtr sponsored = summary(1);
    sponsored->isProxySponsored = true;
    sponsored->isPinned = true;
    ChatSummaryPtr pinned = summary(2);
    pinned->isPinned = true;
    EXPECT_EQ(ids(*sponsored), QStringList({"join", "markUnread"}));
    EXPECT_EQ(ids(*pinned), QStringList({"markUnread", "unpin"}));
    EXPECT_EQ(ids(*summary(3)), QStringList({"pin", "markUnread", "delete"}));

    const struct {
        ChatKind kind;
        QString title;
        bool leave;
    } confirmations[] = {
        {ChatKind::secret, "secretChatDelete", false},
        {ChatKind::group, "chatInfoLeaveGroup", true},
        {ChatKind::channel, "chatListDeleteChatQuestion", false},
        {ChatKind::privateChat, "chatListDeleteChatQuestion", false},
    };
    // Leaving is expected for the group alone. A channel gets the same question as a private chat,
    // and its history is deleted without leaving.
    for (const auto &c : confirmations) {
        ChatSummaryPtr chat = summary(4);
        chat->kind = c.kind;
        const auto ask = ChatListScreenState::deleteConfirmation(*chat);
        EXPECT_EQ(ask.titleKey, c.title);
        EXPECT_EQ(ask.leave, c.leave);
    }
    ChatSummaryPtr group = summary(5);
    group->kind = ChatKind::group;
    group->title = "Hikers";
    EXPECT_TRUE(ChatListScreenState::deleteConfirmation(*group).message.contains("\"Hikers\""));
    // An error text of blanks falls back to a general label, so the user does not get an empty
    // message; other text is shown unchanged.
    EXPECT_EQ(ChatListScreenState::deleteFailureText("  "), "Delete");
    EXPECT_EQ(ChatListScreenState::deleteFailureText("CHAT_ADMIN_REQUIRED"), "CHAT_ADMIN_REQUIRED");
}

// The limits follow from the numbers: three entries are 3 * 44 + 8 = 140 px high, so in an 800 x
// 600 window the last position is x = 800 - 208 = 592 and y = 600 - 140 - 8 = 452. In the 150 px
// window the right limit would be 150 - 208 = -58, and the left margin of 8 wins over it.
TEST(ChatListScreenStateTest, KeepsTheContextMenuInsideTheWindow)
{
    ChatListScreenState state;
    EXPECT_EQ(state.menuPosition(100, 100, 800, 600, 0, 0, 3), QPointF(100, 100));
    // Near the bottom-right corner: 8 px inside.
    EXPECT_EQ(state.menuPosition(790, 590, 800, 600, 0, 0, 3), QPointF(800 - 208, 600 - (3 * 44 + 8) - 8));
    // The fifth argument moves the upper limit down: 30 + 8 = 38. The left limit stays at 8.
    EXPECT_EQ(state.menuPosition(2, 2, 800, 600, 30, 0, 3), QPointF(8, 38));
    // A window narrower than the menu keeps it at the left edge.
    EXPECT_EQ(state.menuPosition(50, 50, 150, 600, 0, 0, 2).x(), 8);
}

// Six private chats with ids 10 to 15 and orders 1000 down to 995, so the rows follow the ids:
// chat 10 is row 0 and chat 15 is row 5. Chat 14, at row 4, is the one with unread messages, two
// of them. The tests' offsets and expected ids rest on this layout.
class ChatListStateWorldTest : public ChatListTest {
protected:
    void SetUp() override
    {
        ChatListTest::SetUp();
        for (int i = 0; i < 6; ++i)
            world.add(chat(10 + i, QStringLiteral("C%1").arg(i), privateType(100 + i),
                           QJsonArray{mainPosition(1000 - i)}, {}, i == 4 ? 2 : 0));
        installWorld();
        fake.answer("viewMessages", QJsonObject{{"@type", "ok"}});
    }

    ChatListScreenState &started(ChatListController *controller = nullptr)
    {
        ChatListViewModel &m = appear();
        EXPECT_TRUE(waitUntil([&] { return m.count() == 6; }));
        settle();
        return startedOver(controller);
    }

    // A list state of its own over the current model.
    ChatListScreenState &startedOver(ChatListController *controller)
    {
        // Replaces the state of an earlier call, so references returned before are no longer
        // valid.
        state = std::make_unique<ChatListScreenState>(client.get());
        state->setViewModel(model.get());
        state->setController(controller);
        state->setSearchShown(false);
        // A viewport of 200 px over 6 * 66 = 396 px of rows leaves a largest offset of 196, the
        // cap met by the scroll tests. The inputs are set before start(), which may already carry
        // out commands waiting in the controller.
        state->setListHeight(200);
        state->setListMaxOffset(6 * 66 - 200);
        state->setListAttached(true);
        state->start();
        return *state;
    }

    std::unique_ptr<ChatListScreenState> state;
};

TEST_F(ChatListStateWorldTest, MovesTheSelectionWithTheKeyboard)
{
    ChatListScreenState &s = started();
    QSignalSpy opened(&s, &ChatListScreenState::chatOpened);
    QSignalSpy scrolled(&s, &ChatListScreenState::scrollTo);
    // Nothing selected: down opens the first chat, up the last.
    s.navigateRelative(1);
    // Opening a chat does not select it here; that is left to setSelectedChatId. Had the call
    // above selected chat 10, this one would stay at 10 instead of opening 15, the last chat.
    s.navigateRelative(-1);
    s.activateKeyboardSelection();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), 10);
    EXPECT_EQ(opened.at(1).at(0).toLongLong(), 15);
    EXPECT_EQ(opened.at(2).at(0).toLongLong(), 10);
    // The last chat is below the viewport: it is scrolled into view.
    ASSERT_FALSE(scrolled.isEmpty());
    // Row 5 starts at 5 * 64.5 = 322.5, beyond the largest offset, so 196 is expected. As this is
    // the first scroll recorded, opening chat 10 at the top asked for none.
    EXPECT_EQ(scrolled.at(0).at(0).toDouble(), 5 * 64.5 > 6 * 66 - 200 ? 6 * 66 - 200 : 5 * 64.5);
    // With a selection: clamped at the ends.
    s.setSelectedChatId(15);
    // Past the last chat the step stays on 15, and before the first on 10. The selection is still
    // 10 for the step of 2, which therefore lands on 12.
    s.navigateRelative(1);
    s.setSelectedChatId(10);
    s.navigateRelative(-1);
    s.navigateRelative(2);
    EXPECT_EQ(opened.at(3).at(0).toLongLong(), 15);
    EXPECT_EQ(opened.at(4).at(0).toLongLong(), 10);
    EXPECT_EQ(opened.at(5).at(0).toLongLong(), 12);
    // A selected id that is not in the list opens nothing: the count stays at the six openings so
    // far.
    s.setSelectedChatId(999);
    s.activateKeyboardSelection();
    EXPECT_EQ(opened.size(), 6);
}

TEST_F(ChatListStateWorldTest, ScrollRequestsAlternateAndGiveUpAtTheTop)
{
    FakeClock clock;
    ChatListController controller;
    ChatListScreenState &s = started(&controller);
    s.setListOffset(100);
    QSignalSpy scrolled(&s, &ChatListScreenState::scrollTo);
    // The first unread chat, then the top, then the unread chat again.
    controller.toggleFirstUnreadOrTop(false);
    ASSERT_TRUE(waitUntil([&] { return scrolled.size() == 1; }));
    // Chat 14 is at row 4, and 4 * 64.5 = 258 is capped to 196.
    EXPECT_EQ(scrolled.at(0).at(0).toDouble(), std::min(4 * 64.5, 6 * 66 - 200.0));
    controller.toggleFirstUnreadOrTop(false);
    ASSERT_TRUE(waitUntil([&] { return scrolled.size() == 2; }));
    EXPECT_EQ(scrolled.at(1).at(0).toDouble(), 0);

    // Nothing unread while the shell expects some: pages are asked for, then the top.
    model->markRead(14);
    settle();
    // Counted before the command, so that the check at the end shows new page requests and not
    // those that loaded the list.
    const qsizetype loads = fake.requestsOf("getChats").size();
    controller.toggleFirstUnreadOrTop(true);
    ASSERT_TRUE(waitUntil([&] { return scrolled.size() == 3; }, 20000));
    EXPECT_EQ(scrolled.at(2).at(0).toDouble(), 0);
    EXPECT_GT(fake.requestsOf("getChats").size(), loads);
    settle();
}

TEST_F(ChatListStateWorldTest, PerformsEachCommandOnceAndMarksAllReadOnceAcrossLists)
{
    ChatListController controller;
    // Posted while no list is attached; the controller has to keep the request until started()
    // connects a state to it.
    controller.markAllRead();
    controller.openSearch();
    ChatListScreenState &s = started(&controller);
    QSignalSpy opened(&s, &ChatListScreenState::chatOpened);
    // Commands posted before any list existed are performed once it starts.
    EXPECT_EQ(model->chatById(14)->unreadCount, 0);
    s.onScrolled();
    controller.navigateRelative(1);
    controller.activateSelection();
    // One opening for the step and one for the activation. Were a command carried out again by a
    // later change of the state, this count would be higher.
    EXPECT_EQ(opened.size(), 2);
    settle();
    // A step of 0 opens nothing, so the count is unchanged.
    controller.navigateRelative(0);
    EXPECT_EQ(opened.size(), 2);

    // The list made for another layout does not mark again what turned unread since; a new
    // request is carried out.
    push(QJsonObject{
        {"@type", "updateChatReadInbox"}, {"chat_id", 14}, {"last_read_inbox_message_id", 0}, {"unread_count", 3}});
    ASSERT_TRUE(waitUntil([&] { return model->chatById(14)->unreadCount == 3; }));
    // Destroyed first on purpose: startedOver() builds the new state before its assignment deletes
    // the old one, and both would share the controller for a moment.
    state.reset();
    startedOver(&controller);
    settle();
    EXPECT_EQ(model->chatById(14)->unreadCount, 3);
    controller.markAllRead();
    // Read straight after the command without waiting, so the model has to show the chat as read
    // before TDLib reports it.
    EXPECT_EQ(model->chatById(14)->unreadCount, 0);
    settle();
}

TEST_F(ChatListStateWorldTest, TheItemsKeepTheArchiveRowInPlaceThroughMoves)
{
    ChatListViewModel &m = appear();
    ASSERT_TRUE(waitUntil([&] { return m.count() == 6; }));
    ChatListItemsModel items;
    // Attached before the source is set, so that the tester sees each later change; in Fatal mode
    // an inconsistent row signal aborts the run.
    QAbstractItemModelTester tester(&items, QAbstractItemModelTester::FailureReportingMode::Fatal);
    items.setSource(&m);
    // Items 0 to 2 are chats 10, 11 and 12, item 3 is the archive row, and items 4 to 6 are chats
    // 13, 14 and 15.
    items.setArchiveIndex(3);
    ASSERT_EQ(items.count(), 7);
    EXPECT_TRUE(items.data(items.index(3), ChatListItemsModel::IsArchiveRole).toBool());
    // A chat from below the row moves to the top: the row stays the fourth item.
    push(QJsonObject{{"@type", "updateChatPosition"}, {"chat_id", 15}, {"position", mainPosition(5000)}});
    ASSERT_TRUE(waitUntil([&] { return m.chatIdAt(0) == 15; }));
    EXPECT_TRUE(items.data(items.index(3), ChatListItemsModel::IsArchiveRole).toBool());
    EXPECT_EQ(items.data(items.index(0), ChatRowsModel::ChatIdRole).toLongLong(), 15);
    // The chats are now 15, 10, 11, 12, 13, 14. Chat 12 has crossed the archive row: it is source
    // row 3 and, one further down, item 4.
    EXPECT_EQ(items.data(items.index(4), ChatRowsModel::ChatIdRole).toLongLong(), 12);
    // A chat from above moves below it; one leaves the list.
    push(QJsonObject{{"@type", "updateChatPosition"}, {"chat_id", 15}, {"position", mainPosition(1)}});
    ASSERT_TRUE(waitUntil([&] { return m.chatIdAt(5) == 15; }));
    push(QJsonObject{{"@type", "updateChatPosition"}, {"chat_id", 10}, {"position", mainPosition(0)}});
    ASSERT_TRUE(waitUntil([&] { return m.count() == 5; }));
    EXPECT_TRUE(items.data(items.index(3), ChatListItemsModel::IsArchiveRole).toBool());
    // Item 3 is left out because it has no chat behind it. Items after it map to the source row
    // one lower, such as item 4 to row 3.
    for (int i = 0; i < items.count(); ++i) {
        if (i != 3) {
            EXPECT_EQ(items.data(items.index(i), ChatRowsModel::ChatIdRole).toLongLong(),
                      m.chatIdAt(items.sourceRow(i)));
        }
    }
    // At index 0 the archive row comes first and maps to -1, no source row. An archive index of -1
    // then removes it, and the items match the chats in number again.
    items.setArchiveIndex(0);
    EXPECT_EQ(items.sourceRow(0), -1);
    items.setArchiveIndex(-1);
    EXPECT_EQ(items.count(), m.count());
    settle();
}
