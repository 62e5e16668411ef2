// The open chat's model against the scripted account world: opening, the window, read
// marking, the keyword filter, the restriction, the header, topics and pinned messages.
#include "chat/conversation/chat_request.h"
#include "chats/chat_list_view_model.h"
#include "conversation_fixture.h"

#include "l10n/app_strings.h"

namespace {

QString t(const char *key) { return AppStrings::t(QString::fromLatin1(key)); }

// The defaulted equality lets a test compare a whole list of requests at once, so their number,
// their order and these four fields must all match.
struct HistoryAsk {
    qint64 from;
    int offset;
    int limit;
    bool onlyLocal;
    bool operator==(const HistoryAsk &) const = default;
};

// A key missing from a request reads as 0 or false, so an omitted only_local compares equal to one
// sent as false. The message id goes through toInteger() to keep its full 64 bits.
QList<HistoryAsk> historyAsks(const QList<FakeTdRequest> &requests)
{
    QList<HistoryAsk> out;
    for (const FakeTdRequest &r : requests)
        out.append({r.request.value("from_message_id").toInteger(), r.request.value("offset").toInt(),
                    r.request.value("limit").toInt(), r.request.value("only_local").toBool()});
    return out;
}

// True when shown is an unbroken run of all, in the same order. With all = {1,2,3,4,5}, {3,4}
// passes, while {3,5} fails because the slice from index 2 is {3,4}. An empty list passes too, so
// callers need another check that something is shown.
bool contiguousIn(const QList<qint64> &shown, const QList<qint64> &all)
{
    if (shown.isEmpty())
        return true;
    const qsizetype start = all.indexOf(shown.first());
    return start >= 0 && all.mid(start, shown.size()) == shown;
}

} // namespace

TEST_F(ConversationTest, OpensAtEachStartingPlace)
{
    // The ids in the cases are read here, before the loop reloads the world, so they hold only as
    // long as standardWorld() gives the same ids on each load.
    const qint64 lastRead = fake.world().chat(world::kDanaChat).value("last_read_inbox_message_id").toInteger();
    ASSERT_GT(lastRead, 0);
    const qint64 focus = messageId(100);
    struct Case {
        const char *name;
        bool openAtLatest;
        std::optional<qint64> focus;
        // Expected requests in order. Opening at the latest or last read message asks the local
        // store first and then repeats the request without that limit, while a focus makes just
        // the second kind. An offset of -30 with limit 80 asks for up to 30 messages newer than
        // the starting one and fills the rest with that message and older ones.
        QList<HistoryAsk> asks;
        qint64 mustShow;
        bool detached;
        qint64 scrollTo;
    } cases[] = {
        {"latest", true, {}, {{0, 0, 40, true}, {0, 0, 40, false}}, worldIds(world::kDanaChat).last(), false, 0},
        // Three unread messages: the window around the last read one reaches the newest.
        {"last read", false, {}, {{lastRead, -30, 80, true}, {lastRead, -30, 80, false}}, lastRead, false, 0},
        {"focus", false, focus, {{focus, -30, 80, false}}, focus, true, focus},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The request counts below are exact, so each pass needs a log and a world untouched by
        // the pass before it.
        fake.reset();
        fake.world().load(standardWorld());
        fake.world().startClient(client->activeClientId());
        ChatViewModel &m = open(world::kDanaChat, c.openAtLatest, c.focus);
        EXPECT_EQ(historyAsks(sent("getChatHistory")), c.asks);
        EXPECT_EQ(sent("openChat").size(), 1);
        EXPECT_GE(m.messages()->rowOf(c.mustShow), 0);
        EXPECT_EQ(m.detachedFromLatest(), c.detached);
        // Zero means no scroll is pending. Only the focus case leaves a target to scroll to.
        EXPECT_EQ(m.consumePendingScrollToId(), c.scrollTo);
        EXPECT_TRUE(contiguousIn(shownIds(), worldIds(world::kDanaChat)));
        EXPECT_EQ(m.title(), "Dana Cole");
        EXPECT_TRUE(m.peerOnline());
        m.close();
        // The closeChat request has to reach the fake before it is counted.
        settle();
        EXPECT_EQ(sent("closeChat").size(), 1);
        // From here on m refers to a destroyed object, so nothing may use it until the next pass
        // opens a new model.
        tester.reset();
        model.reset();
    }
}

