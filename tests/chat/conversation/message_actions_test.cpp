// The message actions on a window of their own, without a conversation: what each asks of
// TDLib and what a refusal puts back.
#include "chat/conversation/history_window.h"
#include "chat/conversation/message_actions.h"
#include "chat/conversation/message_sender.h"
#include "conversation_fixture.h"
#include "tdlib/td_error.h"

namespace {

// An error answer in TDLib's JSON shape, for the fake to return in place of a result. Awaiting the
// call then throws TdError, which refused() catches.
QJsonObject refusal(const char *message) { return {{"@type", "error"}, {"code", 400}, {"message", message}}; }

// Runs the task to its end and tells whether TDLib turned it down. Only TdError counts; any other
// exception goes through and fails the test. The task is used up by the call.
bool refused(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const TdError &) {
        return true;
    }
    return false;
}

} // namespace

// Builds a HistoryWindow and MessageActions directly over the client and never opens a chat model.
// Tests compare the window's records with the requests the fake received.
class MessageActionsTest : public ConversationTest {
protected:
    void SetUp() override
    {
        ConversationTest::SetUp();
        window = std::make_unique<HistoryWindow>(client.get(), world::kDanaChat);
        actions = std::make_unique<MessageActions>(client.get(), window.get());
        window->start();
        // The tests take records from the ends of the window without checking, so a failed first
        // load stops them here.
        ASSERT_TRUE(awaitTask(window->loadLatest()));
    }
    void TearDown() override
    {
        // The actions hold a plain pointer to the window, so they go first.
        actions.reset();
        window.reset();
        ConversationTest::TearDown();
    }
    // Being idle here also means that this window has no arrivals waiting. The null check covers
    // the time before SetUp has built the window and after TearDown has released it.
    bool modelIdle() const override { return ConversationTest::modelIdle() && (!window || !window->arrivalsPending()); }
    std::unique_ptr<HistoryWindow> window;
    std::unique_ptr<MessageActions> actions;
};

TEST_F(MessageActionsTest, DeleteLeavesAtOnceAndComesBackOnRefusal)
{
    const qint64 last = window->all().last()->id;
    // Picked before anything is deleted, since positions shift once a record leaves. The window
    // needs at least two messages.
    const qint64 before = window->all().at(window->all().size() - 2)->id;
    // The handler captures this flag by reference, so changing it later turns refusals into
    // successes without registering a new handler.
    bool refuse = true;
    fake.respond("deleteMessages", [&](int, const QJsonObject &) -> std::optional<QJsonObject> {
        if (refuse)
            return refusal("MESSAGE_DELETE_FORBIDDEN");
        return QJsonObject{{"@type", "ok"}};
    });
    // Kept without awaiting it: a QCoro task runs at once up to its first suspension, so the
    // record is already gone while the answer is still outstanding.
    QCoro::Task<> refusedDelete = actions->deleteMessages({last});
    EXPECT_FALSE(window->byId(last)) << "the record leaves before TDLib answers";
    EXPECT_TRUE(refused(std::move(refusedDelete)));
    EXPECT_TRUE(window->byId(last));
    // The message must be back in the row list as well as in the id lookup; a row below 0 means it
    // is not shown.
    EXPECT_GE(window->rows()->rowOf(last), 0);

    refuse = false;
    EXPECT_FALSE(refused(actions->deleteMessages({before})));
    EXPECT_FALSE(window->byId(before));
    const QList<FakeTdRequest> asks = sent("deleteMessages");
    // One request per call: the refused delete was not tried again.
    ASSERT_EQ(asks.size(), 2);
    EXPECT_EQ(asks.last().request.value("chat_id").toInteger(), world::kDanaChat);
}

TEST_F(MessageActionsTest, EditAndChecklistRollBackOnRefusal)
{
    const ChatMessagePtr record = window->all().last();
    const QString oldText = record->text;
    // The test makes the local change itself, so that the record already shows the new text when
    // edit() is called.
    window->patch(record, [](ChatMessage &m) {
        m.text = QStringLiteral("Edited");
        m.isEdited = true;
    });
    fake.answer("editMessageText", refusal("MESSAGE_EDIT_TIME_EXPIRED"));
    const QJsonObject request{
        {"@type", "editMessageText"},
        {"chat_id", world::kDanaChat},
        {"message_id", record->id},
        {"input_message_content", QJsonObject{{"@type", "inputMessageText"}, {"text", td::formattedText("Edited")}}}};
    // The old text has to be passed in because the record no longer holds it. After the refusal
    // the record is back to that text and no longer marked as edited.
    EXPECT_TRUE(refused(actions->edit(record->id, request, QStringLiteral("Edited"), oldText, false)));
    EXPECT_EQ(window->byId(record->id)->text, oldText);
    EXPECT_FALSE(window->byId(record->id)->isEdited);

    // A task ticked by the card is unticked again.
    const ChatMessagePtr list = window->all().first();
    // The checklist starts with task 7 already ticked, the state after a tap on the card.
    MessageChecklist checklist;
    checklist.tasks.append(MessageChecklistTask{7, QStringLiteral("Pack"), true});
    window->patch(list, [&](ChatMessage &m) { m.checklist = checklist; });
    fake.answer("markChecklistTasksAsDone", refusal("MESSAGE_ID_INVALID"));
    EXPECT_TRUE(refused(actions->toggleChecklistTask(list, 7, true)));
    // Read through the same shared record and not looked up again, so the rollback has to reach
    // the object the card holds.
    EXPECT_FALSE(list->checklist->tasks.first().isCompleted);
}

