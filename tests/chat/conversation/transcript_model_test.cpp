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

    inserts.clear();
    changes.clear();
    fake.world().pushIncomingMessage(world::kDanaChat, td::senderUser(world::kDana), td::textContent(td::formattedText("One more")));
    ASSERT_TRUE(waitUntil([&] { return !inserts.isEmpty(); }));
    EXPECT_EQ(inserts.first().at(1).toInt(), 0);
    EXPECT_EQ(transcript.firstMessageIdAt(0), m.visibleMessages().last()->id);

    // Read elsewhere: the divider goes by a change of its row.
    inserts.clear();
    changes.clear();
    fake.world().pushReadElsewhere(world::kDanaChat);
    ASSERT_TRUE(waitUntil([&] { return transcript.unreadDividerRow() < 0; }));
    EXPECT_TRUE(inserts.isEmpty());
    EXPECT_EQ(removals.size(), 0);
    EXPECT_FALSE(changes.isEmpty());
    EXPECT_EQ(resets.size(), 0);

    // Another source resets once; none empties the rows.
    transcript.setChat(nullptr);
    EXPECT_EQ(transcript.count(), 0);
}
