/*
 * Runs the composer view model together with a real TdComposerTarget and checks the TDLib requests
 * the pair sends. Text, selection and format changes go in through the view model's controller,
 * while replies, edits, send dates and senders are set on the target. Draft saves are delayed, so
 * the tests pass the delay on a fake clock before reading the requests. All other sends need only
 * settle() before they are inspected.
 */
#include "td_fixture.h"

#include "chat/composer/composer_view_model.h"
#include "chat/composer/td_composer_target.h"
#include "support/fake_clock.h"

#include <QJsonDocument>

namespace {

constexpr qint64 kChat = 4242;

class TdComposerTargetTest : public TdTest {
protected:
    // Pending draft delays end on this test's clock, before it goes.
    void TearDown() override
    {
        // These sleeps run on the fixture's clock, which is destroyed only after this function, so
        // delays still waiting on it can finish first. The client is still running at this point
        // and goes last.
        awaitTask(Clock::shared().sleep(std::chrono::milliseconds(1)));
        awaitTask(Clock::shared().sleep(std::chrono::milliseconds(1)));
        TdTest::TearDown();
    }

    // Lets every pending draft-save delay pass, then waits for the requests.
    void passDraftDelay()
    {
        // The sleep lasts exactly as long as the save delay, and the extra millisecond moves past
        // that boundary so that delays ending on it have run too.
        awaitTask(Clock::shared().sleep(std::chrono::milliseconds(TdComposerTarget::kDraftSaveDelayMs)));
        awaitTask(Clock::shared().sleep(std::chrono::milliseconds(1)));
        settle();
    }

    FakeClock clock;
};

// Both sends and text edits wrap what they carry in input_message_content. A request without it
// gives an empty object, so later comparisons fail instead of crashing.
QJsonObject content(const QJsonObject &request) { return request.value("input_message_content").toObject(); }

} // namespace

TEST_F(TdComposerTargetTest, DraftsAreSavedOnceAfterThePause)
{
    TdComposerTarget target(*client, kChat);
    ComposerViewModel vm;
    vm.setTarget(&target);
    // Three edits, a selection and a format change all fall within one pause, so a single save
    // carries the final state.
    for (const QString text : {"h", "he", "hel"})
        vm.controller()->setValue(text, int(text.size()), int(text.size()));
    vm.controller()->setSelection(0, 3);
    vm.controller()->toggleFormat("textEntityTypeBold");
    passDraftDelay();

    QList<QJsonObject> drafts = sent("setChatDraftMessage");
    ASSERT_EQ(drafts.size(), 1);
    EXPECT_EQ(drafts.first().value("chat_id").toInteger(), kChat);
    const QJsonObject text = drafts.first()[u"draft_message"][u"content"][u"text"].toObject();
    EXPECT_EQ(text.value("text").toString(), "hel");
    // Formatting is part of the draft: the bold range set after typing must be saved along with
    // the text.
    EXPECT_EQ(text.value("entities").toArray().size(), 1);
    EXPECT_EQ(target.lastSavedDraft(), "hel");
    // One typing action for the burst.
    EXPECT_EQ(sent("sendChatAction").size(), 1);
    EXPECT_EQ(sent("sendChatAction").first()[u"action"][u"@type"].toString(), "chatActionTyping");

    // Clearing the field stores the empty draft once.
    vm.controller()->clear();
    passDraftDelay();
    drafts = sent("setChatDraftMessage");
    ASSERT_EQ(drafts.size(), 2);
    EXPECT_FALSE(drafts.last().contains("draft_message"));
    // A lone space counts as blank and so equals the empty draft saved just before. The number of
    // requests stays at 2.
    vm.controller()->setValue(" ", 1, 1);
    passDraftDelay();
    EXPECT_EQ(sent("setChatDraftMessage").size(), 2);
}

TEST_F(TdComposerTargetTest, RemoteDraftArrivesOnlyBetweenSaves)
{
    TdComposerTarget target(*client, kChat);
    ComposerViewModel vm;
    vm.setTarget(&target);
    // Nothing has been typed and no save is pending, so the remote text goes straight into the
    // field.
    target.applyRemoteDraft("from phone");
    EXPECT_EQ(vm.controller()->text(), "from phone");

    // While a save is pending the user's text wins.
    vm.setFieldFocused(true);
    vm.controller()->setValue("typed here", 10, 10);
    // The save for "typed here" has not gone out yet, so the remote draft must neither replace the
    // field nor end up in the request sent after the delay.
    target.applyRemoteDraft("from tablet");
    EXPECT_EQ(vm.controller()->text(), "typed here");
    passDraftDelay();
    EXPECT_EQ(sent("setChatDraftMessage").last()[u"draft_message"][u"content"][u"text"][u"text"].toString(), "typed here");
}