TEST_F(MessageActionsTest, ReactPinForwardAndReportAskForTheWindowsChat)
{
    const ChatMessagePtr record = window->all().last();
    // Nothing is returned to await here, so the requests are examined only after settle().
    actions->react(record->id, QJsonObject{{"@type", "reactionTypeEmoji"}, {"emoji", "👍"}});
    // Whether the world lets this message be pinned is its own matter; the request is what counts here.
    refused(actions->pin(record));
    EXPECT_FALSE(refused(actions->forward(world::kEliChat, {record->id})));
    settle();
    for (const char *type : {"addMessageReaction", "pinChatMessage", "forwardMessages"}) {
        SCOPED_TRACE(type);
        const QList<FakeTdRequest> asks = sent(QString::fromLatin1(type));
        ASSERT_EQ(asks.size(), 1);
        const QJsonObject r = asks.first().request;
        // A forward names its source as from_chat_id, while the other two use chat_id. The
        // string_view makes the comparison go by content; two char pointers would be compared by
        // address.
        EXPECT_EQ(r.value(type == std::string_view("forwardMessages") ? "from_chat_id" : "chat_id").toInteger(),
                  world::kDanaChat);
    }
    fake.answer("reportChat", refusal("CHAT_ADMIN_REQUIRED"));
    // A refused report reaches the caller as TdError, so the caller can show it.
    EXPECT_TRUE(refused(actions->report(record)));
}

TEST_F(MessageActionsTest, ASenderWorksOverAWindowWithoutAConversation)
{
    // No composer, so no draft: the price goes on every request, the schedule date on the next one.
    MessageSender sender(client.get(), actions.get(), nullptr);
    // The price is a callback and not a number, so it can be asked for again with a later message;
    // both requests below carry 3.
    sender.setPrice([] { return qint64(3); });
    sender.setPendingScheduleDate(2'000'000'000);
    // Formatted text goes out with its spaces untouched, while the command below is trimmed to
    // "/help".
    EXPECT_EQ(sender.sendFormatted("  hello  "), MessageSender::SendResult::sent);
    sender.sendCommand(" /help ");
    ASSERT_TRUE(waitUntil([&] { return sent("sendMessage").size() == 2; }));
    const QJsonObject first = sent("sendMessage").at(0).request;
    const QJsonObject second = sent("sendMessage").at(1).request;
    EXPECT_EQ(first["chat_id"].toVariant().toLongLong(), world::kDanaChat);
    EXPECT_EQ(first["input_message_content"]["text"]["text"].toString(), "  hello  ");
    EXPECT_EQ(first["options"]["paid_message_star_count"].toInt(), 3);
    EXPECT_EQ(first["options"]["scheduling_state"]["send_date"].toInt(), 2'000'000'000);
    EXPECT_EQ(second["input_message_content"]["text"]["text"].toString(), "/help");
    EXPECT_EQ(second["options"]["paid_message_star_count"].toInt(), 3);
    // The date was used up by the first message; a sender that kept it would schedule the command
    // too.
    EXPECT_FALSE(second["options"].toObject().contains("scheduling_state"));

    // A refused poll is a toast, not a silent loss.
    fake.respond("sendMessage", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        // Only polls are refused; for other content the handler returns nullopt and so gives no
        // answer of its own.
        if (r["input_message_content"]["@type"].toString() == "inputMessagePoll")
            return refusal("POLL_FORBIDDEN");
        return std::nullopt;
    });
    QSignalSpy toasts(&sender, &MessageSender::toastRequested);
    // True says only that the request was accepted for sending. The refusal arrives later, as a
    // toast with a text key and TDLib's message.
    EXPECT_TRUE(sender.sendPoll("Lunch?", {"Soup", "Salad"}));
    ASSERT_TRUE(waitUntil([&] { return toasts.size() == 1; }));
    EXPECT_EQ(toasts.at(0).at(0).toString(), "composerSendFailed");
    EXPECT_EQ(toasts.at(0).at(1).toString(), "POLL_FORBIDDEN");
}