// 40 unread posts: the window around the last read one ends before the newest.
TEST_F(ConversationTest, AWindowAroundTheLastReadIsApartFromTheLatestOnlyWhenItEndsEarlier)
{
    // The window takes at most 30 messages newer than the last read one, so 40 unread posts leave
    // its end short of the newest. In the chat with three unread messages the same request reaches
    // the end, and that window is not detached.
    ChatViewModel &m = open(world::kNewsChat, false);
    const qint64 lastRead = fake.world().chat(world::kNewsChat).value("last_read_inbox_message_id").toInteger();
    EXPECT_GE(m.messages()->rowOf(lastRead), 0);
    EXPECT_TRUE(m.detachedFromLatest());
    EXPECT_LT(shownIds().last(), worldIds(world::kNewsChat).last());
}

TEST_F(ConversationTest, HeaderFailureStillLoadsTheLatestWindow)
{
    // Without the header there is no last read id, so the model falls back to the latest window
    // although it was told not to open there. The title falls back as well.
    fake.answer("getChat", QJsonObject{{"@type", "error"}, {"code", 500}, {"message", "Internal"}});
    ChatViewModel &m = open(world::kEliChat, false);
    EXPECT_EQ(m.lastReadInboxId(), 0);
    EXPECT_EQ(m.title(), "Chat");
    EXPECT_EQ(historyAsks(sent("getChatHistory")).first(), (HistoryAsk{0, 0, 40, true}));
    EXPECT_EQ(shownIds(), worldIds(world::kEliChat));
    // A general server error must not pass for a restriction; the CHAT_RESTRICTED error in the
    // terms test does count as one.
    EXPECT_FALSE(m.tosRestricted());
}

TEST_F(ConversationTest, PagesToTheStartOneInsertAtATop)
{
    ChatViewModel &m = open(world::kHikersChat);
    // Created after the opening, so the rows of the first window are not among the recorded
    // inserts.
    QSignalSpy inserted(m.messages(), &QAbstractItemModel::rowsInserted);
    int pages = 0;
    // The cap of 20 ends the test even if the model keeps claiming that older messages exist.
    while (m.canLoadOlder() && pages < 20) {
        const qint64 top = m.messages()->messageIdAt(0);
        const int before = m.messages()->count();
        const bool more = awaitTask(m.loadOlder());
        if (more) {
            // The id that was in row 0 before the page is handed back, so a view can keep that
            // message in place while rows are added above it.
            EXPECT_EQ(m.consumeRestoreTop(), top);
            EXPECT_EQ(inserted.last().at(1).toInt(), 0);
            // The signal's arguments are parent, first row and last row. Growing from 40 to 80
            // rows must give first 0 and last 80 - 40 - 1 = 39, which shows that the page came as
            // one block at the top.
            EXPECT_EQ(inserted.last().at(2).toInt(), m.messages()->count() - before - 1);
        }
        ++pages;
    }
    settle();
    EXPECT_FALSE(m.hasMoreOlder());
    EXPECT_EQ(shownIds(), worldIds(world::kHikersChat));
    EXPECT_EQ(inserted.size(), pages - 1); // the last page was empty
    // While a page loads, a second one is not asked for.
    m.returnToLatest();
    settle();
    // The loop above left nothing older to load, hence the return to the latest window first. The
    // delay then keeps one page in flight long enough for a second call to meet it.
    fake.delay("getChatHistory", 100);
    const int asked = int(sent("getChatHistory").size());
    m.requestOlder();
    // False here means the call was turned away. The first page is still out, so the loading flag
    // stays set and the log grows by one request only.
    EXPECT_FALSE(awaitTask(m.loadOlder()));
    EXPECT_TRUE(m.isLoadingOlder());
    EXPECT_EQ(sent("getChatHistory").size(), asked + 1);
    settle();
}

