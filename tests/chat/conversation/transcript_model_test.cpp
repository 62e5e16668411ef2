#include "chat/conversation/transcript_model.h"
#include "conversation_fixture.h"

#include <QJsonDocument>

namespace {

QStringList rowKeys(const TranscriptModel &t)
{
    QStringList keys;
    for (int r = 0; r < t.rowCount(); ++r)
        keys << t.data(t.index(r), TranscriptModel::KeyRole).toString();
    return keys;
}

// The rows as grouping the whole shown list anew makes them, newest first.
void expectRowsAsGrouped(const TranscriptModel &t, const ChatViewModel &m, const char *step)
{
    const QList<TranscriptEntry> all
        = TranscriptGrouping::group(m.visibleMessages(), {m.unreadCount(), m.lastReadInboxId()});
    ASSERT_EQ(t.count(), all.size()) << step;
    for (int r = 0; r < t.count(); ++r) {
        const TranscriptEntry &want = all.at(all.size() - 1 - r);
        const TranscriptEntry &row = t.entryAt(r);
        EXPECT_EQ(row.key(), want.key()) << step << " row " << r;
        EXPECT_EQ(row.index, want.index) << step << " row " << r;
        EXPECT_EQ(row.unreadDivider, want.unreadDivider) << step << " row " << r;
        EXPECT_EQ(row.dateSeparator, want.dateSeparator) << step << " row " << r;
        EXPECT_EQ(row.repeatTail, want.repeatTail) << step << " row " << r;
        EXPECT_EQ(row.groupedWithPrevious, want.groupedWithPrevious) << step << " row " << r;
    }
}

} // namespace

// New messages and a moved read boundary regroup only the newest rows, yet leave every row as
// a whole regroup would: the "+1" moves to the newest message, the divider goes once the
// messages are read, and the older rows see no change.
TEST_F(ConversationTest, TranscriptRegroupsOnlyTheNewestRows)
{
    ChatViewModel &m = open(world::kDanaChat, true);
    TranscriptModel transcript;
    QAbstractItemModelTester rowsTester(&transcript, QAbstractItemModelTester::FailureReportingMode::Fatal);
    transcript.setChat(&m);
    const int dividerBefore = transcript.unreadDividerRow();
    ASSERT_GE(dividerBefore, 0);
    const TranscriptModel::WorkCounts before = transcript.workCounts();
    QSignalSpy changes(&transcript, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&transcript, &QAbstractItemModel::modelReset);
    const int rowsBefore = transcript.count();
    const auto incoming = [&](const char *text, qint64 sender) {
        fake.world().pushIncomingMessage(world::kDanaChat, td::senderUser(sender),
                                         td::textContent(td::formattedText(text)));
    };
    incoming("Are you there?", world::kDana);
    incoming("Hello", world::kDana);
    incoming("Hello", world::kDana);
    settle();
    // The transcript takes them in with its own next flush.
    ASSERT_TRUE(waitUntil([&] { return transcript.count() == rowsBefore + 3; })) << transcript.count();
    expectRowsAsGrouped(transcript, m, "three new messages");
    EXPECT_TRUE(transcript.entryAt(0).repeatTail);
    // The new rows and the one before them, and the divider's row as they are read.
    for (const QList<QVariant> &change : std::as_const(changes))
        EXPECT_LE(change.at(0).toModelIndex().row(), std::max(3, dividerBefore + 4));

    changes.clear();
    const int dividerRow = transcript.unreadDividerRow();
    fake.world().pushReadElsewhere(world::kDanaChat);
    ASSERT_TRUE(waitUntil([&] { return transcript.unreadDividerRow() < 0; }));
    expectRowsAsGrouped(transcript, m, "read elsewhere");
    for (const QList<QVariant> &change : std::as_const(changes))
        EXPECT_LE(change.at(0).toModelIndex().row(), dividerRow + 1);

    const int rowsAfterRead = transcript.count();
    incoming("And now?", world::kDana);
    incoming("Me again", world::kMe);
    settle();
    ASSERT_TRUE(waitUntil([&] { return transcript.count() == rowsAfterRead + 2; })) << transcript.count();
    expectRowsAsGrouped(transcript, m, "more after the read");

    const TranscriptModel::WorkCounts after = transcript.workCounts();
    EXPECT_EQ(after.regroups, before.regroups);
    EXPECT_GT(after.tailRegroups, before.tailRegroups);
    EXPECT_TRUE(resets.isEmpty());
}

