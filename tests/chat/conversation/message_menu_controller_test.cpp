// The message menu, selection mode and the openers over an open chat of the world.
#include "conversation_fixture.h"

#include "chat/conversation/message_menu_controller.h"
#include "chat/conversation/message_menu_delete_options.h"
#include "chat/conversation/reaction_picker_model.h"
#include "chat/conversation/selection_model.h"
#include "recording_backend.h"

namespace {

// Joins a menu and a selection over the opened Dana chat. Tests call the controller directly, with
// no view, and read results from four places: the opener's calls, the journal of requests, and the
// notices of the menu and of the selection.
class MenuTest : public ConversationTest {
protected:
    void SetUp() override
    {
        ConversationTest::SetUp();
        open(world::kDanaChat);
        selection = std::make_unique<SelectionModel>(model.get(), client.get());
        menu = std::make_unique<MessageMenuController>(model.get(), &opener, client.get());
        menu->setSelection(selection.get());
        // The spies collect over the whole test and are not cleared between steps, so tests look
        // at the last notice or count on the full list.
        notices = std::make_unique<QSignalSpy>(menu.get(), &MessageMenuController::notice);
        selectionNotices = std::make_unique<QSignalSpy>(selection.get(), &SelectionModel::notice);
        journal.clear();
    }
    void TearDown() override
    {
        // The menu was given the selection as a plain pointer, so it is released first; both go
        // before the base fixture drops the model they work on.
        menu.reset();
        selection.reset();
        ConversationTest::TearDown();
    }

    // The newest shown message that satisfies the condition.
    ChatMessagePtr find(const std::function<bool(const ChatMessage &)> &condition) const
    {
        const QList<ChatMessagePtr> &shown = model->visibleMessages();
        // The transcript runs from oldest to newest, so the reverse walk meets the newest match
        // first.
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if (condition(**it))
                return *it;
        }
        return nullptr;
    }
    ChatMessagePtr textMessage() const
    {
        // Unlike the search of the screen test, this one takes own messages too, as copy, reply
        // and forward work on either.
        return find([](const ChatMessage &m) { return m.isPlainText() && !m.isService && !m.text.isEmpty(); });
    }
    QStringList lastNotices(const QSignalSpy &spy) const
    {
        QStringList out;
        // The text to show is the first argument of a notice; the rest is of no interest here.
        for (const QList<QVariant> &args : spy)
            out << args.first().toString();
        return out;
    }

    // Answers of this type are refused with REFUSED while named here.
    void refuse(const QString &type, const QJsonObject &otherwise)
    {
        // The set is looked up at each request and not when the handler is registered. Clearing
        // refused later therefore switches the same handler over to the otherwise answer.
        fake.respond(type, [this, type, otherwise](int, const QJsonObject &) -> std::optional<QJsonObject> {
            if (refused.contains(type))
                return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "REFUSED"}};
            return otherwise;
        });
        refused.insert(type);
    }

    MenuJournal journal{fake};
    QSet<QString> refused;
    RecordingOpener opener;
    std::unique_ptr<SelectionModel> selection;
    std::unique_ptr<MessageMenuController> menu;
    std::unique_ptr<QSignalSpy> notices;
    std::unique_ptr<QSignalSpy> selectionNotices;
};

} // namespace

// Opening needs a message the transcript holds, and the menu does not outlive it.
TEST_F(MenuTest, OpensForAShownMessageAndClosesWhenItIsDeleted)
{
    const ChatMessagePtr m = textMessage();
    ASSERT_TRUE(m);
    menu->open(m->id, QRectF(10, 100, 300, 60));
    ASSERT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->messageId(), m->id);
    EXPECT_TRUE(menu->offered().contains(MessageAction::copy));
    EXPECT_TRUE(menu->offered().contains(MessageAction::multiSelect));
    EXPECT_TRUE(menu->showsReactions());
    // The rectangle ends at 100 + 60 = 160 and the block starts 8 below, at 168. A height of 800
    // leaves room, so it need not go above.
    EXPECT_DOUBLE_EQ(menu->blockTop(800), 168);

    // The failed open leaves the menu already on screen as it was, with its old message id.
    menu->open(123456789);
    EXPECT_EQ(menu->messageId(), m->id) << "an unknown message opens nothing";

    // Arrives as an update and not as an answer to a call, as when the message was deleted on
    // another device.
    push({{"@type", "updateDeleteMessages"},
          {"chat_id", world::kDanaChat},
          {"message_ids", QJsonArray{m->id}},
          {"is_permanent", true},
          {"from_cache", false}});
    // The update passes through the model before the menu hears of it, so the closing has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return !menu->isOpen(); }));
}