TEST_F(ConversationTest, JumpsAroundAMessageAndBack)
{
    ChatViewModel &m = open(world::kHikersChat);
    const qint64 target = messageId(50);
    EXPECT_TRUE(awaitTask(m.loadAroundMessage(target)));
    EXPECT_TRUE(m.detachedFromLatest());
    EXPECT_EQ(m.consumePendingScrollToId(), target);
    // A jump scrolls to its target, so it leaves no old top row to restore, unlike loading an
    // older page.
    EXPECT_EQ(m.consumeRestoreTop(), 0);
    EXPECT_TRUE(contiguousIn(shownIds(), worldIds(world::kHikersChat)));
    EXPECT_LT(shownIds().last(), worldIds(world::kHikersChat).last());

    // A new message while detached still joins the window.
    fake.world().pushIncomingMessage(world::kHikersChat, td::senderUser(world::kIvy),
                                     td::textContent(td::formattedText("Late")));
    // The world is read again on each try, so this waits for the message just pushed. It joins a
    // window that ends well before it, which leaves a gap; contiguity is therefore not checked
    // again until the latest history has replaced the window.
    ASSERT_TRUE(waitUntil([&] { return m.messages()->byId(worldIds(world::kHikersChat).last()) != nullptr; }));

    EXPECT_TRUE(awaitTask(m.loadLatestHistory()));
    EXPECT_FALSE(m.detachedFromLatest());
    EXPECT_EQ(shownIds().last(), worldIds(world::kHikersChat).last());
    EXPECT_TRUE(contiguousIn(shownIds(), worldIds(world::kHikersChat)));
    EXPECT_GE(m.messages()->count(), 40);

    // A jump whose requests fail keeps the window.
    fake.answer("getMessage", QJsonObject{{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
    fake.answer("getChatHistory", QJsonObject{{"@type", "error"}, {"code", 500}, {"message", "Internal"}});
    const QList<qint64> before = shownIds();
    // With both requests failing the jump reports false, and the rows must stay as they were. A
    // model that cleared its window before the answers arrived would fail the next check.
    EXPECT_FALSE(awaitTask(m.loadAroundMessage(messageId(5000))));
    EXPECT_EQ(shownIds(), before);
}

TEST_F(ConversationTest, DropsPagesOfAnEarlierWindow)
{
    ChatViewModel &m = open(world::kHikersChat);
    ASSERT_TRUE(awaitTask(m.loadAroundMessage(messageId(50))));
    // The older page of the jump's window answers after the return to the latest.
    fake.delay("getChatHistory", 150);
    m.requestOlder();
    EXPECT_TRUE(awaitTask(m.loadLatestHistory()));
    settle();
    waitUntil([&] { return !m.isLoadingOlder(); });
    // If the old page were still added, rows from around message 50 would sit directly above the
    // latest ones and break the run.
    EXPECT_TRUE(contiguousIn(shownIds(), worldIds(world::kHikersChat)));
    EXPECT_EQ(shownIds().last(), worldIds(world::kHikersChat).last());
    EXPECT_FALSE(m.messages()->byId(messageId(10)));
}

// Two jumps at once: the later one places the window, even when the earlier one answers last.
TEST_F(ConversationTest, ALaterJumpWinsOverAnEarlierOneThatAnswersLast)
{
    ChatViewModel &m = open(world::kHikersChat);
    const qint64 first = messageId(20);
    const qint64 second = messageId(150);
    const QList<QJsonObject> history = fake.world().history(world::kHikersChat);
    // Answers from the snapshot taken above and delays only the reply for the first target, so the
    // replies come back in the opposite order to the requests. The handler captures locals by
    // reference and so must not be called after this test ends.
    fake.respond("getMessage", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 id = r.value("message_id").toInteger();
        for (QJsonObject message : history) {
            if (message.value("id").toInteger() != id)
                continue;
            if (id == first)
                message.insert(kAnswerDelayKey, 300);
            return message;
        }
        return QJsonObject{{"@type", "error"}, {"code", 404}, {"message", "Not Found"}};
    });
    // A QCoro task starts running when it is created, so the earlier jump is already under way
    // before the later one begins. It is awaited last and must report false, because the later
    // jump has taken over the window.
    QCoro::Task<bool> earlier = m.loadAroundMessage(first);
    EXPECT_TRUE(awaitTask(m.loadAroundMessage(second)));
    EXPECT_FALSE(awaitTask(std::move(earlier)));
    EXPECT_TRUE(m.messages()->byId(second));
    EXPECT_FALSE(m.messages()->byId(first));
    EXPECT_EQ(m.consumePendingScrollToId(), second);
}

TEST_F(ConversationTest, ClosedOrDestroyedWhileRequestsAreOut)
{
    fake.neverAnswer("getChatHistory");
    ChatViewModel &m = make({world::kDanaChat, {}, true, nullptr, "Dana"});
    m.open();
    // Waits until the request is out, so that close() falls in the middle of the load and not
    // before it.
    ASSERT_TRUE(waitUntil([&] { return !sent("getChatHistory").isEmpty(); }));
    m.close();
    // Attached after close(), so only signals sent by the closed model would be counted.
    QSignalSpy changed(&m, &ChatViewModel::changed);
    const int rows = m.messages()->count();
    fake.world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana),
                                     td::textContent(td::formattedText("After close")));
    settle();
    EXPECT_EQ(m.messages()->count(), rows);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(sent("closeChat").size(), 1);

    // Destroyed with its history request out, then an update and the time limit pass.
    Clock::setShared(&ManualClock::instance());
    ChatViewModel &again = make({world::kDanaChat, {}, true, nullptr, "Dana"});
    again.open();
    // The log still holds the first model's request, so the second model's request brings it to
    // two.
    ASSERT_TRUE(waitUntil([&] { return sent("getChatHistory").size() >= 2; }));
    tester.reset();
    model.reset();
    fake.world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana),
                                     td::textContent(td::formattedText("Nobody home")));
    // Moves the clock past the limit of a request whose model is gone. No check follows: the point
    // is that neither the update nor the timeout reaches the destroyed object.
    ManualClock::instance().advance(ChatViewModel::kRequestLimit);
    settle();
}

