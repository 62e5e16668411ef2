// The read-later inbox over the scripted world: its rows follow the store, opening marks an
// item read and leads to its message or to the unavailable question, and swipes remove.
#include "chat/conversation/conversation_fixture.h"
#include "read_later/read_later_actions.h"
#include "read_later/read_later_inbox_model.h"
#include "read_later/read_later_store.h"
#include "support/recording_prompts.h"

namespace {

using namespace world;

// Fixture with a real store over the test's preferences and prompts that record what is asked. The
// inbox is built on demand, so a test can fill the store before the model first reads it.
class ReadLaterInboxTest : public ConversationTest {
protected:
    void SetUp() override
    {
        ConversationTest::SetUp();
        store.initialize(prefs);
    }
    // Taken down against the order of use: the tester watches the inbox, and the inbox was given
    // the base's client.
    void TearDown() override
    {
        inboxTester.reset();
        inbox.reset();
        ConversationTest::TearDown();
    }
    ReadLaterInboxModel &makeInbox()
    {
        inbox = std::make_unique<ReadLaterInboxModel>(&store, client.get(), &prompts);
        // The tester follows the model's signals during the whole test, and in fatal mode a row
        // change announced wrongly ends the run.
        inboxTester = std::make_unique<QAbstractItemModelTester>(inbox.get(),
                                                                 QAbstractItemModelTester::FailureReportingMode::Fatal);
        return *inbox;
    }
    QVariant role(int row, ReadLaterInboxModel::Role r) const { return inbox->data(inbox->index(row), r); }
    qint64 lastMessageOf(qint64 chatId) const { return fake.world().history(chatId).last().value("id").toInteger(); }

    ReadLaterStore store;
    RecordingPrompts prompts;
    std::unique_ptr<ReadLaterInboxModel> inbox;
    std::unique_ptr<QAbstractItemModelTester> inboxTester;
};

} // namespace

