#include "chat/conversation/transcript_model.h"
#include "conversation_fixture.h"

namespace {

QStringList rowKeys(const TranscriptModel &t)
{
    QStringList keys;
    for (int r = 0; r < t.rowCount(); ++r)
        keys << t.data(t.index(r), TranscriptModel::KeyRole).toString();
    return keys;
}

} // namespace

// The rows follow the chat's messages as inserts at the right end, never a reset: an older
// page lands after the last row (the top of a bottom-to-top list), a new message at row 0,
// and a read state change only changes the rows it touches.
TEST_F(ConversationTest, TranscriptRowsFollowTheWindowWithoutResets)
{
    ChatViewModel &m = open(world::kDanaChat, true);
    TranscriptModel transcript;
    QAbstractItemModelTester rowsTester(&transcript, QAbstractItemModelTester::FailureReportingMode::Fatal);
    transcript.setChat(&m);
    const QList<TranscriptEntry> entries = TranscriptGrouping::group(m.visibleMessages(), {m.unreadCount(), m.lastReadInboxId()});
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
    fake.world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana), td::textContent(td::formattedText("One more")));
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
    auto *bubble = qobject_cast<MessageBubbleModel *>(transcript.data(transcript.index(row), TranscriptModel::BubbleRole).value<QObject *>());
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
        auto *bubble = qobject_cast<MessageBubbleModel *>(transcript.data(transcript.index(row), TranscriptModel::BubbleRole).value<QObject *>());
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