TEST_F(ConversationTest, AHistoryThatNeverAnswersEndsTheOpeningAtTheTimeLimit)
{
    Clock::setShared(&ManualClock::instance());
    fake.neverAnswer("getChatHistory");
    ChatViewModel &m = make({world::kDanaChat, {}, true, nullptr, "Dana"});
    m.open();
    ASSERT_TRUE(waitUntil([&] { return m.messages()->count() == 1; }));
    // The opening can make several requests in turn, each with its own time limit, so one step of
    // the clock may end only the first of them. Four rounds leave room for that and still bound
    // the loop.
    for (int i = 0; i < 4 && !m.initialLoadDone(); ++i) {
        // The condition is never true, so this simply runs for 50 ms of real time, giving the next
        // request a chance to go out before the manual clock moves.
        waitUntil([&] { return false; }, 50);
        ManualClock::instance().advance(ChatViewModel::kRequestLimit);
        waitUntil([&] { return m.initialLoadDone(); }, 500);
    }
    EXPECT_TRUE(m.initialLoadDone());
    // The header's last message is shown; older paging is usable again afterwards.
    EXPECT_EQ(shownIds(), QList<qint64>{worldIds(world::kDanaChat).last()});
    m.requestOlder();
    ASSERT_TRUE(waitUntil([&] { return m.isLoadingOlder(); }));
    // The limit must clear the loading flag too. If the flag stayed set, later calls for older
    // messages would be turned away.
    ManualClock::instance().advance(ChatViewModel::kRequestLimit);
    EXPECT_TRUE(waitUntil([&] { return !m.isLoadingOlder(); }));
}