// The rows follow the chat's messages as inserts at the right end, never a reset: an older
// page lands after the last row (the top of a bottom-to-top list), a new message at row 0,
// and a read state change only changes the rows it touches.
TEST_F(ConversationTest, TranscriptRowsFollowTheWindowWithoutResets)
{
    ChatViewModel &m = open(world::kDanaChat, true);
    TranscriptModel transcript;
    QAbstractItemModelTester rowsTester(&transcript, QAbstractItemModelTester::FailureReportingMode::Fatal);
    transcript.setChat(&m);
    const QList<TranscriptEntry> entries
        = TranscriptGrouping::group(m.visibleMessages(), {m.unreadCount(), m.lastReadInboxId()});
    ASSERT_EQ(transcript.count(), entries.size());
    EXPECT_EQ(transcript.firstMessageIdAt(0), entries.last().first()->id);
    EXPECT_EQ(transcript.lastMessageIdAt(transcript.count() - 1), m.visibleMessages().first()->id);
    // Every message is found in its row.
    for (const ChatMessagePtr &message : m.visibleMessages()) {
        const int row = transcript.rowOfMessage(message->id);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(transcript.entryAt(row).contains(message->id));
    }
    EXPECT_EQ(transcript.rowOfMessage(1), -1);
    // The standard chat has unread messages: one divider.
    ASSERT_GT(m.unreadCount(), 0);
    const int dividerRow = transcript.unreadDividerRow();
    ASSERT_GE(dividerRow, 0);

    QSignalSpy resets(&transcript, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&transcript, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&transcript, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&transcript, &QAbstractItemModel::dataChanged);
    const QStringList keysBefore = rowKeys(transcript);
    const int rowsBefore = transcript.count();
    ASSERT_TRUE(awaitTask(m.loadOlder()));
    ASSERT_GT(transcript.count(), rowsBefore);
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_EQ(inserts.first().at(1).toInt(), rowsBefore);
    EXPECT_EQ(removals.size(), 0);
    // The rows that were there keep their keys; the old oldest one may regroup with the new page.
    EXPECT_EQ(rowKeys(transcript).mid(0, rowsBefore - 1), keysBefore.mid(0, rowsBefore - 1));
    EXPECT_LE(changes.size(), 1);

    // Read elsewhere: the divider goes by a change of its row.
    inserts.clear();
    changes.clear();
    fake.world().pushReadElsewhere(world::kDanaChat);
    ASSERT_TRUE(waitUntil([&] { return transcript.unreadDividerRow() < 0; }));
    EXPECT_TRUE(inserts.isEmpty());
    EXPECT_EQ(removals.size(), 0);
    EXPECT_FALSE(changes.isEmpty());
    inserts.clear();
    changes.clear();
    fake.world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana),
                                     td::textContent(td::formattedText("One more")));
    ASSERT_TRUE(waitUntil([&] { return !inserts.isEmpty(); }));
    EXPECT_EQ(inserts.first().at(1).toInt(), 0);
    EXPECT_EQ(transcript.firstMessageIdAt(0), m.visibleMessages().last()->id);

    EXPECT_EQ(resets.size(), 0);

    // No source: no rows.
    transcript.setChat(nullptr);
    EXPECT_EQ(transcript.count(), 0);
}

// The own messages show the user's own photo once the model knows it.
TEST_F(ConversationTest, OwnBubblesCarryTheUsersPhoto)
{
    ChatViewModel &m = open(world::kDanaChat, true);
    ASSERT_TRUE(waitUntil([&] { return m.myPhoto().has_value(); }));
    TranscriptModel transcript;
    transcript.setChat(&m);
    const ChatMessagePtr own = [&] {
        for (const ChatMessagePtr &message : m.visibleMessages())
            if (message->isOutgoing)
                return message;
        return ChatMessagePtr();
    }();
    ASSERT_TRUE(own);
    const int row = transcript.rowOfMessage(own->id);
    auto *bubble = qobject_cast<MessageBubbleModel *>(
        transcript.data(transcript.index(row), TranscriptModel::BubbleRole).value<QObject *>());
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->avatarFileId(), QString::number(m.myPhoto()->id));
}

namespace {

// One private chat far longer than the rows whose bubbles are kept.
class LongTranscriptTest : public ConversationTest {
protected:
    static constexpr qint64 kPeer = 100002;
    QJsonObject world() override
    {
        WorldBuilder::UserSpec me;
        me.id = world::kMe;
        me.firstName = QStringLiteral("Alex");
        WorldBuilder b(me);
        WorldBuilder::UserSpec peer;
        peer.id = kPeer;
        peer.firstName = QStringLiteral("Dana");
        b.addUser(peer);
        b.addPrivateChat(kPeer);
        b.addTextMessages(kPeer, 3 * TranscriptModel::kKeptRows, {kPeer, world::kMe}, QStringLiteral("Talk"));
        return b.build();
    }
};

} // namespace

// Bubble models are made when the view asks for a row and given up by rows it has not asked
// for lately: a long scroll keeps a bounded number, and a row asked for again gets a fresh
// bubble of its own message.
TEST_F(LongTranscriptTest, BubblesAreMadeOnDemandAndBoundedByTheView)
{
    ChatViewModel &m = open(kPeer, true);
    TranscriptModel transcript;
    transcript.setChat(&m);
    while (transcript.count() < 2 * TranscriptModel::kKeptRows && m.canLoadOlder())
        ASSERT_TRUE(awaitTask(m.loadOlder()));
    ASSERT_GE(transcript.count(), 2 * TranscriptModel::kKeptRows);
    EXPECT_EQ(transcript.builtRowCount(), 0);

    auto bubbleId = [&](int row) {
        auto *bubble = qobject_cast<MessageBubbleModel *>(
            transcript.data(transcript.index(row), TranscriptModel::BubbleRole).value<QObject *>());
        return bubble ? bubble->messageIdText().toLongLong() : 0;
    };
    const int limit = TranscriptModel::kKeptRows + TranscriptModel::kKeptRows / 4;
    for (int row = 0; row < transcript.count(); ++row) {
        ASSERT_EQ(bubbleId(row), transcript.firstMessageIdAt(row)) << "row " << row;
        ASSERT_LE(transcript.builtRowCount(), limit);
    }
    // The newest rows were given up on the way; asked again, they come back.
    EXPECT_EQ(bubbleId(0), transcript.firstMessageIdAt(0));
    EXPECT_EQ(bubbleId(transcript.count() - 1), transcript.firstMessageIdAt(transcript.count() - 1));
    EXPECT_LE(transcript.builtRowCount(), limit);
}

