// Updates of the open chat, and the names behind senders, replies, forwards and notices.
#include "conversation_fixture.h"

#include "chat/conversation/chat_texts.h"
#include "chat/conversation/transcript_model.h"
#include "l10n/app_strings.h"

#include <QJsonDocument>

namespace {

// Opens a chat in a ChatViewModel against a scripted TDLib service, feeds it JSON updates and
// checks the rows, names, read state and signals that result. Most updates go through the fake
// service and arrive asynchronously, so a test polls with waitUntil and then calls settle to let
// late effects show up. Local updates are emitted on the client directly. Tests that expect a
// signal to stay quiet settle the chat before attaching their spies, because opening a chat causes
// traffic of its own. Requests the app made are read back through sent().
QString t(const char *key, const AppStrings::Args &args = {}) { return AppStrings::t(QString::fromLatin1(key), args); }

// Builds an incoming text message. The keys in extra are applied last, so they can replace
// defaults as well as add fields.
QJsonObject textMessage(qint64 chatId, qint64 id, const QJsonObject &sender, const QString &text,
                        QJsonObject extra = {})
{
    QJsonObject m{{"@type", "message"},
                  {"id", id},
                  {"chat_id", chatId},
                  {"sender_id", sender},
                  {"is_outgoing", false},
                  {"date", 1700100000},
                  {"content", td::textContent(td::formattedText(text))}};
    // insert overwrites an existing key: passing is_outgoing true replaces the false set above,
    // while reply_to or forward_info is simply added.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

QJsonObject newMessage(const QJsonObject &message) { return {{"@type", "updateNewMessage"}, {"message", message}}; }

} // namespace

// The cases run in order on one open chat and each leaves its state to the next. The ones that
// look up the last message must come before "deleted", since messageById returns null for it
// afterwards.
TEST_F(ConversationTest, EveryUpdateOfThePrivateChat)
{
    ChatViewModel &m = open(world::kDanaChat);
    const qint64 chat = world::kDanaChat;
    // Taken once, before any update, so that the edits, the read boundaries and the deletion all
    // aim at the same message.
    const qint64 last = shownIds().last();
    QSignalSpy dataChanged(m.messages(), &QAbstractItemModel::dataChanged);
    // A getMessage request fails with 404, so no case can pass on content fetched that way; the
    // new state has to come from the update itself.
    fake.answer("getMessage", QJsonObject{{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
    // One update and the condition that proves it was applied. The conditions capture locals by
    // reference and are polled. Two are less obvious: a paid star count of -5 must read as 0, and
    // clearing another chat must leave this one's rows in place.
    struct Case {
        const char *name;
        QJsonObject update;
        std::function<bool()> done;
    } cases[] = {
        {"content",
         {{"@type", "updateMessageContent"},
          {"chat_id", chat},
          {"message_id", last},
          {"new_content", td::textContent(td::formattedText("Bring the big map"))}},
         [&] { return m.messageById(last)->text == "Bring the big map"; }},
        {"edited",
         {{"@type", "updateMessageEdited"}, {"chat_id", chat}, {"message_id", last}, {"edit_date", 1}},
         [&] { return m.messageById(last)->isEdited; }},
        {"interaction",
         {{"@type", "updateMessageInteractionInfo"},
          {"chat_id", chat},
          {"message_id", last},
          {"interaction_info",
           QJsonObject{{"@type", "messageInteractionInfo"},
                       {"view_count", 0},
                       {"reactions",
                        QJsonObject{{"@type", "messageReactions"},
                                    {"reactions",
                                     QJsonArray{QJsonObject{
                                         {"@type", "messageReaction"},
                                         {"type", QJsonObject{{"@type", "reactionTypeEmoji"}, {"emoji", "👍"}}},
                                         {"total_count", 4},
                                         {"is_chosen", false}}}}}}}}},
         [&] {
             // The count is read through the list model's role, as a view would read it, which
             // also proves that the row lookup works. A single reaction with total_count 4 gives
             // 4.
             return m.messages()
                        ->data(m.messages()->index(m.messages()->rowOf(last)), MessageListModel::ReactionCountRole)
                        .toInt()
                 == 4;
         }},
        {"read outbox",
         {{"@type", "updateChatReadOutbox"}, {"chat_id", chat}, {"last_read_outbox_message_id", last}},
         [&] { return m.lastReadOutboxId() == last; }},
        {"read inbox",
         {{"@type", "updateChatReadInbox"},
          {"chat_id", chat},
          {"last_read_inbox_message_id", last},
          {"unread_count", 0}},
         [&] { return m.lastReadInboxId() == last && m.unreadCount() == 0; }},
        {"marked",
         {{"@type", "updateChatIsMarkedAsUnread"}, {"chat_id", chat}, {"is_marked_as_unread", true}},
         [&] { return m.isMarkedAsUnread(); }},
        {"auto delete",
         {{"@type", "updateChatMessageAutoDeleteTime"}, {"chat_id", chat}, {"message_auto_delete_time", 86400}},
         [&] { return m.autoDeleteSeconds() == 86400; }},
        {"paid",
         {{"@type", "updateChatPaidMessageStarCount"}, {"chat_id", chat}, {"paid_message_star_count", -5}},
         [&] { return m.paidMessageStarCount() == 0; }},
        {"offline",
         {{"@type", "updateUserStatus"},
          {"user_id", world::kDana},
          {"status", QJsonObject{{"@type", "userStatusOffline"}, {"was_online", 1}}}},
         [&] { return !m.peerOnline() && m.peerStatusText() == t("chatOffline"); }},
        {"other chat cleared",
         {{"@type", "veskChatHistoryCleared"}, {"chat_id", world::kEliChat}},
         [&] { return m.messages()->count() > 0; }},
        {"deleted",
         {{"@type", "updateDeleteMessages"},
          {"chat_id", chat},
          {"message_ids", QJsonArray{last}},
          {"is_permanent", true},
          {"from_cache", false}},
         [&] { return !m.messageById(last) && m.messages()->rowOf(last) < 0; }},
        {"left",
         {{"@type", "veskChatLeft"}, {"chat_id", chat}},
         [&] { return !m.isMember() && m.canJoin() && m.composerNotice() == t("chatYouWereRemovedFromGroup"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Types starting with "vesk" are the app's own and never come from the service, so they
        // are emitted on the client; the others travel through the fake service.
        if (QByteArray(c.name).startsWith("vesk") || c.update.value("@type").toString().startsWith("vesk"))
            client->emitLocalUpdate(c.update);
        else
            push(c.update);
        EXPECT_TRUE(waitUntil(c.done, 3000));
    }
    // Content, edit mark and interaction info each change the last row, hence at least three
    // signals.
    EXPECT_GE(dataChanged.size(), 3);
    // In Qt an empty role list means that every role may have changed, which makes views refresh
    // the whole row. Each signal has to name its roles.
    for (const QList<QVariant> &args : dataChanged)
        EXPECT_FALSE(args.at(2).value<QList<int>>().isEmpty());

    // A new message: one insert at the bottom, read at once.
    QSignalSpy inserted(m.messages(), &QAbstractItemModel::rowsInserted);
    const QJsonObject fresh = fake.world().pushIncomingMessage(chat, td::senderUser(world::kDana),
                                                               td::textContent(td::formattedText("Fresh")));
    const qint64 freshId = fresh.value("id").toInteger();
    // This model is ordered oldest first, so the newest message sits in row count - 1. The
    // transcript model used further down has it in row 0.
    ASSERT_TRUE(waitUntil([&] { return m.messages()->rowOf(freshId) == m.messages()->count() - 1; }));
    // Exactly one insert also rules out the message being added twice or the list being rebuilt
    // around it.
    EXPECT_EQ(inserted.size(), 1);
    ASSERT_FALSE(sent("viewMessages").isEmpty());
    EXPECT_EQ(sent("viewMessages").last().request.value("message_ids").toArray().first().toInteger(), freshId);
    EXPECT_TRUE(sent("viewMessages").last().request.value("force_read").toBool());

    // A pending message sent: the update names no chat; the pending row gives way to the
    // sent one, which keeps its reply preview.
    const qint64 pendingId = freshId + 1;
    // The pending id is freshId + 1 and the sent id below is freshId + (1 << 20), so both sort
    // after the fresh message and the sent one comes last.
    QJsonObject pending
        = textMessage(chat, pendingId, td::senderUser(world::kMe), "On my way",
                      {{"is_outgoing", true}, {"sending_state", QJsonObject{{"@type", "messageSendingStatePending"}}}});
    push(newMessage(pending));
    ASSERT_TRUE(waitUntil([&] { return m.messageById(pendingId) != nullptr; }));
    // The quote is set by hand on the live record. Neither JSON message carries a reply_to, so
    // finding "quoted" on the sent message later proves that it was carried over from the pending
    // one.
    m.messageById(pendingId)->replyToText = "quoted";
    const qint64 sentId = freshId + (1 << 20);
    QJsonObject done = textMessage(chat, sentId, td::senderUser(world::kMe), "On my way", {{"is_outgoing", true}});
    // old_message_id is the only link between the two rows; without it the sent message would look
    // like a second one.
    push(QJsonObject{{"@type", "updateMessageSendSucceeded"}, {"message", done}, {"old_message_id", pendingId}});
    ASSERT_TRUE(waitUntil([&] { return m.messageById(sentId) != nullptr; }));
    EXPECT_FALSE(m.messageById(pendingId));
    EXPECT_LT(m.messages()->rowOf(pendingId), 0);
    EXPECT_EQ(m.messageById(sentId)->replyToText, QString("quoted"));

    // Messages of another chat and clearing this one.
    push(newMessage(textMessage(world::kEliChat, sentId + (1 << 20), td::senderUser(world::kEli), "Elsewhere")));
    // A local update is handled before emitLocalUpdate returns, so the checks that follow need no
    // wait.
    client->emitLocalUpdate(QJsonObject{{"@type", "veskChatHistoryCleared"}, {"chat_id", chat}});
    EXPECT_EQ(m.messages()->count(), 0);
    // Both must turn false, or the emptied view would ask for older history and fill up again.
    EXPECT_FALSE(m.hasMoreOlder());
    EXPECT_FALSE(m.canLoadOlder());
    // Gives the message for the other chat, and any load still under way, time to land; neither
    // may put rows back.
    settle();
    EXPECT_EQ(m.messages()->count(), 0);
}

// The view model reports changes through a general signal and two narrower ones, for the header
// and for the read state. Each update here must raise only the narrow signal it belongs to.
TEST_F(ConversationTest, ReadStateAndHeaderSignalApart)
{
    ChatViewModel &m = open(world::kDanaChat);
    settle();
    QSignalSpy header(&m, &ChatViewModel::headerChanged);
    QSignalSpy readState(&m, &ChatViewModel::readStateChanged);
    QSignalSpy changed(&m, &ChatViewModel::changed);
    const qint64 newest = worldIds(world::kDanaChat).last();

    // A message read: the read state moves, what the header shows does not.
    push({{"@type", "updateChatReadInbox"},
          {"chat_id", world::kDanaChat},
          {"last_read_inbox_message_id", newest},
          {"unread_count", 0}});
    ASSERT_TRUE(waitUntil([&] { return readState.count() == 1; }));
    // The wait ends at the first signal; settling before counting again catches a second one that
    // comes late.
    settle();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(readState.count(), 1);
    EXPECT_EQ(header.count(), 0);
    EXPECT_EQ(m.lastReadInboxId(), newest);

    // Muted: the header's part moves, the read state stays.
    push({{"@type", "updateChatNotificationSettings"},
          {"chat_id", world::kDanaChat},
          {"notification_settings", QJsonObject{{"@type", "chatNotificationSettings"}, {"mute_for", 3600}}}});
    ASSERT_TRUE(waitUntil([&] { return m.isMuted(); }));
    settle();
    // The header count was still 0 after the read, so 1 here comes from the mute alone.
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(readState.count(), 1);
}

// In a stream, each message comes with one more unread and, once viewed, the read again; both
// within a frame, so the open chat never shows the unread divider above it.
TEST_F(ConversationTest, AMessageReadWithinItsFrameShowsNoUnreadDivider)
{
    ChatViewModel &m = open(world::kDanaChat);
    settle();
    // Read up to the newest message first.
    push({{"@type", "updateChatReadInbox"},
          {"chat_id", world::kDanaChat},
          {"last_read_inbox_message_id", worldIds(world::kDanaChat).last()},
          {"unread_count", 0}});
    ASSERT_TRUE(waitUntil([&] { return m.unreadCount() == 0; }));
    settle();
    TranscriptModel transcript;
    // Checks the transcript's model signals and indexes as they happen and aborts on the first
    // inconsistency.
    QAbstractItemModelTester tester(&transcript, QAbstractItemModelTester::FailureReportingMode::Fatal);
    transcript.setChat(&m);
    ASSERT_LT(transcript.unreadDividerRow(), 0);
    // Latches whether the divider was visible at any row insert or data change. Checking only at
    // the end would miss one that appeared and went away again.
    bool dividerSeen = false;
    const auto look = [&] { dividerSeen = dividerSeen || transcript.unreadDividerRow() >= 0; };
    QObject::connect(&transcript, &QAbstractItemModel::rowsInserted, &transcript, look);
    QObject::connect(&transcript, &QAbstractItemModel::dataChanged, &transcript, look);
    QSignalSpy readState(&m, &ChatViewModel::readStateChanged);
    const qint64 clientId = client->activeClientId();
    // A raw batch carries finished JSON text, so the id of the client it is meant for is written
    // into each update here.
    const auto text = [clientId](QJsonObject update) {
        update.insert("@client_id", clientId);
        return QJsonDocument(update).toJson(QJsonDocument::Compact);
    };
    // The boundary before the next message. If it is R, the first batch brings message R + 1000
    // (when R is the newest), then "read to R, 1 unread", then "read to R + 1000, 0 unread". The
    // middle state is the one that would draw a divider.
    qint64 read = m.lastReadInboxId();
    for (int i = 1; i <= 3; ++i) {
        const qint64 id = worldIds(world::kDanaChat).last() + 1000 * i;
        // Queued at once: the three reach the app in one batch, as a stream's do within a frame.
        fake.pushRawBatch({text(newMessage(textMessage(world::kDanaChat, id, td::senderUser(world::kDana),
                                                       QStringLiteral("Streamed %1").arg(i)))),
                           text({{"@type", "updateChatReadInbox"},
                                 {"chat_id", world::kDanaChat},
                                 {"last_read_inbox_message_id", read},
                                 {"unread_count", 1}}),
                           text({{"@type", "updateChatReadInbox"},
                                 {"chat_id", world::kDanaChat},
                                 {"last_read_inbox_message_id", id},
                                 {"unread_count", 0}})});
        ASSERT_TRUE(waitUntil([&] { return m.lastReadInboxId() == id; }));
        settle();
        // The transcript is newest first, so row 0 proves that the message is in the transcript
        // and not just counted as read.
        ASSERT_EQ(transcript.firstMessageIdAt(0), id);
        // The next batch's first read update has to repeat the boundary just reached, as the
        // service would, and not jump back to the old one.
        read = id;
    }
    EXPECT_FALSE(dividerSeen);
    EXPECT_EQ(m.unreadCount(), 0);
    // One read-state signal a message: the boundary moved, the count stayed at nothing.
    EXPECT_EQ(readState.count(), 3);
}

// The service's read can come frames after the message: a message viewed as it arrived shows
// read at once. One that arrives while read receipts are withheld stays unread, under the divider.
TEST_F(ConversationTest, AnArrivalViewedAsItComesShowsReadBeforeTheServiceAnswers)
{
    // withheld turns read receipts off through the fixture's ghost flag; olderUnread is how many
    // messages were unread before the arrival.
    struct Case {
        const char *name;
        bool withheld;
        // Older messages left unread: viewing the arrival reads them too.
        int olderUnread;
    };
    for (const Case &c : {Case{"receipts sent", false, 0}, Case{"receipts withheld", true, 0},
                          Case{"older messages unread", false, 2}}) {
        SCOPED_TRACE(c.name);
        ghost = c.withheld;
        ChatViewModel &m = open(world::kDanaChat);
        settle();
        const QList<qint64> ids = worldIds(world::kDanaChat);
        // The newest message that counts as read. With olderUnread 2 the index is size - 3, which
        // leaves the last two unread; with 0 it is the newest message itself.
        const qint64 before = ids.at(ids.size() - 1 - c.olderUnread);
        push({{"@type", "updateChatReadInbox"},
              {"chat_id", world::kDanaChat},
              {"last_read_inbox_message_id", before},
              {"unread_count", c.olderUnread}});
        // Boundary and count must both be in place before the arrival, because the later checks
        // compare against before.
        ASSERT_TRUE(waitUntil([&] { return m.lastReadInboxId() == before && m.unreadCount() == c.olderUnread; }));
        settle();
        TranscriptModel transcript;
        transcript.setChat(&m);
        bool dividerSeen = false;
        const auto look = [&] { dividerSeen = dividerSeen || transcript.unreadDividerRow() >= 0; };
        QObject::connect(&transcript, &QAbstractItemModel::rowsInserted, &transcript, look);
        QObject::connect(&transcript, &QAbstractItemModel::dataChanged, &transcript, look);
        // Not in the scripted world: its read is never answered.
        const qint64 id = ids.last() + 1000;
        // Counts the viewMessages requests that name the given message.
        const auto viewsOf = [&](qint64 viewed) {
            const QList<FakeTdRequest> views = sent("viewMessages");
            return std::count_if(views.cbegin(), views.cend(), [&](const FakeTdRequest &r) {
                return r.request.value("message_ids").toArray().contains(viewed);
            });
        };
        // Each case uses the same arrival id, so requests from an earlier case may already be on
        // record. Only growth beyond this number belongs to the current case.
        const auto views = viewsOf(id);
        const qint64 clientId = client->activeClientId();
        const auto text = [clientId](QJsonObject update) {
            update.insert("@client_id", clientId);
            return QJsonDocument(update).toJson(QJsonDocument::Compact);
        };
        // The service's count still includes the arrival: 1 unread in the first two cases, 3 in
        // the last. With receipts on, the view model must show 0 regardless, as it has already
        // viewed the message.
        fake.pushRawBatch(
            {text(newMessage(textMessage(world::kDanaChat, id, td::senderUser(world::kDana), "Late read"))),
             text({{"@type", "updateChatReadInbox"},
                   {"chat_id", world::kDanaChat},
                   {"last_read_inbox_message_id", before},
                   {"unread_count", c.olderUnread + 1}})});
        ASSERT_TRUE(waitUntil([&] { return transcript.count() > 0 && transcript.firstMessageIdAt(0) == id; }));
        settle();
        // With older messages unread a divider may rightly show until the arrival is viewed, so
        // that case checks only the final state.
        if (c.olderUnread == 0) {
            look();
            EXPECT_EQ(dividerSeen, c.withheld);
        }
        // Withheld, the boundary stays at before with 1 unread and the divider stays. Otherwise
        // the boundary moves to the arrival, which also clears the two older unread messages of
        // the last case.
        EXPECT_EQ(transcript.unreadDividerRow() >= 0, c.withheld);
        EXPECT_EQ(m.unreadCount(), c.withheld ? 1 : 0);
        EXPECT_EQ(m.lastReadInboxId(), c.withheld ? before : id);
        EXPECT_EQ(viewsOf(id) > views, !c.withheld);
        // The transcript outlives the view model in this round, so it is detached first. Next go
        // the fixture's observers of the message list, and the view model last, leaving the
        // fixture empty for the next open.
        transcript.setChat(nullptr);
        tester.reset();
        resets.reset();
        model.reset();
    }
}

// A group has no single peer, so a member coming online must neither mark the chat's peer as
// online nor raise changed.
TEST_F(ConversationTest, GroupStatusUpdatesAreIgnored)
{
    ChatViewModel &m = open(world::kHikersChat);
    // What the opening itself brings (reading the chat) has come before the update.
    settle();
    // If the opening sent a view request, its effect on the unread count raises changed too.
    // Waiting for 0 keeps that signal out of the spy.
    if (!sent("viewMessages").isEmpty()) {
        ASSERT_TRUE(waitUntil([&] { return m.unreadCount() == 0; }));
    }
    settle();
    QSignalSpy changed(&m, &ChatViewModel::changed);
    push(QJsonObject{{"@type", "updateUserStatus"},
                     {"user_id", world::kIvy},
                     {"status", QJsonObject{{"@type", "userStatusOnline"}, {"expires", 1}}}});
    settle();
    EXPECT_FALSE(m.peerOnline());
    EXPECT_EQ(changed.size(), 0) << "unread " << m.unreadCount();
}

// An edit mark and new counters belong to the message alone: its row signals the role that
// changed, and the chat's own state (whose change re-reads the whole screen) stays quiet.
TEST_F(ConversationTest, AnEditMarkOrCountersNotifyOnlyTheirRow)
{
    ChatViewModel &m = open(world::kDanaChat);
    settle();
    if (!sent("viewMessages").isEmpty()) {
        ASSERT_TRUE(waitUntil([&] { return m.unreadCount() == 0; }));
    }
    settle();
    const qint64 last = shownIds().last();
    // No rows are added or removed from here on, so this row stays valid for comparing with the
    // signals.
    const int row = m.messages()->rowOf(last);
    QSignalSpy changed(&m, &ChatViewModel::changed);
    QSignalSpy dataChanged(m.messages(), &QAbstractItemModel::dataChanged);
    push({{"@type", "updateMessageEdited"}, {"chat_id", world::kDanaChat}, {"message_id", last}, {"edit_date", 1}});
    ASSERT_TRUE(waitUntil([&] { return m.messageById(last)->isEdited; }));
    push({{"@type", "updateMessageInteractionInfo"},
          {"chat_id", world::kDanaChat},
          {"message_id", last},
          {"interaction_info", QJsonObject{{"@type", "messageInteractionInfo"}, {"view_count", 7}}}});
    ASSERT_TRUE(waitUntil([&] { return m.messageById(last)->viewCount == 7; }));
    settle();
    EXPECT_EQ(changed.size(), 0);
    // One signal for each update, in the order pushed: index 0 is the edit mark and index 1 the
    // view count. Argument 0 of dataChanged is the top-left index and argument 2 the role list.
    ASSERT_EQ(dataChanged.size(), 2);
    EXPECT_EQ(dataChanged.at(0).at(0).value<QModelIndex>().row(), row);
    EXPECT_EQ(dataChanged.at(0).at(2).value<QList<int>>(), QList<int>{MessageListModel::IsEditedRole});
    EXPECT_EQ(dataChanged.at(1).at(2).value<QList<int>>(), QList<int>{MessageListModel::ViewCountRole});
}

TEST_F(ConversationTest, SendersRolesJoinNoticesAndFallbacks)
{
    // Answers by user: Ivy is an administrator whose title has spaces around it, anyone else is a
    // plain member. The title is expected back trimmed, as "Guide".
    fake.respond("getChatMember", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const qint64 user = at(r, {"member_id", "user_id"}).toInteger();
        if (user == world::kIvy)
            return QJsonObject{
                {"@type", "chatMember"},
                {"status", QJsonObject{{"@type", "chatMemberStatusAdministrator"}, {"custom_title", " Guide "}}}};
        return QJsonObject{{"@type", "chatMember"}, {"status", QJsonObject{{"@type", "chatMemberStatusMember"}}}};
    });
    ChatViewModel &m = open(world::kHikersChat);
    // Ends up with the last of Ivy's visible messages that is not a service notice.
    ChatMessagePtr ivy;
    for (const ChatMessagePtr &r : m.visibleMessages())
        if (r->senderId == world::kIvy && !r->isService)
            ivy = r;
    ASSERT_TRUE(ivy);
    // Name and role arrive after the message is shown and are written into the same record, so the
    // pointer held here sees them without a new lookup.
    ASSERT_TRUE(
        waitUntil([&] { return ivy->senderName == QString("Ivy Chen") && ivy->senderRole == MemberRole::admin; }));
    EXPECT_EQ(ivy->senderTitle, QString("Guide"));
    // Each sender is asked for once.
    QList<qint64> askedUsers;
    for (const FakeTdRequest &r : sent("getChatMember"))
        askedUsers << at(r.request, {"member_id", "user_id"}).toInteger();
    // A set drops duplicates, so equal sizes mean that no user was requested twice, however many
    // messages they sent.
    EXPECT_EQ(QSet<qint64>(askedUsers.cbegin(), askedUsers.cend()).size(), askedUsers.size());

    // The five messages pushed below get ids base + (n << 20) for n from 1 to 5, which puts them
    // after the existing history and in order. record(n) finds them again.
    const qint64 base = worldIds(world::kHikersChat).last();
    // A sender the service does not know.
    push(newMessage(textMessage(world::kHikersChat, base + (1 << 20), td::senderUser(424242), "Who am I")));
    // A join notice naming seven users, one unknown among the first five.
    const QJsonArray joined{world::kDana, world::kIvy, world::kJon, world::kKim, 999999, world::kLeo, world::kEli};
    QJsonObject join = textMessage(world::kHikersChat, base + (2 << 20), td::senderUser(world::kDana), "");
    // Replaces the empty text content, which turns the message into a join notice.
    join.insert("content", QJsonObject{{"@type", "messageChatAddMembers"}, {"member_user_ids", joined}});
    push(newMessage(join));
    // Unknown content, a reply to a deleted message, a forward from a hidden user.
    QJsonObject unknown = textMessage(world::kHikersChat, base + (3 << 20), td::senderUser(world::kJon), "");
    unknown.insert("content", QJsonObject{{"@type", "messageSomethingFromTheFuture"}});
    push(newMessage(unknown));
    push(newMessage(textMessage(
        world::kHikersChat, base + (4 << 20), td::senderUser(world::kJon), "Replying",
        {{"reply_to",
          QJsonObject{
              {"@type", "messageReplyToMessage"}, {"chat_id", world::kHikersChat}, {"message_id", 7 << 20}}}})));
    push(newMessage(textMessage(
        world::kHikersChat, base + (5 << 20), td::senderUser(world::kJon), "Passed on",
        {{"forward_info",
          QJsonObject{{"@type", "messageForwardInfo"},
                      {"date", 1},
                      {"origin", QJsonObject{{"@type", "messageOriginHiddenUser"}, {"sender_name", "Anonymous"}}}}}})));
    // The step is widened to 64 bits before the shift, to match the width of message ids.
    auto record = [&](int step) { return m.messageById(base + (qint64(step) << 20)); };
    // Updates are handled in the order pushed, so once the fifth message is there the first four
    // are too, and record() can be dereferenced for them.
    ASSERT_TRUE(waitUntil([&] { return record(5) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return record(1)->senderName == t("chatUserFallbackName", {{"value1", "424242"}}); }));
    // Of the first five users, 999999 has no name and is left out, leaving four names. The
    // remaining number is 7 - 4 = 3: the unknown user, Leo and Eli.
    const QString expectedJoin = ChatTexts::joinedText({"Dana Cole", "Ivy Chen", "Jon Reyes", "Kim Novak"}, 3);
    EXPECT_TRUE(waitUntil([&] { return record(2)->text == expectedJoin; })) << record(2)->text.toStdString();
    EXPECT_GE(m.messages()->rowOf(record(3)->id), 0);
    EXPECT_FALSE(record(3)->text.isEmpty()) << "unknown content shows a placeholder";
    // A value that is present but empty means the lookup finished and found nothing, while no
    // value means it has not finished. Waiting for has_value() tells the two apart.
    EXPECT_TRUE(waitUntil([&] { return record(4)->replyToText.has_value(); }));
    EXPECT_EQ(record(4)->replyToText, QString());
    EXPECT_EQ(record(5)->forwardSenderName, QString("Anonymous"));
}

TEST_F(ConversationTest, ReplyPreviewsAndForwardNamesInAPrivateChat)
{
    ChatViewModel &m = open(world::kDanaChat);
    // Down to the reply (134), but not to the clip it quotes (124).
    while (!m.messageById(messageId(134)))
        ASSERT_TRUE(awaitTask(m.loadOlder()));
    // With the quoted clip not loaded, its text can only come from a request.
    ASSERT_FALSE(m.messageById(messageId(124)));
    const ChatMessagePtr reply = m.messageById(messageId(134));
    ASSERT_TRUE(waitUntil([&] { return reply->replyToText == QString("Short clip"); }));
    ASSERT_EQ(sent("getRepliedMessage").size(), 1);
    // The request names the message that replies (134), not the one it quotes (124).
    EXPECT_EQ(sent("getRepliedMessage").first().request.value("message_id").toInteger(), messageId(134));
    EXPECT_TRUE(waitUntil([&] { return reply->replyToSenderName == QString("Dana Cole"); }));
    const ChatMessagePtr forward = m.messageById(messageId(135));
    EXPECT_TRUE(waitUntil([&] { return forward->forwardSenderName == QString("Daily News"); }));
    // No sender lookups in a private chat.
    EXPECT_TRUE(sent("getChatMember").isEmpty());
    // A jump that brings both in needs no request for the quote.
    const qsizetype asked = sent("getRepliedMessage").size();
    // The window around 130 holds both the quote and the reply, so the preview can be filled from
    // loaded messages. The reply is looked up again afterwards because a jump may replace the
    // records.
    ASSERT_TRUE(awaitTask(m.loadAroundMessage(messageId(130))));
    settle();
    EXPECT_EQ(m.messageById(messageId(134))->replyToText, QString("Short clip"));
    EXPECT_EQ(sent("getRepliedMessage").size(), asked);
}

TEST_F(ConversationTest, ChatActionsInTheSubtitleExpireOnTheClock)
{
    // Set before a chat is opened, so that actions expire only when the test advances the clock
    // and not in real time.
    Clock::setShared(&ManualClock::instance());
    ChatViewModel &group = open(world::kHikersChat);
    // The subtitle will name Ivy, so her name must be cached before her action is checked.
    ASSERT_TRUE(waitUntil([&] { return group.cachedSender(world::kIvy).has_value(); }));
    fake.world().pushChatAction(world::kHikersChat, world::kIvy, QJsonObject{{"@type", "chatActionTyping"}});
    fake.world().pushChatAction(world::kHikersChat, world::kJon,
                                QJsonObject{{"@type", "chatActionRecordingVoiceNote"}});
    ASSERT_TRUE(waitUntil([&] { return group.chatActions().size() == 2; }));
    // Two people acting at once are shown as a number, even though their actions differ; a single
    // one is shown by name with the action.
    EXPECT_EQ(group.subtitle(), t("chatPeopleDoingAction", {{"value1", "2"}}));
    // Five seconds in, the actions still hold. The two more below make seven, past the expiry,
    // with no cancel sent for Ivy.
    ManualClock::instance().advance(std::chrono::seconds(5));
    settle();
    EXPECT_TRUE(group.hasActiveChatAction());
    // Cancels only Jon's action; Ivy's stays with its original start time.
    fake.world().pushChatAction(world::kHikersChat, world::kJon, QJsonObject{{"@type", "chatActionCancel"}});
    ASSERT_TRUE(waitUntil([&] { return group.chatActions().size() == 1; }));
    EXPECT_EQ(group.subtitle(), t("chatUserTyping", {{"value1", "Ivy Chen"}}));
    ManualClock::instance().advance(std::chrono::seconds(2));
    EXPECT_TRUE(waitUntil([&] { return !group.hasActiveChatAction(); }));
    EXPECT_EQ(group.subtitle(), "");
    // The tester watches the first chat's message list, so it goes before the view model. The
    // group reference is not usable after this.
    tester.reset();
    model.reset();

    ChatViewModel &dana = open(world::kDanaChat);
    fake.world().pushChatAction(world::kDanaChat, world::kDana, QJsonObject{{"@type", "chatActionTyping"}});
    ASSERT_TRUE(waitUntil([&] { return dana.hasActiveChatAction(); }));
    // A private chat keeps the online status in front and leaves out the name, since only the peer
    // can be typing.
    EXPECT_EQ(dana.subtitle(), t("chatOnline") + " · " + t("chatTyping"));
    // Advancing by exactly the expiry time is enough to end the action, after which the subtitle
    // falls back to the status alone.
    ManualClock::instance().advance(ChatViewModel::kChatActionExpiry);
    EXPECT_TRUE(waitUntil([&] { return !dana.hasActiveChatAction(); }));
    EXPECT_EQ(dana.subtitle(), t("chatOnline"));
}