TEST_F(ConversationTest, HeaderOfEachChatKind)
{
    struct Case {
        qint64 chatId;
        QString title;
        QString headerTitle;
        bool canSend;
        bool isMember;
        bool canJoin;
        QString notice;
        bool canDelete;
    } cases[] = {
        {world::kSavedMessages, t("savedMessagesTitle"), t("savedMessagesTitle"), true, true, false, "", false},
        {world::kNewsChat, "Daily News", "Daily News (250000)", false, true, false, t("chatAdminsOnlyPosting"), false},
        {world::kDesignChat, "Design Team", "Design Team (12)", true, true, false, "", true},
        {world::kFamilyChat, "Family", "Family (3)", true, true, false, "", true},
        {world::kFormerChat, "Former Colleagues", "Former Colleagues (2)", false, false, true, "", false},
        {world::kBannedChat, "Spam Watch", "Spam Watch (700)", false, false, false, t("chatYouWereRemovedFromGroup"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ChatViewModel &m = open(c.chatId);
        // The member count may arrive after the opening. The result is ignored on purpose: on a
        // timeout the comparison below fails and prints both titles.
        waitUntil([&] { return m.headerTitle() == c.headerTitle; }, 2000);
        EXPECT_EQ(m.title(), c.title);
        EXPECT_EQ(m.headerTitle(), c.headerTitle);
        EXPECT_EQ(m.canSendMessages(), c.canSend);
        EXPECT_EQ(m.isMember(), c.isMember);
        EXPECT_EQ(m.canJoin(), c.canJoin);
        EXPECT_EQ(m.composerNotice(), c.notice);
        EXPECT_EQ(m.canDeleteMessages(), c.canDelete);
        tester.reset();
        model.reset();
    }
    // A restricted member who left: may join, muted.
    fake.respond("getSupergroup", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        // Sent for whichever supergroup is asked about. The false is_member is what permits
        // joining, and the missing right to send basic messages is what gives the muted notice.
        return QJsonObject{
            {"@type", "supergroup"},
            {"id", r.value("supergroup_id")},
            {"status",
             QJsonObject{
                 {"@type", "chatMemberStatusRestricted"},
                 {"is_member", false},
                 {"permissions", QJsonObject{{"@type", "chatPermissions"}, {"can_send_basic_messages", false}}}}}};
    });
    ChatViewModel &m = open(world::kRustChat);
    EXPECT_TRUE(m.canJoin());
    EXPECT_FALSE(m.isMember());
    EXPECT_EQ(m.composerNotice(), t("chatYouAreMuted"));
}

// Presence is a person's: Saved Messages and bots show none, an offline contact shows when
// it was last seen.
TEST_F(ConversationTest, SubtitleShowsPresenceOfPeopleOnly)
{
    const struct {
        qint64 chatId;
        bool lastSeen;
    } cases[] = {{world::kSavedMessages, false}, {world::kHelperBotChat, false}, {world::kEliChat, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chatId);
        ChatViewModel &m = open(c.chatId);
        if (c.lastSeen)
            EXPECT_TRUE(m.subtitle().startsWith("Last seen")) << m.subtitle().toStdString();
        else
            EXPECT_EQ(m.subtitle(), "");
        tester.reset();
        model.reset();
    }
}

TEST_F(ConversationTest, BotMenuAndPaidMessages)
{
    fake.respond("getUserFullInfo", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        QJsonObject full{{"@type", "userFullInfo"}};
        if (r.value("user_id").toInteger() == world::kHelperBot)
            full.insert(
                "bot_info",
                QJsonObject{
                    {"@type", "botInfo"},
                    {"menu_button", QJsonObject{{"@type", "botMenuButton"}, {"url", "https://app.example"}}},
                    {"commands",
                     QJsonArray{QJsonObject{{"@type", "botCommand"}, {"command", "start"}, {"description", "Go"}},
                                QJsonObject{{"@type", "botCommand"}, {"command", " "}, {"description", "x"}}}}});
        return full;
    });
    fake.answer("canSendMessageToUser",
                QJsonObject{{"@type", "canSendMessageToUserResultUserHasPaidMessages"},
                            {"outgoing_paid_message_star_count", 25}});
    ChatViewModel &m = open(world::kHelperBotChat);
    EXPECT_TRUE(m.isBot());
    ASSERT_TRUE(m.botMenu());
    // The reply carries no button text, so the label falls back to the translated default.
    EXPECT_EQ(*m.botMenu(), (BotMenuInfo{"botMenuButton", t("chatMenu"), "https://app.example"}));
    // The second command is a single space and must be dropped, which leaves one of the two.
    EXPECT_EQ(m.botCommands(), (QList<BotCommandOption>{{"start", "Go"}}));
    EXPECT_TRUE(waitUntil([&] { return m.paidMessageStarCount() == 25; }));
}