// An action ends in one of three ways: a call on the opener (copy), a request to TDLib (save) or a
// signal for the surrounding screen (reply, forward). The table covers the first two, and the two
// spies cover the third once the loop is over.
TEST_F(MenuTest, ActionsReachTheirTargets)
{
    const ChatMessagePtr m = textMessage();
    ASSERT_TRUE(m);
    // Both spies span all four cases, so one signal on each also shows that copy and save raise
    // neither.
    QSignalSpy requested(menu.get(), &MessageMenuController::actionRequested);
    QSignalSpy forward(menu.get(), &MessageMenuController::forwardRequested);
    struct Case {
        MessageAction action;
        QStringList opener;
        QStringList requests;
    } cases[] = {
        {MessageAction::copy, {"copy:" + m->text}, {}},
        {MessageAction::save, {}, {QStringLiteral("forward:%1:1").arg(world::kSavedMessages)}},
        {MessageAction::reply, {}, {}},
        {MessageAction::forward, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.action));
        // The recorders are shared by the cases; without clearing, each case would see the calls
        // of those before it.
        opener.calls.clear();
        journal.clear();
        menu->open(m->id);
        menu->perform(int(c.action));
        // Save is finished by an answer from TDLib; without settling, its request and notice might
        // not be there yet.
        settle();
        EXPECT_FALSE(menu->isOpen()) << "an action closes the menu";
        EXPECT_EQ(opener.calls, c.opener);
        EXPECT_EQ(journal.calls(), c.requests);
    }
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.first().at(0).toInt(), int(MessageAction::reply));
    ASSERT_EQ(forward.size(), 1);
    // One notice for the whole loop, from save. Copy reaches the opener without a notice of the
    // menu's own.
    EXPECT_EQ(lastNotices(*notices), QStringList{"Saved to Saved Messages"});

    // Save refused: the failure is shown.
    refuse("forwardMessages", {});
    menu->open(m->id);
    menu->perform(int(MessageAction::save));
    // The refusal comes back from the forward's answer.
    EXPECT_TRUE(waitUntil([&] {
        // value() with an index of -1 yields an empty string when no notice has come, so the
        // condition can be polled without a crash.
        return lastNotices(*notices).value(lastNotices(*notices).size() - 1) == u"Save failed: REFUSED";
    })) << lastNotices(*notices).join(u", ").toStdString();

    // An action the menu does not offer does nothing.
    menu->open(m->id);
    // A text message has no sticker set. The call is ignored, and the menu stays open because only
    // an action that is offered closes it.
    menu->perform(int(MessageAction::viewStickerSet));
    EXPECT_TRUE(menu->isOpen());
}