TEST_F(ReadLaterInboxTest, RowsFollowTheStoreWithPlaceholdersAndNoReset)
{
    // Empty title and preview and a zero date are the values that the placeholders below stand in
    // for.
    store.add({kDanaChat, 1, "", "", 0, 1, false});
    ReadLaterInboxModel &m = makeInbox();
    // Made before the first change and read at the very end, so it covers the inserts, the read
    // mark and the removal.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(role(0, ReadLaterInboxModel::TitleRole).toString(), "Chat");
    EXPECT_EQ(role(0, ReadLaterInboxModel::PreviewRole).toString(), "No preview");
    EXPECT_EQ(role(0, ReadLaterInboxModel::DateRole).toString(), "");
    EXPECT_FALSE(role(0, ReadLaterInboxModel::ReadRole).toBool());

    store.add({kEliChat, 2, "Eli", "See you", 1700000000, 2, false});
    ASSERT_EQ(m.rowCount(), 2);
    // The later item goes on top and pushes the first one down to row 1, where the read mark is
    // expected below.
    EXPECT_EQ(role(0, ReadLaterInboxModel::TitleRole).toString(), "Eli");
    EXPECT_FALSE(role(0, ReadLaterInboxModel::DateRole).toString().isEmpty());
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    store.markRead(kDanaChat, 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_TRUE(role(1, ReadLaterInboxModel::ReadRole).toBool());
    store.remove(kEliChat, 2);
    EXPECT_EQ(m.rowCount(), 1);
    // A saved photo with no caption shows the photo label, not its stored content type.
    store.add({kEliChat, 3, "Eli", "[messagePhoto]", 1700000000, 3, false});
    EXPECT_EQ(role(0, ReadLaterInboxModel::PreviewRole).toString(), "[Image]");
    EXPECT_EQ(resets.count(), 0);
}

// A stored title or preview that would reverse itself shows as it is spelled.
TEST_F(ReadLaterInboxTest, DirectionControlsDoNotReorderTheRow)
{
    // U+202E makes the text after it run right to left, so "gnp.exe" would look like "exe.png".
    // The row drops the control and keeps the other characters in their order. The escape takes
    // exactly four digits, so the "f" after it is text.
    store.add({kEliChat, 4, QString("\u202Egnp.exe"), QString("[File] invoice\u202Efdp.exe"), 1700000000, 4, false});
    makeInbox();
    EXPECT_EQ(role(0, ReadLaterInboxModel::TitleRole).toString(), "gnp.exe");
    EXPECT_EQ(role(0, ReadLaterInboxModel::PreviewRole).toString(), "[File] invoicefdp.exe");
}

TEST_F(ReadLaterInboxTest, OpeningMarksReadThenOpensTheMessageInItsChat)
{
    const qint64 messageId = lastMessageOf(kDanaChat);
    store.add({kDanaChat, messageId, "Dana", "hi", 0, 1, false});
    ReadLaterInboxModel &m = makeInbox();
    QSignalSpy opened(&m, &ReadLaterInboxModel::openChat);
    // Holding the answer back leaves a gap in which the item must already be read while the chat
    // is not yet opened.
    fake.delay("getMessage", 100);
    m.openItem(kDanaChat, messageId);
    // Read before the look-up answers.
    EXPECT_TRUE(store.items().first().read);
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(opened.at(0).at(0).toLongLong(), kDanaChat);
    EXPECT_EQ(opened.at(0).at(1).toString(), "Dana");
    EXPECT_EQ(opened.at(0).at(2).toLongLong(), messageId);
    const QJsonObject request = sent("getMessage").last().request;
    EXPECT_EQ(request.value("chat_id").toInteger(), kDanaChat);
    EXPECT_EQ(request.value("message_id").toInteger(), messageId);
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(ReadLaterInboxTest, AMissingOrLateMessageAsksToRemoveAndDecliningKeepsTheReadItem)
{
    // An id 52,428,800 past the last one in the history, so the look-up finds no message.
    const qint64 gone = lastMessageOf(kEliChat) + (1 << 20) * 50;
    const qint64 late = lastMessageOf(kDanaChat);
    store.add({kEliChat, gone, "Eli", "gone", 0, 1, false});
    store.add({kDanaChat, late, "Dana", "late", 0, 2, false});
    ReadLaterInboxModel &m = makeInbox();
    QSignalSpy opened(&m, &ReadLaterInboxModel::openChat);

    // Declined: the item stays, read.
    prompts.answers = {false};
    m.openItem(kEliChat, gone);
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 1; }));
    EXPECT_EQ(prompts.questions.last(), "readLaterUnavailableTitle");
    EXPECT_EQ(prompts.messages.last(), "readLaterUnavailableBody");
    EXPECT_TRUE(prompts.allDestructive);
    // Gives a wrong removal time to happen, so that finding the item still there means something.
    settle();
    EXPECT_TRUE(store.contains(kEliChat, gone));
    // Opening marked the first item read even though it was kept; the one left unread is the
    // second.
    EXPECT_EQ(store.unreadCount(), 1);

    // An answer that does not come within 8 seconds counts as missing; confirmed: removed.
    Clock::setShared(&ManualClock::instance());
    fake.neverAnswer("getMessage");
    prompts.answers = {true};
    m.openItem(kDanaChat, late);
    settle();
    // Still only the earlier question: an unanswered look-up asks nothing before the limit is
    // reached.
    EXPECT_EQ(prompts.questions.size(), 1);
    ManualClock::instance().advance(ReadLaterInboxModel::kLookupLimit);
    ASSERT_TRUE(waitUntil([&] { return prompts.questions.size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !store.contains(kDanaChat, late); }));
    // The row left is the item whose removal was declined.
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ReadLaterInboxTest, OnlyADragFarEnoughTowardTheLeadingEdgeRemoves)
{
    store.add({kDanaChat, 1, "Dana", "x", 0, 1, false});
    ReadLaterInboxModel &m = makeInbox();
    // The sign of the drag gives its direction and the last number is what it is measured against:
    // -100 of 400, a quarter, is refused, and -200, a half, removes. The exact threshold between
    // them is not fixed here.
    EXPECT_FALSE(m.swipeReleased(kDanaChat, 1, 300, 400)); // toward the trailing edge
    EXPECT_FALSE(m.swipeReleased(kDanaChat, 1, -100, 400)); // not far enough
    EXPECT_TRUE(prompts.toasts.isEmpty());
    EXPECT_TRUE(m.swipeReleased(kDanaChat, 1, -200, 400));
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(prompts.toasts, QStringList{"readLaterRemoved"});
}

TEST_F(ReadLaterInboxTest, SavingFromTheConversationUsesItsMessageAndTitleAndSaysWhenItWasThere)
{
    ChatViewModel &chat = open(kDanaChat);
    const ChatMessagePtr last = chat.messageById(lastMessageOf(kDanaChat));
    ASSERT_TRUE(last);
    ReadLaterActions actions(&store);
    QSignalSpy saved(&actions, &ReadLaterActions::saved);
    QSignalSpy unread(&actions, &ReadLaterActions::unreadCountChanged);
    actions.save(nullptr, &chat, kDanaChat, last->id);
    // The same save again on purpose: it is reported with another text, but adds no item, so the
    // unread count changes once for the two calls.
    actions.save(nullptr, &chat, kDanaChat, last->id);
    ASSERT_EQ(saved.count(), 2);
    EXPECT_EQ(saved.at(0).at(0).toString(), "readLaterAdded");
    EXPECT_EQ(saved.at(1).at(0).toString(), "readLaterAlreadyAdded");
    EXPECT_EQ(unread.count(), 1);
    EXPECT_EQ(actions.unreadCount(), 1);
    const ReadLaterItem item = store.items().first();
    EXPECT_EQ(item.chatTitle, chat.title());
    // Compared with previewOf on the same message and not with fixed text, so the test holds
    // whatever the scripted message says.
    EXPECT_EQ(item.preview, ReadLaterItem::previewOf(last->text, last->contentType));
    EXPECT_EQ(item.date, last->date);

    // Survives a restart over the same preferences.
    ReadLaterStore after;
    after.initialize(prefs);
    EXPECT_EQ(after.items(), store.items());
}