TEST_F(ConversationTest, ForumTopicsAndPinnedStepping)
{
    ChatViewModel &hub = open(world::kHubChat);
    EXPECT_TRUE(hub.isForum());
    ASSERT_TRUE(waitUntil([&] { return hub.forumTopics().size() == 3; }));
    // The third value is larger than 2^53, so it comes through unchanged only if it is never
    // converted to a double on the way.
    EXPECT_EQ(hub.forumTopics().at(1), (ForumTopicOption{2, "Releases", 5368324170671202286LL, 0x6FB9F0}));
    EXPECT_FALSE(hub.forumTopicsLoading());
    tester.reset();
    model.reset();

    ChatViewModel &m = open(world::kHikersChat);
    ASSERT_TRUE(waitUntil([&] { return m.pinnedCount() == 3; }));
    // Index 0 is the newest pinned message. Next moves towards older ones and previous towards
    // newer ones, and neither wraps round at the ends.
    EXPECT_EQ(m.pinnedIndex(), 0);
    EXPECT_EQ(m.pinnedMessage()->contentType, "messagePoll"); // the newest
    EXPECT_FALSE(m.previousPinnedMessage());
    EXPECT_TRUE(m.nextPinnedMessage());
    m.dismissPinned();
    EXPECT_TRUE(m.pinnedDismissed());
    // The second step goes from index 1 to 2, the last of three. Stepping also brings back the
    // pinned message dismissed just before.
    const ChatMessagePtr oldest = m.nextPinnedMessage();
    ASSERT_TRUE(oldest);
    EXPECT_FALSE(m.pinnedDismissed());
    EXPECT_EQ(oldest->text, "Summit");
    EXPECT_FALSE(m.hasNextPinnedMessage());
    EXPECT_FALSE(m.nextPinnedMessage());
    // Deleting the shown pinned message shows the one now at the clamped index.
    push(QJsonObject{{"@type", "updateDeleteMessages"},
                     {"chat_id", world::kHikersChat},
                     {"message_ids", QJsonArray{oldest->id}},
                     {"is_permanent", true},
                     {"from_cache", false}});
    ASSERT_TRUE(waitUntil([&] { return m.pinnedCount() == 2; }));
    // The deleted message was at index 2. With two left the highest index is 1, so the location
    // message is shown.
    EXPECT_EQ(m.pinnedIndex(), 1);
    EXPECT_EQ(m.pinnedMessage()->contentType, "messageLocation");
}