TEST_F(TdComposerTargetTest, SendCarriesReplyPriceAndScheduleOnce)
{
    TdComposerTarget target(*client, kChat);
    ComposerViewModel vm;
    vm.setTarget(&target);
    target.setReply(std::make_shared<ChatMessage>(kChat, 1, 77, false, "question"));
    // A price of zero stars must add nothing to the request, which is why the first message is
    // expected to have no options at all.
    target.setPaidMessageStarCount(0);
    vm.controller()->setValue(u"**hi** 😀"_qs, 0, 0);
    vm.controller()->setSelection(0, 6);
    // Italic is applied by hand to the first 6 units, "**hi**". The asterisks are then sent as
    // plain characters and the entity keeps its length of 6.
    vm.controller()->toggleFormat("textEntityTypeItalic");
    EXPECT_TRUE(vm.handleKey(Qt::Key_Return, Qt::NoModifier));
    // Set after the first message has gone, so only the second carries the date. The reply was
    // used up by the first and must not appear again.
    target.setSendDate(1900000000);
    vm.controller()->setValue("later", 5, 5);
    vm.send();
    settle();

    const QList<QJsonObject> sends = sent("sendMessage");
    ASSERT_EQ(sends.size(), 2);
    const QJsonObject first = sends.at(0);
    EXPECT_EQ(first[u"reply_to"][u"message_id"].toInteger(), 77);
    EXPECT_FALSE(first.contains("options"));
    EXPECT_EQ(content(first)[u"text"][u"text"].toString(), u"**hi** 😀"_qs);
    EXPECT_EQ(content(first)[u"text"][u"entities"].toArray().at(0)[u"length"].toInt(), 6);
    const QJsonObject second = sends.at(1);
    EXPECT_FALSE(second.contains("reply_to"));
    EXPECT_EQ(second[u"options"][u"scheduling_state"][u"send_date"].toInteger(), 1900000000);
    // The date is cleared by the send that used it. Otherwise the next message would be scheduled
    // as well.
    EXPECT_EQ(target.sendDate(), std::nullopt);
    EXPECT_EQ(vm.mode(), "plain");
}

TEST_F(TdComposerTargetTest, EditsStickersAndKeyboardTexts)
{
    TdComposerTarget target(*client, kChat);
    ComposerViewModel vm;
    vm.setTarget(&target);
    // The content type of the edited message decides the request: messageText leads to
    // editMessageText, while the photo further down leads to editMessageCaption.
    target.setEdit(std::make_shared<ChatMessage>(kChat, 1, 90, true, "old",
                                                 ChatMessageFields{.contentType = QStringLiteral("messageText")}));
    vm.controller()->setValue("new", 3, 3);
    vm.send();
    target.setEdit(std::make_shared<ChatMessage>(kChat, 1, 91, true, "caption",
                                                 ChatMessageFields{.contentType = QStringLiteral("messagePhoto")}));
    vm.controller()->setValue("new caption", 11, 11);
    vm.send();

    // The two items differ in remoteId. The one that has it is sent as inputFileRemote, the other
    // falls back to the local file id as inputFileId.
    StickerStore::Item remote{.fileId = 5, .remoteId = QStringLiteral("CAACAg"), .width = 512, .height = 512, .emoji = u"😺"_qs};
    StickerStore::Item local{.fileId = 6, .width = 256, .height = 256, .emoji = u"🐶"_qs};
    target.sendSticker(remote);
    target.sendSticker(local);
    target.setReplyKeyboard(ReplyKeyboardMarkup{{{MessageButton{.text = QStringLiteral("Yes")}}}, true});
    // The label is trimmed before sending, so "  Yes " arrives as "Yes". The keyboard, built with
    // its flag set to true, is gone after this one press.
    target.sendKeyboardButtonText("  Yes ");
    settle();

    ASSERT_EQ(sent("editMessageText").size(), 1);
    EXPECT_EQ(sent("editMessageText").first()[u"message_id"].toInteger(), 90);
    EXPECT_EQ(content(sent("editMessageText").first())[u"text"][u"text"].toString(), "new");
    ASSERT_EQ(sent("editMessageCaption").size(), 1);
    EXPECT_EQ(sent("editMessageCaption").first()[u"caption"][u"text"].toString(), "new caption");
    const QList<QJsonObject> sends = sent("sendMessage");
    // Two stickers and one keyboard text. The edits went out as their own request types and must
    // not show up here.
    ASSERT_EQ(sends.size(), 3);
    EXPECT_EQ(content(sends.at(0))[u"sticker"][u"@type"].toString(), "inputFileRemote");
    EXPECT_EQ(content(sends.at(0))[u"sticker"][u"id"].toString(), "CAACAg");
    EXPECT_EQ(content(sends.at(1))[u"sticker"][u"@type"].toString(), "inputFileId");
    EXPECT_EQ(content(sends.at(2))[u"text"][u"text"].toString(), "Yes");
    EXPECT_FALSE(target.replyKeyboard().has_value());
}

TEST_F(TdComposerTargetTest, RefusedSenderIsPutBack)
{
    TdComposerTarget target(*client, kChat);
    const MessageSenderOption me{QJsonObject{{"@type", "messageSenderUser"}, {"user_id", 1}}, 1, "Me", {}, false};
    const MessageSenderOption channel{QJsonObject{{"@type", "messageSenderChat"}, {"chat_id", -100}}, -100, "Channel", {}, true};
    target.setSendAsOptions({me, channel}, me);
    // TDLib refuses the change, so the call returns false and the selection goes back to the
    // sender that was active before.
    fake.answer("setChatMessageSender", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "PREMIUM_ACCOUNT_REQUIRED"}});
    EXPECT_FALSE(awaitTask(target.selectMessageSender(channel)));
    ASSERT_TRUE(target.selectedSender());
    EXPECT_EQ(target.selectedSender()->name, "Me");
    // The refusal came from TDLib and not from a local check: the request did go out with the
    // channel's id.
    EXPECT_EQ(sent("setChatMessageSender").first()[u"message_sender_id"][u"chat_id"].toInteger(), -100);

    // With the same options and an accepting reply the selection stays on the channel, which shows
    // that the earlier refusal left nothing behind.
    fake.answer("setChatMessageSender", QJsonObject{{"@type", "ok"}});
    EXPECT_TRUE(awaitTask(target.selectMessageSender(channel)));
    EXPECT_EQ(target.selectedSender()->name, "Channel");
}