// Forwarding takes two steps: the action remembers the message and asks for a picker, then
// forwardTo() brings the chosen chat and uses the remembered message up.
TEST_F(MenuTest, ForwardThroughThePicker)
{
    const ChatMessagePtr m = textMessage();
    // Forwarding is allowed and copying is not. Dropping the sender turns a forward into a copy,
    // so the second case has to be turned down with the same message properties.
    fake.answer("getMessageProperties",
                QJsonObject{{"@type", "messageProperties"}, {"can_be_forwarded", true}, {"can_be_copied", false}});
    fake.answer("forwardMessages", QJsonObject{{"@type", "messages"}, {"total_count", 0}, {"messages", QJsonArray()}});
    struct Case {
        const char *name;
        bool removeSender;
        QString notice;
        // Counted from the start of the test: the second case expects 1 again because its request
        // must not be sent.
        int forwards;
    } cases[] = {
        {"forward", false, "Forwarded to Eli", 1},
        {"copy of a protected message", true, QString::fromUtf8("This message is protected and can’t be forwarded"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        menu->open(m->id);
        menu->perform(int(MessageAction::forward));
        menu->forwardTo(world::kEliChat, "Eli", false, c.removeSender);
        settle();
        EXPECT_EQ(sent("forwardMessages").size(), c.forwards);
        EXPECT_EQ(lastNotices(*notices).last(), c.notice);
    }
    // A picker answer without a Forward before it is dropped.
    menu->forwardTo(world::kEliChat, "Eli", false, false);
    settle();
    // Still the one request from the first case, as there was no remembered message left to send.
    EXPECT_EQ(sent("forwardMessages").size(), 1);
}

// Goes through the dialog's state three times: confirmed with a report, cancelled, and confirmed
// with a block alone. The parts share one test, so request counts carry over from one to the next.
TEST_F(MenuTest, DeleteThroughTheDialog)
{
    // An incoming message with a sender, since only then are there sender options to show.
    const ChatMessagePtr m = find([](const ChatMessage &x) { return !x.isOutgoing && !x.isService && x.senderId; });
    ASSERT_TRUE(m);
    menu->open(m->id);
    menu->perform(int(MessageAction::remove));
    ASSERT_TRUE(menu->deleteOptions());
    EXPECT_TRUE(menu->deleteOptions()->showSenderOptions());
    EXPECT_FALSE(menu->deleteOptions()->canDeleteAll()) << "no right to delete others' messages in a private chat";
    fake.answer("reportChat", QJsonObject{{"@type", "reportChatResultOk"}});
    menu->deleteOptions()->setReportSpam(true);
    journal.clear();
    menu->confirmDelete();
    settle();
    EXPECT_FALSE(menu->deleteOptions());
    // The report goes first, while the message it names still exists in the chat.
    EXPECT_EQ(journal.calls(),
              (QStringList{QStringLiteral("report:%1").arg(m->id), QStringLiteral("delete:%1").arg(m->id)}));
    EXPECT_EQ(lastNotices(*notices).last(), "Done");
    // The chat removed it at once, and the world confirmed.
    EXPECT_FALSE(model->messageById(m->id));

    // Cancelled: nothing is done.
    const ChatMessagePtr other = find([](const ChatMessage &x) { return !x.isOutgoing && !x.isService && x.senderId; });
    ASSERT_TRUE(other);
    journal.clear();
    menu->open(other->id);
    menu->perform(int(MessageAction::remove));
    menu->cancelDelete();
    // Cancelling discards the options, so a confirmation after it finds nothing to carry out.
    menu->confirmDelete();
    settle();
    EXPECT_TRUE(journal.calls().isEmpty());

    // Block sender hides the sender's messages before TDLib answers.
    fake.delay("setMessageSenderBlockList", 200);
    // The answer is held back by the delay set just above, which gives the checks below time to
    // see the state between request and answer.
    fake.answer("setMessageSenderBlockList", QJsonObject{{"@type", "ok"}});
    menu->open(other->id);
    menu->perform(int(MessageAction::remove));
    ASSERT_TRUE(menu->deleteOptions());
    // Deleting is on by default. Switched off, it leaves the block as the only reason for the row
    // to disappear.
    menu->deleteOptions()->setDeleteMessage(false);
    menu->deleteOptions()->setBlockSender(true);
    menu->confirmDelete();
    // Waits for the request and not for its answer, so the next two checks fall within the delay.
    ASSERT_TRUE(waitUntil([&] { return !sent("setMessageSenderBlockList").isEmpty(); }));
    EXPECT_EQ(model->messages()->rowOf(other->id), -1) << "hidden at once";
    // This one report is left from the first part of the test; the second goes out only after the
    // block has been answered.
    EXPECT_TRUE(sent("reportChat").size() == 1) << "the report waits for the block";
    ASSERT_TRUE(waitUntil([&] { return sent("reportChat").size() == 2; }));
}

TEST_F(MenuTest, Reactions)
{
    const ChatMessagePtr m = textMessage();
    ReactionPickerModel *reactions = menu->reactions();
    // Set 11 starts with an id of 0 on purpose: the tab and the content treat such an emoji
    // differently, as the checks below show.
    reactions->setSource({{11, {0, 501, 502}}, {12, {601}}}, true);

    menu->open(m->id);
    reactions->expand();
    // The same 268 the placement test expects for an open picker, here reached through expand().
    EXPECT_DOUBLE_EQ(menu->blockHeight(), 268) << "the picker replaces the menu";
    const QVariantList tabs = reactions->tabs();
    // The standard tab comes first and the sets follow in source order, so tabs[1] is set 11.
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[1].toMap().value("customEmojiId").toString(), "0")
        << "a set whose first emoji has no id: generic glyph";
    // The standard tab is selected after expanding, and it holds 40 emoji.
    EXPECT_EQ(reactions->content().size(), 40);
    reactions->selectTab("11");
    // Three ids went in and two come out: the emoji without an id can't be sent as a reaction and
    // is left out.
    ASSERT_EQ(reactions->content().size(), 2);
    EXPECT_EQ(reactions->content()[0].toMap().value("customEmojiId").toString(), "501");
    // Set 11 is the selected tab when it disappears from the source, so the picker has to move to
    // a tab that still exists.
    reactions->setSource({{12, {601}}}, true);
    EXPECT_EQ(reactions->content().size(), 40) << "a vanished set falls back to the standard emoji";
    // Custom emoji ids are handed over as strings, as they are in the tabs and the content.
    menu->reactCustom("601");
    settle();
    EXPECT_FALSE(menu->isOpen());

    // Reopening resets the picker; an emoji already chosen is added again.
    menu->open(m->id);
    // The picker was expanded and on another tab before; neither state carries over to the next
    // opening.
    EXPECT_FALSE(reactions->expanded());
    EXPECT_EQ(reactions->selectedTab(), "standard");
    menu->react(ReactionPickerModel::quickReactionEmoji().first());
    settle();
    menu->open(m->id);
    // The same emoji a second time is sent as another add and not as a removal, which is why the
    // journal ends with two equal entries.
    menu->react(ReactionPickerModel::quickReactionEmoji().first());
    settle();
    const QString thumbs = QStringLiteral("react:%1:\U0001F44D").arg(m->id);
    EXPECT_EQ(journal.calls(), (QStringList{QStringLiteral("react:%1:601").arg(m->id), thumbs, thumbs}));

    // Without premium: no tabs, the standard emoji only.
    reactions->setSource({{11, {501}}}, false);
    menu->open(m->id);
    // Expanding still works without premium, but the set in the source is not shown, and choosing
    // its tab by id leaves the 40 standard emoji in place.
    reactions->expand();
    EXPECT_TRUE(reactions->tabs().isEmpty());
    reactions->selectTab("11");
    EXPECT_EQ(reactions->content().size(), 40);
}

// Written as byte escapes, so the expected sequences don't depend on how an editor shows or
// normalises them. Two strings that look alike but differ in a code point would not be equal.
TEST_F(MenuTest, QuickAndStandardEmojiAreExactSequences)
{
    const QStringList &quick = ReactionPickerModel::quickReactionEmoji();
    const QStringList &standard = ReactionPickerModel::standardReactionEmoji();
    // Other tests rely on these sizes: the screen test counts 7 quick reactions, and Reactions
    // expects 40 cells.
    ASSERT_EQ(quick.size(), 7);
    ASSERT_EQ(standard.size(), 40);
    EXPECT_EQ(quick[1], QString::fromUtf8("\xE2\x9D\xA4\xEF\xB8\x8F"));
    EXPECT_EQ(standard[18], QString::fromUtf8("\xF0\x9F\x95\x8A\xEF\xB8\x8F"));
    EXPECT_EQ(standard.last(), QString::fromUtf8("\xF0\x9F\x98\xB4"));
}

TEST_F(MenuTest, SelectionRangesAndOrder)
{
    // A reference to the model's live list: after the deletion further down it is shorter, while n
    // and the copied id lists keep their old values.
    const QList<ChatMessagePtr> &shown = model->visibleMessages();
    // The rows used reach back to n - 15, so the chat must be longer than that.
    ASSERT_GT(shown.size(), 20);
    const int n = int(shown.size());
    // The id of the first non-service message at or before the row.
    auto idAt = [&](int row) {
        // Steps towards older rows. Two neighbouring rows can therefore lead to the same message
        // if one of them is a service message.
        while (row > 0 && shown[row]->isService)
            --row;
        return shown[row]->id;
    };
    // Works the expected range out from the rows alone, in either direction and without service
    // messages, so the selection is not checked against itself.
    auto nonServiceBetween = [&](qint64 fromId, qint64 toId) {
        const int a = model->messages()->rowOf(fromId), b = model->messages()->rowOf(toId);
        QList<qint64> ids;
        for (int r = std::min(a, b); r <= std::max(a, b); ++r)
            if (!shown[r]->isService)
                ids << shown[r]->id;
        return ids;
    };

    // Enter from the menu.
    menu->open(idAt(n - 3));
    menu->perform(int(MessageAction::multiSelect));
    ASSERT_TRUE(selection->active());
    // The message the menu was opened on becomes the first selected one and the anchor for the
    // ranges that follow.
    EXPECT_EQ(selection->orderedSelectedIds(), QList<qint64>{idAt(n - 3)});
    menu->open(idAt(n - 2));
    EXPECT_FALSE(menu->isOpen()) << "no menu in selection mode";

    // Shift+click extends from the anchor; a plain click toggles.
    selection->click(idAt(n - 10), true);
    // The range runs from the anchor at n - 3 back to n - 10, both ends included: eight rows, less
    // any service messages among them.
    EXPECT_EQ(selection->orderedSelectedIds(), nonServiceBetween(idAt(n - 10), idAt(n - 3)));
    selection->click(idAt(n - 1));
    EXPECT_TRUE(selection->isSelected(idAt(n - 1)));
    selection->click(idAt(n - 1));
    EXPECT_FALSE(selection->isSelected(idAt(n - 1)));

    // Up to the visible edge the view reports; twice adds nothing, never removes.
    selection->selectToRow(model->messages()->rowOf(idAt(n - 15)));
    // The range now reaches from n - 15 to the anchor at n - 3. The message at n - 1 was toggled
    // off again and stays out.
    const QList<qint64> toEdge = nonServiceBetween(idAt(n - 15), idAt(n - 3));
    EXPECT_EQ(selection->orderedSelectedIds(), toEdge);
    selection->selectToRow(model->messages()->rowOf(idAt(n - 15)));
    // Selecting up to a row only adds, so a repeated press changes nothing; a toggle would have
    // emptied the range.
    EXPECT_EQ(selection->orderedSelectedIds(), toEdge);
    EXPECT_EQ(selection->deleteConfirmation(), QStringLiteral("Delete the selected %1 messages?").arg(toEdge.size()));

    // Ordered oldest first whatever the order of selecting.
    QList<qint64> sorted = selection->orderedSelectedIds();
    // Message ids grow with time, so sorting by id gives the transcript order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(selection->orderedSelectedIds(), sorted);

    // A selected message deleted elsewhere is no longer counted.
    push({{"@type", "updateDeleteMessages"},
          {"chat_id", world::kDanaChat},
          {"message_ids", QJsonArray{toEdge.first()}},
          {"is_permanent", true},
          {"from_cache", false}});
    // The selection drops the id by itself when the model loses the message; toEdge is a copy and
    // keeps the old size.
    ASSERT_TRUE(waitUntil([&] { return selection->count() == toEdge.size() - 1; }));

    // Toggling the last one off ends the mode.
    selection->exit();
    // Uses the present size, because the deletion above has made n too large by one.
    const qint64 newest = idAt(int(shown.size()) - 1);
    selection->enter(newest);
    // This is the only selected message, so taking it out leaves nothing and the mode ends without
    // a call to exit().
    selection->click(newest);
    EXPECT_FALSE(selection->active());
}

// Save, forward and delete follow one rule: a refusal leaves the selection as it is, so the user
// can try again, and success leaves the mode. The Task variants are awaited directly, so results
// can be checked without settling.
TEST_F(MenuTest, SelectionBulkActions)
{
    const QList<ChatMessagePtr> &shown = model->visibleMessages();
    const int n = int(shown.size());
    int last = n - 1;
    // enter() is given an ordinary message, so service rows at the end are skipped.
    while (shown[last]->isService)
        --last;
    // Begins a new selection at the newest ordinary message and extends it back to row n - count.
    // Service rows are left out, so fewer than count ids may come back; the checks use ids.size()
    // for that reason.
    auto selectLast = [&](int count) {
        selection->enter(shown[last]->id);
        selection->selectToRow(n - count);
        return selection->orderedSelectedIds();
    };

    // Save: refused keeps the mode; done leaves it.
    refuse("forwardMessages", QJsonObject{{"@type", "messages"}, {"total_count", 0}, {"messages", QJsonArray()}});
    QList<qint64> ids = selectLast(5);
    awaitTask(selection->saveSelectedTask());
    EXPECT_TRUE(selection->active());
    EXPECT_EQ(lastNotices(*selectionNotices).last(), "Save failed: REFUSED");
    // From here on the handler gives its normal answer. The selection is still there, so the same
    // messages are saved without selecting them again.
    refused.clear();
    awaitTask(selection->saveSelectedTask());
    EXPECT_FALSE(selection->active());
    EXPECT_EQ(lastNotices(*selectionNotices).last(), QStringLiteral("Saved %1 messages").arg(ids.size()));

    // Forward: a protected message keeps the selection, then a forward leaves the mode.
    fake.answer("getMessageProperties", QJsonObject{{"@type", "messageProperties"}, {"can_be_forwarded", false}});
    // A new selection is needed, since the successful save has just ended the mode.
    ids = selectLast(8);
    awaitTask(selection->forwardSelectedTask(world::kEliChat, "Eli", {}));
    // The request for the message properties comes back with a no, so the forward stops there and
    // the selection is kept.
    EXPECT_TRUE(selection->active());
    EXPECT_EQ(lastNotices(*selectionNotices).last(),
              QString::fromUtf8("This message is protected and can’t be forwarded"));
    fake.answer("getMessageProperties", QJsonObject{{"@type", "messageProperties"}, {"can_be_forwarded", true}});
    fake.answer("forwardMessages", QJsonObject{{"@type", "messages"}, {"total_count", 0}, {"messages", QJsonArray()}});
    // Cleared so that the one entry expected below is the successful forward.
    journal.clear();
    awaitTask(selection->forwardSelectedTask(world::kEliChat, "Eli", {}));
    EXPECT_FALSE(selection->active());
    // The entry gives the target chat and the number of messages; a single entry means they went
    // in one request.
    ASSERT_EQ(journal.calls(), QStringList{QStringLiteral("forward:%1:%2").arg(world::kEliChat).arg(ids.size())});
    QList<qint64> forwarded;
    for (const QJsonValue &v : sent("forwardMessages").last().request.value("message_ids").toArray())
        forwarded << v.toInteger();
    // ids comes from orderedSelectedIds(), so this compares the order as well as the contents.
    EXPECT_EQ(forwarded, ids) << "in transcript order";

    // Delete: leaves the mode and the transcript at once, one request for the range.
    ids = selectLast(6);
    journal.clear();
    awaitTask(selection->deleteSelectedTask());
    EXPECT_FALSE(selection->active());
    // The rows must be gone once the task has finished, whatever updates may still follow.
    for (const qint64 id : ids)
        EXPECT_EQ(model->messages()->rowOf(id), -1);
    ASSERT_EQ(journal.calls().size(), 1);
    // The journal joins the ids of one delete with commas, so six ids show up as five commas.
    EXPECT_EQ(journal.calls().first().count(u','), ids.size() - 1);

    selection->more();
    EXPECT_EQ(lastNotices(*selectionNotices).last(), QString::fromUtf8("More actions aren’t supported yet"));
}

namespace {

// One private chat of 520 text messages.
class LongChatTest : public ConversationTest {
protected:
    // Takes the place of the usual world for this fixture and records the chat's id while
    // building, so chatId can be used only after the base set-up has run.
    QJsonObject world() override
    {
        WorldBuilder builder({.id = 500001, .firstName = QStringLiteral("Ann")});
        builder.addUser({.id = 500002, .firstName = QStringLiteral("Ben"), .contact = true});
        builder.addSavedMessages();
        chatId = builder.addPrivateChat(500002);
        // More than 500 leaves a margin, so that a window slightly short of the whole chat still
        // passes the limit the test is about.
        builder.addTextMessages(chatId, 520, {500002, 500001}, QStringLiteral("line"));
        return builder.build();
    }
    qint64 chatId = 0;
};

} // namespace

TEST_F(LongChatTest, SelectingFiveHundredDeletesInOneRequest)
{
    fake.answer("deleteMessages", QJsonObject{{"@type", "ok"}});
    ChatViewModel &m = open(chatId);
    // History arrives in pages, so older ones are loaded until 510 rows are there or nothing older
    // is left. The second condition keeps the loop from running forever.
    while (m.visibleMessages().size() < 510 && m.canLoadOlder())
        awaitTask(m.loadOlder());
    settle();
    ASSERT_GE(m.visibleMessages().size(), 500);
    SelectionModel selection(&m, nullptr, client.get());
    selection.enter(m.visibleMessages().last()->id);
    // Row 0 is the oldest loaded message, so together with the newest one entered above this takes
    // in the whole window.
    selection.selectToRow(0);
    const QList<qint64> ids = selection.orderedSelectedIds();
    // Equal counts, since this chat was filled with text messages and no row has to be left out.
    EXPECT_EQ(ids.size(), m.visibleMessages().size());
    awaitTask(selection.deleteSelectedTask());
    // The whole selection goes out at once; splitting it into batches would show here as more than
    // one request.
    ASSERT_EQ(sent("deleteMessages").size(), 1);
    EXPECT_EQ(sent("deleteMessages").first().request.value("message_ids").toArray().size(), ids.size());
    // The messages are deleted for both sides and not only for this account.
    EXPECT_TRUE(sent("deleteMessages").first().request.value("revoke").toBool());
}

TEST(TranscriptOpeners, TapsReachTheOpener)
{
    RecordingOpener opener;
    // No model is given, as nothing here presses a message button; that part has a test of its own
    // with an open chat.
    TranscriptOpeners openers(&opener, nullptr, QStringLiteral("t.example"));
    auto msg = [](qint64 id, ChatMessageFields f, bool out = false) {
        return std::make_shared<ChatMessage>(5, 0, id, out, QString(), std::move(f));
    };
    const ChatMessageFields photo{.contentType = QStringLiteral("messagePhoto"), .image = TdFileRef{}};
    QList<ChatMessagePtr> shown;
    for (int i = 1; i <= 5; ++i)
        shown << msg(i, photo);
    // A text message in the middle makes the position in the transcript differ from the position
    // among the images.
    shown.insert(2, msg(99, {.contentType = QStringLiteral("messageText")}));
    // shown[3] is photo 3, behind photos 1 and 2 and the text message. Counted among images alone
    // it is number 2, hence "images:5@2".
    openers.openImage(shown, shown[3]);
    // Photo 77 is not in the list, so the gallery opens at its first image.
    openers.openImage(shown, msg(77, photo));
    // Has no video file, so nothing is opened and no entry is expected for it.
    openers.playVideo(msg(8, {.contentType = QStringLiteral("messageVideo")}));
    openers.playVideo(msg(9, {.contentType = QStringLiteral("messageVideo"), .video = TdFileRef{}}), true);
    EXPECT_EQ(opener.calls, (QStringList{"images:5@2", "images:5@0", "video:9:muted"}));

    // The three chats share the same own profile, 1 and "Me". The group has no peer, and the other
    // two carry the peer's id and a title that serves as the name when a message brings none.
    const OpenerChat group{5, std::nullopt, true, false, 1, "Me", "Hikers"};
    const OpenerChat privateChat{5, 2, false, false, 1, "Me", "Dana"};
    const OpenerChat bot{5, 6, false, true, 1, "Me", "Helper"};
    struct Case {
        const char *name;
        // A function and not a prepared value, so that a case can change the opener just before
        // its tap.
        std::function<void()> tap;
        QStringList calls;
    } cases[] = {
        {"call in a group", [&] { openers.startCall(group, false); }, {"toast:Calls are only supported with contacts"}},
        {"call refused",
         [&] {
             // The refusal stays set for the cases after this one, which is harmless as none of
             // them starts a call. The group case above never reaches the opener's call.
             opener.callRefusal = "No microphone";
             openers.startCall(privateChat, true);
         },
         {"call:2:video", "toast:No microphone"}},
        {"own avatar", [&] { openers.openSenderProfile(group, *msg(1, {.senderId = 1}, true)); }, {"profile:1:Me"}},
        {"member avatar",
         [&] { openers.openSenderProfile(group, *msg(1, {.senderName = QStringLiteral("Ivy"), .senderId = 7})); },
         {"profile:7:Ivy"}},
        {"channel posting in a group", [&] { openers.openSenderProfile(group, *msg(1, {.senderId = -100123})); }, {}},
        {"private peer without a name",
         [&] { openers.openSenderProfile(privateChat, *msg(1, {})); },
         {"profile:2:Dana"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opener.calls.clear();
        c.tap();
        EXPECT_EQ(opener.calls, c.calls);
    }
}

// Presses one button of each kind and checks which opener call it ends in. A web app address on
// the service's own host opens as a link, and "T.example" shows that the host is compared without
// regard to case. An answer with both text and url opens the url.
TEST_F(ConversationTest, TranscriptOpenersMessageButtons)
{
    open(world::kHelperBotChat);
    RecordingOpener opener;
    TranscriptOpeners openers(&opener, model.get(), QStringLiteral("t.example"));
    // Sender 6 is the helper bot of the chat below, and the mini app entry names the same id.
    const auto message = std::make_shared<ChatMessage>(5, 0, 3, false, QString(), ChatMessageFields{.senderId = 6});
    const OpenerChat bot{5, 6, false, true, 1, "Me", "Helper"};
    const OpenerChat group{5, std::nullopt, true, false, 1, "Me", "Hikers"};
    // Buttons are labelled "Go", which returns as the title of the mini app and as the text a
    // reply keyboard button sends. The fill function sets what the kind in question needs.
    auto button = [](QString type, auto &&fill) {
        MessageButton b{.text = QStringLiteral("Go"), .type = type};
        fill(b);
        return b;
    };
    auto none = [](MessageButton &) {};
    struct Case {
        const char *name;
        OpenerChat chat;
        MessageButton button;
        // Used by the callback cases alone; it is empty for the others, which are decided without
        // asking TDLib.
        QJsonObject answer;
        QStringList calls;
    } cases[] = {
        {"web app",
         bot,
         button("inlineKeyboardButtonTypeWebApp", [](auto &b) { b.url = "https://app.example/x"; }),
         {},
         {"miniapp:6:Go:https://app.example/x"}},
        {"web app leading into the service",
         bot,
         button("inlineKeyboardButtonTypeWebApp", [](auto &b) { b.url = "https://T.example/somebot"; }),
         {},
         {"link:https://T.example/somebot"}},
        {"web app without url",
         bot,
         button("inlineKeyboardButtonTypeWebApp", none),
         {},
         {"toast:This button isn’t supported yet"}},
        {"url",
         group,
         button("inlineKeyboardButtonTypeUrl", [](auto &b) { b.url = "https://example.org"; }),
         {},
         {"link:https://example.org"}},
        {"user",
         group,
         button("inlineKeyboardButtonTypeUser", [](auto &b) { b.userId = 42; }),
         {},
         {"link:tg://user?id=42"}},
        {"copy",
         group,
         button("inlineKeyboardButtonTypeCopyText", [](auto &b) { b.copyText = "code"; }),
         {},
         {"copy:code", "toast:Copied"}},
        {"callback with text",
         group,
         button("inlineKeyboardButtonTypeCallback", [](auto &b) { b.data = "eA=="; }),
         {{"text", "Thanks"}},
         {"toast:Thanks"}},
        {"callback with url",
         group,
         button("inlineKeyboardButtonTypeCallback", none),
         {{"text", "x"}, {"url", "https://example.org/game"}},
         {"link:https://example.org/game"}},
        {"reply keyboard text",
         group,
         button("keyboardButtonTypeText", [](auto &b) { b.isKeyboardButton = true; }),
         {},
         {"send:Go"}},
        {"switch inline",
         group,
         button("inlineKeyboardButtonTypeSwitchInline", [](auto &b) { b.query = "q"; }),
         {},
         {"toast:Inline switch buttons aren’t supported yet"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opener.calls.clear();
        QJsonObject answer = c.answer;
        // Added here, so that the table lists only the fields a case is about.
        answer.insert("@type", "callbackQueryAnswer");
        fake.answer("getCallbackQueryAnswer", answer);
        openers.pressMessageButton(c.chat, message, c.button);
        // A callback's answer comes later.
        waitUntil([&] { return !opener.calls.isEmpty(); });
        // The whole list is compared, so an extra call, such as a toast next to an opened link,
        // fails the case.
        EXPECT_EQ(opener.calls, c.calls);
    }
    // A refused callback.
    opener.calls.clear();
    fake.answer("getCallbackQueryAnswer", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "REFUSED"}});
    openers.pressMessageButton(group, message, button("inlineKeyboardButtonTypeCallback", none));
    ASSERT_TRUE(waitUntil([&] { return !opener.calls.isEmpty(); }));
    // The user sees a fixed text; TDLib's own "REFUSED" is not shown.
    EXPECT_EQ(opener.calls, QStringList{"toast:Action failed"});
}