TEST_F(ConversationTest, ReadMarkingAndTheChatListCounts)
{
    ChatListViewModel list(client.get());
    list.onAppear();
    ASSERT_TRUE(
        waitUntil([&] { return list.count() > 0 && !list.isInitialLoading() && !list.filterOptions().isEmpty(); }));
    settle();
    // The deltas are the expected changes to the list's unread totals. Three unread messages give
    // -1 chat and -3 messages. A muted chat changes neither, a chat only marked as unread counts
    // as one chat with no messages, and in ghost mode the totals still fall though no request is
    // sent.
    struct Case {
        const char *name;
        qint64 chatId;
        bool ghost;
        bool view;
        bool toggle;
        int chatDelta;
        int messageDelta;
    } cases[] = {
        {"unread", world::kDanaChat, false, true, false, -1, -3},
        {"muted", world::kFayChat, false, true, false, 0, 0},
        {"marked", world::kGusChat, false, true, true, -1, 0},
        {"ghost", world::kKim, true, false, false, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ghost = c.ghost;
        // This chat needs something unread, and the message has to arrive before the model opens.
        // One message gives the expected -1 and -1.
        if (c.chatId == world::kKim)
            fake.world().pushIncomingMessage(world::kKim, td::senderUser(world::kKim),
                                             td::textContent(td::formattedText("New")));
        settle();
        ChatViewModel &m = open(c.chatId);
        const int unread = m.unreadCount();
        const ChatFilterOption before = list.filterOptions().at(0);
        QList<QJsonObject> deltas;
        // The callback writes to a list that lives for this pass only, so the subscription is
        // ended below before that list goes out of scope.
        const int sub
            = client->updates().subscribe(nullptr, {"veskUnreadDelta"}, [&](const QJsonObject &u) { deltas << u; });
        const qsizetype viewsBefore = sent("viewMessages").size();
        const qsizetype togglesBefore = sent("toggleChatIsMarkedAsUnread").size();
        // Neither call is awaited, so the second starts while the first is still running. Without
        // the guard there could be two view requests and two deltas, and the totals would drop
        // twice.
        detachTask(m.markLoadedMessagesRead());
        detachTask(m.markLoadedMessagesRead()); // while the first runs: nothing
        settle();
        client->updates().unsubscribe(sub);
        EXPECT_EQ(m.unreadCount(), 0);
        EXPECT_FALSE(m.isMarkedAsUnread());
        const QList<FakeTdRequest> views = sent("viewMessages").mid(viewsBefore);
        EXPECT_EQ(views.size(), c.view ? 1 : 0);
        if (c.view) {
            // The newest message comes first in the request.
            EXPECT_EQ(views.first().request.value("message_ids").toArray().first().toInteger(),
                      worldIds(c.chatId).last());
        }
        EXPECT_EQ(sent("toggleChatIsMarkedAsUnread").size() - togglesBefore, c.toggle ? 1 : 0);
        if (c.chatDelta || c.messageDelta) {
            ASSERT_EQ(deltas.size(), 1);
            EXPECT_EQ(deltas.first().value("chat_delta").toInt(), c.chatDelta);
            EXPECT_EQ(deltas.first().value("message_delta").toInt(), c.messageDelta);
            EXPECT_EQ(c.messageDelta, -unread);
        } else {
            EXPECT_TRUE(deltas.isEmpty());
        }
        const ChatFilterOption after = list.filterOptions().at(0);
        if (c.chatDelta) {
            EXPECT_LT(after.unreadChatCount, before.unreadChatCount);
        }
        if (c.messageDelta) {
            EXPECT_LT(after.unreadMessageCount, before.unreadMessageCount);
        }
        // The row's own count follows the local read.
        ASSERT_TRUE(list.chatById(c.chatId));
        EXPECT_EQ(list.chatById(c.chatId)->unreadCount, 0);
        tester.reset();
        model.reset();
    }
    list.dispose();
}

TEST_F(ConversationTest, KeywordRulesHideAndShowAtOnce)
{
    ChatViewModel &m = open(world::kHikersChat);
    const QList<qint64> all = shownIds();
    const qsizetype viewsBefore = sent("viewMessages").size();
    // initialize() picks the rules up from the preferences, so they are stored first and the
    // signal is emitted last. The keyword is lower case while the messages begin with a capital,
    // so matching must ignore case.
    prefs->setStringList("spamBlockKeywords", {"trail chat"});
    keywords.initialize(prefs);
    emit keywords.changed();
    QList<qint64> hidden;
    // loadedMessages() still holds the filtered rows, whereas messages() and visibleMessages()
    // leave them out. That is why the hidden ids are collected here.
    for (const ChatMessagePtr &r : m.loadedMessages())
        if (!r->isOutgoing && r->text.startsWith("Trail chat"))
            hidden << r->id;
    // With nothing hidden, the loop below would pass without checking anything.
    ASSERT_FALSE(hidden.isEmpty());
    for (qint64 id : hidden)
        EXPECT_LT(m.messages()->rowOf(id), 0);
    // Outgoing messages with the words stay.
    for (const ChatMessagePtr &r : m.visibleMessages())
        EXPECT_TRUE(r->isOutgoing || !r->text.startsWith("Trail chat"));
    settle();
    const QList<FakeTdRequest> views = sent("viewMessages").mid(viewsBefore);
    ASSERT_EQ(views.size(), 1);
    QList<qint64> marked;
    for (const QJsonValue &v : views.first().request.value("message_ids").toArray())
        marked << v.toInteger();
    // Hidden incoming messages are marked read in a single request, in window order and with no
    // visible message among them.
    EXPECT_EQ(marked, hidden);

    prefs->setStringList("spamBlockKeywords", {});
    keywords.initialize(prefs);
    emit keywords.changed();
    // No settle() comes before this check: the rows return as soon as the signal is emitted, from
    // messages already loaded.
    EXPECT_EQ(shownIds(), all);
    settle();
    EXPECT_EQ(sent("viewMessages").size(), viewsBefore + 1);
}

TEST_F(ConversationTest, TermsRestrictionFromTheChatButNotFromAMember)
{
    const QString notice = "This channel can’t be displayed because it violated Telegram's Terms of Service.";
    // Makes getChat answer with the world's chat, except that the named chat's last message gets
    // this sender and the notice as its text. The inner handler copies what it needs because it
    // runs after this lambda has returned.
    auto withLastMessage = [&](qint64 chatId, const QJsonObject &sender) {
        fake.respond("getChat",
                     [this, chatId, sender, notice](int, const QJsonObject &r) -> std::optional<QJsonObject> {
                         QJsonObject chat = fake.world().chat(r.value("chat_id").toInteger());
                         if (r.value("chat_id").toInteger() == chatId) {
                             QJsonObject last = chat.value("last_message").toObject();
                             last.insert("sender_id", sender);
                             last.insert("content", td::textContent(td::formattedText(notice)));
                             chat.insert("last_message", last);
                         }
                         return chat;
                     });
    };
    withLastMessage(world::kNewsChat, td::senderChat(world::kNewsChat));
    ChatViewModel &news = open(world::kNewsChat);
    EXPECT_TRUE(news.tosRestricted());
    EXPECT_FALSE(news.canSendMessages());
    EXPECT_EQ(news.composerNotice(), t("chatRestrictedTelegramTosMessage"));
    // A restricted chat skips these requests. Nothing else was opened earlier in this test, so an
    // empty log is a fair check.
    EXPECT_TRUE(sent("searchChatMessages").isEmpty());
    EXPECT_TRUE(sent("getSupergroup").isEmpty());
    // The notice decides the state of the chat and must not also appear as a message.
    for (const ChatMessagePtr &r : news.loadedMessages())
        EXPECT_NE(r->text, notice);
    tester.reset();
    model.reset();

    // The same words from a member are a message like any other.
    withLastMessage(world::kHikersChat, td::senderUser(world::kIvy));
    ChatViewModel &hikers = open(world::kHikersChat);
    EXPECT_FALSE(hikers.tosRestricted());
    tester.reset();
    model.reset();

    // The restriction can also come as an error in place of the header, and must then be
    // recognised from the error text.
    fake.answer("getChat", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "CHAT_RESTRICTED"}});
    EXPECT_TRUE(open(world::kRustChat).tosRestricted());
}

TEST_F(ConversationTest, DraftIsSavedAtCloseAndTypingIsSent)
{
    ChatViewModel &m = open(world::kEliChat);
    m.draft()->setText("Half a tho");
    m.draft()->setText("Half a thought");
    m.sendTyping();
    m.close();
    settle();
    const QList<FakeTdRequest> drafts = sent("setChatDraftMessage");
    // Two edits before the close give one request, which carries the final text.
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(at(drafts.first().request, {"draft_message", "content", "text", "text"}).toString(), "Half a thought");
    ASSERT_EQ(sent("sendChatAction").size(), 1);
    EXPECT_EQ(at(sent("sendChatAction").first().request, {"action", "@type"}).toString(), "chatActionTyping");
}