namespace {

QJsonObject reactionCountUpdate(qint64 chatId, qint64 messageId, int count)
{
    const QJsonObject reaction{{"@type", "messageReaction"},
                               {"type", QJsonObject{{"@type", "reactionTypeEmoji"}, {"emoji", "👍"}}},
                               {"total_count", count},
                               {"is_chosen", false}};
    return {
        {"@type", "updateMessageInteractionInfo"},
        {"chat_id", chatId},
        {"message_id", messageId},
        {"interaction_info",
         QJsonObject{{"@type", "messageInteractionInfo"},
                     {"reactions", QJsonObject{{"@type", "messageReactions"}, {"reactions", QJsonArray{reaction}}}}}}};
}

} // namespace

// A reaction count, an edit mark or a new inline keyboard of a shown message is patched into
// its row's bubble: the same bubble notifies what changed, the row signals nothing and the
// rows are not regrouped. Changes that arrive together are applied once, at the next frame.
TEST_F(ConversationTest, MessageChangesPatchTheRowsBubbleOncePerFrame)
{
    ChatViewModel &m = open(world::kDanaChat, true);
    TranscriptModel transcript;
    QAbstractItemModelTester rowsTester(&transcript, QAbstractItemModelTester::FailureReportingMode::Fatal);
    transcript.setChat(&m);
    auto bubbleAt = [&](int row) {
        return qobject_cast<MessageBubbleModel *>(
            transcript.data(transcript.index(row), TranscriptModel::BubbleRole).value<QObject *>());
    };
    MessageBubbleModel *bubble = bubbleAt(0);
    ASSERT_TRUE(bubble);
    const qint64 id = bubble->messageIdText().toLongLong();
    ASSERT_TRUE(bubble->reactions().isEmpty());
    ASSERT_TRUE(bubble->buttonRows().isEmpty());
    QSignalSpy reactions(bubble, &MessageBubbleModel::reactionsChanged);
    QSignalSpy edited(bubble, &MessageBubbleModel::isEditedChanged);
    QSignalSpy buttons(bubble, &MessageBubbleModel::buttonRowsChanged);
    QSignalSpy changes(&transcript, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(&transcript, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&transcript, &QAbstractItemModel::rowsRemoved);
    const TranscriptModel::WorkCounts before = transcript.workCounts();

    // Ten counts in one go: nothing shows before the frame, then the last count, once.
    for (int count = 1; count <= 10; ++count)
        client->updates().deliver(reactionCountUpdate(world::kDanaChat, id, count));
    EXPECT_TRUE(bubble->reactions().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !bubble->reactions().isEmpty(); }));
    EXPECT_EQ(bubble->reactions().first().value<BubbleReactionItem>().count, 10);
    EXPECT_EQ(reactions.size(), 1);

    // An edit, then an inline keyboard on the edited message, a change no row role shows.
    client->updates().deliver(
        {{"@type", "updateMessageEdited"}, {"chat_id", world::kDanaChat}, {"message_id", id}, {"edit_date", 1}});
    ASSERT_TRUE(waitUntil([&] { return bubble->isEdited(); }));
    const QJsonObject keyboard = QJsonDocument::fromJson(R"({"@type":"replyMarkupInlineKeyboard","rows":[[
        {"@type":"inlineKeyboardButton","text":"Open","type":{"@type":"inlineKeyboardButtonTypeUrl","url":"https://example.org"}}]]})")
                                     .object();
    client->updates().deliver({{"@type", "updateMessageEdited"},
                               {"chat_id", world::kDanaChat},
                               {"message_id", id},
                               {"edit_date", 2},
                               {"reply_markup", keyboard}});
    ASSERT_TRUE(waitUntil([&] { return !bubble->buttonRows().isEmpty(); }));
    EXPECT_EQ(edited.size(), 1);
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_EQ(reactions.size(), 1);

    EXPECT_EQ(bubbleAt(0), bubble);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(inserts.isEmpty());
    EXPECT_TRUE(removals.isEmpty());
    const TranscriptModel::WorkCounts after = transcript.workCounts();
    EXPECT_EQ(after.regroups, before.regroups);
    EXPECT_EQ(after.rebuiltRows, before.rebuiltRows);
    EXPECT_GE(after.patchedBubbles, before.patchedBubbles + 3);
}
