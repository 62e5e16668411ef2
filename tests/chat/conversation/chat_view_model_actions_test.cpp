// Message and chat actions of the open chat, each with what TDLib's refusal undoes.
#include "chat/conversation/message_actions_reaction_users.h"
#include "conversation_fixture.h"
#include "l10n/app_strings.h"

#include <QJsonDocument>

namespace {

// Runs the actions of an open chat against a scripted TDLib and checks both outcomes: what is
// shown and sent when a request is accepted, and what comes back when it is refused. Each test
// scripts the answer before the action, because the request may go out within the call itself. A
// newer script for the same request type replaces the older one, which lets one test refuse first
// and accept later. Methods returning a task are awaited; those named request... return before the
// answer, so their tests wait for a toast or a change of state.
QJsonObject ok() { return {{"@type", "ok"}}; }
QJsonObject refusal(const char *message) { return {{"@type", "error"}, {"code", 400}, {"message", message}}; }

// The record is built on its own and not put into the chat's list, so actions given it have to
// work from its ids and sender. Passing nullopt as the sender makes the case where no sender is
// known.
ChatMessagePtr textMessage(qint64 chatId, qint64 id, std::optional<qint64> senderId,
                           const QString &text = QStringLiteral("Hi"))
{
    return std::make_shared<ChatMessage>(
        chatId, 1, id, false, text,
        ChatMessageFields{.contentType = QStringLiteral("messageText"), .senderId = senderId});
}

} // namespace

// Adds the lookups these tests share on top of the fixture: the newest request of a type, whether
// a task ends in a TDLib error, and the keys of the toasts shown.
class ActionsTest : public ConversationTest {
protected:
    // Gives an empty object when nothing of that type was sent, so a missing request fails the
    // comparison that follows instead of reading from an empty list.
    QJsonObject last(const QString &type) const
    {
        const QList<FakeTdRequest> all = sent(type);
        return all.isEmpty() ? QJsonObject() : all.last().request;
    }
    // Only a TdError counts as a failure; another exception passes through and fails the test. The
    // message is written only when the task fails, so on success the caller's string keeps its old
    // value.
    template <typename T> bool fails(QCoro::Task<T> task, QString *message = nullptr)
    {
        try {
            awaitTask(std::move(task));
        } catch (const TdError &e) {
            if (message)
                *message = e.message();
            return true;
        }
        return false;
    }
    // The first argument of the toast signal is the string key; the deletion test reads the error
    // detail from the second.
    QList<QString> toastKeys(const QSignalSpy &spy) const
    {
        QList<QString> keys;
        for (const QList<QVariant> &args : spy)
            keys.append(args.at(0).toString());
        return keys;
    }
};

TEST_F(ActionsTest, DeletionRemovesAtOnceAndRestoresOnRefusal)
{
    ChatViewModel &m = open(world::kDanaChat);
    QSignalSpy toasts(&m, &ChatViewModel::toastRequested);
    // An empty selection must not reach TDLib at all.
    m.deleteMessages({});
    settle();
    EXPECT_TRUE(sent("deleteMessages").isEmpty());

    const QList<qint64> shown = shownIds();
    // Takes the third and second from the end and leaves the newest: with ten messages shown these
    // are positions 7 and 8, and 9 stays. A gap inside the list lets the test see the order as
    // well as the count.
    const QList<qint64> two = shown.mid(shown.size() - 3, 2);
    m.deleteMessages(two);
    // Checked without waiting, so the messages must leave the list before TDLib has answered.
    for (qint64 id : two)
        EXPECT_EQ(m.messageById(id), nullptr);
    // revoke asks TDLib to delete the messages for everybody and not just for this account.
    EXPECT_TRUE(at(last("deleteMessages"), {"revoke"}).toBool());
    settle();
    EXPECT_FALSE(worldIds(world::kDanaChat).contains(two.first()));

    // Refused: the messages come back in place and the toast tells why.
    fake.answer("deleteMessages", refusal("MESSAGE_DELETE_FORBIDDEN"));
    // Again not the newest, so that a message put back at the end of the list would be noticed.
    const qint64 keep = shownIds().at(shownIds().size() - 2);
    // Cancelling goes through the same deleteMessages request, so it shares the removal and the
    // restore.
    m.cancelSendingMessage(keep);
    EXPECT_EQ(m.messageById(keep), nullptr);
    ASSERT_TRUE(waitUntil([&] { return m.messageById(keep) != nullptr; }));
    // Only the two messages deleted earlier are gone. With ten at the start this is positions 0 to
    // 6 followed by 9, and the restored message is position 6.
    EXPECT_EQ(shownIds(), shown.mid(0, shown.size() - 3) + shown.mid(shown.size() - 1));
    EXPECT_EQ(toastKeys(toasts), QList<QString>{"chatDeleteActionsFailed"});
    EXPECT_EQ(toasts.first().at(1).toString(), "MESSAGE_DELETE_FORBIDDEN");
}

TEST_F(ActionsTest, DeletingASendersMessagesNeedsASender)
{
    ChatViewModel &m = open(world::kHikersChat);
    QString message;
    // Without a sender the task fails before any request is made, which the empty request log
    // confirms.
    EXPECT_TRUE(fails(m.deleteMessagesFromSender(textMessage(world::kHikersChat, 1, std::nullopt)), &message));
    EXPECT_EQ(message, "Missing message sender");
    EXPECT_TRUE(sent("deleteChatMessagesBySender").isEmpty());

    fake.answer("deleteChatMessagesBySender", ok());
    const qint64 jonCount = std::count_if(m.loadedMessages().cbegin(), m.loadedMessages().cend(),
                                          [](const ChatMessagePtr &r) { return r->senderId == world::kJon; });
    // Guards the loop at the end, which would prove nothing if the sender had no loaded messages.
    ASSERT_GT(jonCount, 0);
    EXPECT_FALSE(fails(m.deleteMessagesFromSender(textMessage(world::kHikersChat, 1, world::kJon))));
    EXPECT_EQ(at(last("deleteChatMessagesBySender"), {"sender_id", "user_id"}).toInteger(), world::kJon);
    // Looks at the loaded messages and not just the visible ones: they must be removed, where
    // blocking only has to hide them.
    for (const ChatMessagePtr &r : m.loadedMessages())
        EXPECT_NE(r->senderId, world::kJon);
}

TEST_F(ActionsTest, BlockingHidesTheSenderAndShowsThemAgainOnRefusal)
{
    ChatViewModel &m = open(world::kHikersChat);
    QSignalSpy toasts(&m, &ChatViewModel::toastRequested);
    // Counts anew on each call, because the visible list changes when the block is applied and
    // when it is undone.
    auto jonShown = [&] {
        return std::count_if(m.visibleMessages().cbegin(), m.visibleMessages().cend(),
                             [](const ChatMessagePtr &r) { return r->senderId == world::kJon; });
    };
    const auto before = jonShown();
    ASSERT_GT(before, 0);
    // The late answer leaves time to see the messages hidden before the refusal brings them back.
    fake.delay("setMessageSenderBlockList", 200);
    fake.answer("setMessageSenderBlockList", refusal("USER_ID_INVALID"));
    qint64 jonMessage = 0;
    // requestBlockSender() takes a message id and not a user, so an id of a visible message from
    // the sender is looked up first.
    for (const ChatMessagePtr &r : m.visibleMessages())
        if (r->senderId == world::kJon)
            jonMessage = r->id;
    m.requestBlockSender(jonMessage);
    EXPECT_EQ(jonShown(), 0);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    // The full earlier count must return, not just the message the block was started from.
    EXPECT_EQ(jonShown(), before);
    EXPECT_EQ(toastKeys(toasts), QList<QString>{"chatBlockUserFailed"});

    // Accepted: hidden for good; the report after it asks again with the first option.
    fake.answer("setMessageSenderBlockList", ok());
    int reports = 0;
    // Plays the two steps of a report: a request without an option gets the list of options, and
    // one with an option is accepted. The counter lets the test tell that both steps took place.
    fake.respond("reportChat", [&](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        ++reports;
        if (r.value("option_id").toString().isEmpty())
            return QJsonDocument::fromJson(R"({"@type": "reportChatResultOptionRequired", "title": "Why?",
                "options": [{"@type": "reportOption", "id": "c3BhbQ==", "text": "Spam"},
                            {"@type": "reportOption", "id": "b3RoZXI=", "text": "Other"}]})")
                .object();
        return QJsonObject{{"@type", "reportChatResultOk"}};
    });
    EXPECT_FALSE(fails(m.blockAndReportSender(textMessage(world::kHikersChat, 1, world::kJon))));
    EXPECT_EQ(jonShown(), 0);
    // The report is still under way when the awaited task ends, so its second request has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return reports == 2; }));
    // The option id is sent back exactly as it was received.
    EXPECT_EQ(last("reportChat")["option_id"].toString(), "c3BhbQ==");
    EXPECT_EQ(last("reportChat")["text"].toString(), "Objectionable or abusive content reported from Vesk.");
    EXPECT_EQ(at(last("setMessageSenderBlockList"), {"block_list", "@type"}).toString(), "blockListMain");
    EXPECT_TRUE(fails(m.blockSender(textMessage(world::kHikersChat, 1, std::nullopt))));
}

TEST_F(ActionsTest, PinningUpdatesTheBarOnlyAfterTdLibAccepts)
{
    ChatViewModel &m = open(world::kEliChat);
    ASSERT_EQ(m.pinnedCount(), 0);
    fake.answer("pinChatMessage", ok());
    fake.answer("unpinChatMessage", ok());
    QList<ChatMessagePtr> five;
    // Counting down while prepending puts message i at five[i - 1] and makes first() the one to
    // pin next. After the loop the pinned order equals the order of five.
    for (int i = 5; i >= 1; --i) {
        five.prepend(textMessage(world::kEliChat, messageId(i), world::kEli));
        awaitTask(m.pinMessage(five.first()));
    }
    // Pinned newest first; pinning one again moves it to the front without a copy.
    awaitTask(m.pinMessage(five.at(2)));
    // Five, not six: the existing entry is moved. As positions in five the bar goes from 0 1 2 3 4
    // to 2 0 1 3 4, and the next pin makes it 0 2 1 3 4.
    EXPECT_EQ(m.pinnedCount(), 5);
    EXPECT_EQ(m.pinnedMessageId(), five.at(2)->id);
    awaitTask(m.pinMessage(five.at(0)));

    // Unpinning the shown message steps back one place, from 2 to 1. Unpinning a later one leaves
    // the index at 2. Unpinning an earlier one lowers it from 3 to 2, so the same message stays
    // shown.
    struct Case {
        const char *name;
        int shownIndex;
        int unpinIndex;
        int expectIndex;
    } cases[] = {{"shown one", 2, 2, 1}, {"after the shown one", 2, 4, 2}, {"before the shown one", 3, 0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts by going back to index 0, since the previous one left the bar at
        // another place.
        while (m.pinnedIndex() > 0)
            m.showPreviousPinned();
        while (m.pinnedIndex() < c.shownIndex)
            m.showNextPinned();
        // The pointer is copied because the message leaves the pinned list and is pinned again
        // afterwards.
        const ChatMessagePtr victim = m.pinnedMessages().at(c.unpinIndex);
        awaitTask(m.unpinMessage(victim));
        EXPECT_EQ(m.pinnedIndex(), c.expectIndex);
        // Brings the count back to five for the next case. The message returns at the front, so
        // the cases rely on positions and not on particular messages.
        awaitTask(m.pinMessage(victim));
    }
    // Refused: nothing changes and the caller hears it.
    fake.answer("unpinChatMessage", refusal("CHAT_ADMIN_REQUIRED"));
    // The bar is changed only after acceptance, so a refusal needs no rollback and the count must
    // simply stay the same.
    const int count = m.pinnedCount();
    EXPECT_TRUE(fails(m.unpinMessage(m.pinnedMessages().first())));
    EXPECT_EQ(m.pinnedCount(), count);

    fake.answer("unpinChatMessage", ok());
    while (m.pinnedCount() > 0)
        awaitTask(m.unpinMessage(m.pinnedMessages().first()));
    // With nothing pinned the id reads 0.
    EXPECT_EQ(m.pinnedMessageId(), 0);
}

TEST_F(ActionsTest, MuteRollsBackAndJoiningFollowsTheAnswer)
{
    ChatViewModel &m = open(world::kSponsorChat);
    // The starting value is remembered and not assumed, so the test holds whether the chat begins
    // muted or not.
    const bool muted = m.isMuted();
    QSignalSpy changes(&m, &ChatViewModel::changed);
    fake.answer("setChatNotificationSettings", refusal("CHAT_NOT_FOUND"));
    m.requestToggleMute();
    // The switch flips before the answer arrives; the wait after it is for the refusal to flip it
    // back.
    EXPECT_EQ(m.isMuted(), !muted);
    ASSERT_TRUE(waitUntil([&] { return m.isMuted() == muted; }));
    // One notification for the flip and one for the way back; others may come as well.
    EXPECT_GE(changes.size(), 2);
    // Muting sends the largest 32-bit value as the number of seconds, and unmuting sends 0.
    EXPECT_EQ(at(last("setChatNotificationSettings"), {"notification_settings", "mute_for"}).toInt(),
              muted ? 0 : 2147483647);

    // A refused join changes nothing; an accepted one makes a channel member who cannot post.
    ASSERT_TRUE(m.canJoin());
    fake.answer("joinChat", refusal("CHANNELS_TOO_MUCH"));
    // The refused task ends without throwing, so the unchanged state is what shows the result.
    awaitTask(m.joinChat());
    EXPECT_TRUE(m.canJoin());
    fake.answer("joinChat", ok());
    awaitTask(m.joinChat());
    EXPECT_TRUE(m.isMember());
    EXPECT_FALSE(m.canJoin());
    EXPECT_FALSE(m.canSendMessages());
    EXPECT_EQ(m.composerNotice(), AppStrings::t("chatAdminsOnlyPosting"));
    // An accepted join makes a member at once, so no request is left waiting for approval.
    EXPECT_FALSE(m.joinRequestSent());
}

TEST_F(ActionsTest, SavedMessagesTranslationAndChecklistRequests)
{
    ChatViewModel &m = open(world::kDanaChat);
    QSignalSpy toasts(&m, &ChatViewModel::toastRequested);
    // An answer without messages is enough, as only the request that was sent is examined.
    fake.answer("forwardMessages", QJsonObject{{"@type", "messages"}, {"total_count", 0}, {"messages", QJsonArray()}});
    awaitTask(m.saveToFavorites({messageId(4), messageId(5)}));
    const QJsonObject forward = last("forwardMessages");
    EXPECT_EQ(forward["chat_id"].toInteger(), world::kSavedMessages);
    EXPECT_EQ(forward["from_chat_id"].toInteger(), world::kDanaChat);
    // Without send_copy the saved messages keep the mention of where they came from.
    EXPECT_FALSE(forward["send_copy"].toBool());
    awaitTask(m.saveToFavorites({}));
    // Still one request: the empty list added none.
    EXPECT_EQ(sent("forwardMessages").size(), 1);
    // This chat has no id, so the task has no target and fails before forwarding. It also shows
    // that the chat is asked for on each save and not remembered from the first one.
    fake.answer("createPrivateChat", QJsonObject{{"@type", "chat"}});
    QString message;
    EXPECT_TRUE(fails(m.saveToFavorites({messageId(4)}), &message));
    EXPECT_EQ(message, "Missing Saved Messages chat id");

    // A translation is stored on the loaded copy; one of a message not loaded stores nothing.
    const qint64 shown = shownIds().last();
    fake.answer("translateMessageText",
                QJsonObject{{"@type", "formattedText"}, {"text", "Hallo"}, {"entities", QJsonArray()}});
    awaitTask(m.translateMessage(shown, "de"));
    EXPECT_EQ(m.messageById(shown)->translationText, "Hallo");
    EXPECT_EQ(m.messageById(shown)->translationLanguageCode, "de");
    EXPECT_FALSE(m.messageById(shown)->isTranslating);
    QSignalSpy changes(&m, &ChatViewModel::changed);
    awaitTask(m.translateMessage(999, "de"));
    // The spy was attached after the first translation, so a single changed signal would have to
    // come from the message that is not loaded.
    EXPECT_EQ(changes.size(), 0);
    fake.answer("translateMessageText", refusal("TRANSLATION_FAILED"));
    m.requestTranslate(shown, "fr");
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toastKeys(toasts), QList<QString>{"chatTranslateFailed"});
    // The busy mark must be cleared on failure too, or the message would seem to be translating
    // for ever.
    EXPECT_FALSE(m.messageById(shown)->isTranslating);

    // Ticking sends the done list only, unticking the other; a refusal reaches the toast.
    fake.answer("markChecklistTasksAsDone", ok());
    const auto list = textMessage(world::kDanaChat, messageId(6), world::kDana);
    awaitTask(m.toggleChecklistTask(list, 3, true));
    EXPECT_EQ(last("markChecklistTasksAsDone")["marked_as_done_task_ids"].toArray(), QJsonArray{3});
    EXPECT_FALSE(last("markChecklistTasksAsDone").contains("marked_as_not_done_task_ids"));
    awaitTask(m.toggleChecklistTask(list, 3, false));
    EXPECT_EQ(last("markChecklistTasksAsDone")["marked_as_not_done_task_ids"].toArray(), QJsonArray{3});
    EXPECT_FALSE(last("markChecklistTasksAsDone").contains("marked_as_done_task_ids"));

    // The card ticks a task before asking; a refusal puts the shown record back and says so.
    const ChatMessagePtr shownList = m.messageById(shown);
    MessageChecklist checklist;
    // The checklist is written straight into the loaded record, which the model shares through the
    // pointer, so what the model does to it can be read back here.
    checklist.tasks = {{3, QStringLiteral("Tent"), false}, {4, QStringLiteral("Stove"), true}};
    shownList->checklist = checklist;
    // Plays the part of the card, which ticks the task before it calls the model.
    shownList->checklist->tasks[0].isCompleted = true;
    QSignalSpy rowChanges(m.messages(), &QAbstractItemModel::dataChanged);
    fake.answer("markChecklistTasksAsDone", refusal("MESSAGE_ID_INVALID"));
    // Without clearing, the toast left by the failed translation would end the wait below at once.
    toasts.clear();
    m.requestToggleChecklistTask(shown, 3, true);
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toastKeys(toasts), QList<QString>{"checklistToggleFailed"});
    // Only task 3 is put back; task 4 was ticked from the start and must stay so.
    EXPECT_FALSE(shownList->checklist->tasks[0].isCompleted);
    EXPECT_TRUE(shownList->checklist->tasks[1].isCompleted);
    // Views redraw a row only on dataChanged, so restoring the record without it would leave the
    // tick on screen.
    EXPECT_FALSE(rowChanges.isEmpty());
}

TEST_F(ActionsTest, ReactionsAndTheirUsers)
{
    ChatViewModel &m = open(world::kHikersChat);
    const auto msg = textMessage(world::kHikersChat, messageId(8), world::kIvy);
    m.addReaction(msg->id, QStringLiteral("👍"));
    // An id above 2^53 stays exact: it travels as text. The test hands these ids over itself.
    fake.knowIds({"9007199254740993", "5000000000000000001"});
    EXPECT_TRUE(m.addCustomReaction(msg->id, "9007199254740993"));
    // Text that is not a number is turned down with false and sends nothing, which the count of
    // three additions below confirms.
    EXPECT_FALSE(m.addCustomReaction(msg->id, "not a number"));
    // The last field tells whether the user has already chosen the reaction. Toggling a chosen one
    // removes it, and toggling one not chosen adds it.
    m.toggleReaction(msg, {QStringLiteral("🔥"), 0, 3, true});
    m.toggleReaction(msg, {std::nullopt, 5000000000000000001LL, 1, false});
    settle();
    const QList<FakeTdRequest> adds = sent("addMessageReaction");
    // The plain emoji, the custom one and the toggled custom one; the fire emoji went out as a
    // removal.
    ASSERT_EQ(adds.size(), 3);
    EXPECT_EQ(at(adds.at(0).request, {"reaction_type", "emoji"}).toString(), "👍");
    EXPECT_EQ(at(adds.at(1).request, {"reaction_type", "custom_emoji_id"}).toString(), "9007199254740993");
    EXPECT_EQ(at(adds.at(2).request, {"reaction_type", "custom_emoji_id"}).toString(), "5000000000000000001");
    EXPECT_EQ(at(last("removeMessageReaction"), {"reaction_type", "emoji"}).toString(), "🔥");

    // The four entries differ in what they lack: a date sent as text, a date that is no number, no
    // sender, and an unknown user with a fractional date.
    fake.answer("getMessageAddedReactions",
                QJsonDocument::fromJson(R"({"@type": "addedReactions", "total_count": 4,
        "next_offset": "", "reactions": [
          {"@type": "addedReaction", "sender_id": {"@type": "messageSenderUser", "user_id": 100007}, "date": "1700000000"},
          {"@type": "addedReaction", "sender_id": {"@type": "messageSenderChat", "chat_id": -777}, "date": "soon"},
          {"@type": "addedReaction", "date": 5},
          {"@type": "addedReaction", "sender_id": {"@type": "messageSenderUser", "user_id": 999999}, "date": 1.9}]})")
                    .object());
    const QList<MessageReactionUser> users = awaitTask(m.reactionUsers(msg, {QStringLiteral("👍"), 0, 4, false}));
    // The entry without a sender is dropped, so the result is shorter than the total_count of 4.
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users.at(0).date, 1700000000);
    EXPECT_FALSE(users.at(0).name.isEmpty());
    // A date that cannot be read becomes 0 and the user is still listed, while 1.9 in the last
    // entry is cut to 1.
    EXPECT_EQ(users.at(1).date, 0);
    // A user who cannot be looked up is named by the id, so the row is not left blank.
    EXPECT_EQ(users.at(2).name, AppStrings::t("chatUserFallbackName", {{"value1", "999999"}}));
    EXPECT_EQ(users.at(2).date, 1);
    EXPECT_EQ(last("getMessageAddedReactions")["limit"].toInt(), 100);
}

TEST_F(ActionsTest, RepeatAsksBeforeSpendingStars)
{
    ChatViewModel &m = open(world::kEliChat);
    QSignalSpy asks(&m, &ChatViewModel::paidRepeatConfirmationNeeded);
    const auto text = textMessage(world::kEliChat, messageId(2), world::kEli, "  Same here  ");
    const auto blank = textMessage(world::kEliChat, messageId(3), world::kEli, "   ");
    auto photoWithoutImage
        = std::make_shared<ChatMessage>(world::kEliChat, 1, messageId(4), false, QString(),
                                        ChatMessageFields{.contentType = QStringLiteral("messagePhoto")});
    // Text of nothing but spaces leaves nothing to send, and neither does a photo record without
    // an image; both return false.
    EXPECT_FALSE(m.repeatMessage(blank));
    EXPECT_FALSE(m.repeatMessage(photoWithoutImage));
    // The reply is set first so that the test can see it both used in the request and cleared from
    // the draft.
    m.draft()->setReply(text);
    EXPECT_TRUE(m.repeatMessage(text));
    settle();
    QJsonObject request = sent("sendMessage").last().request;
    // The surrounding spaces are removed before sending.
    EXPECT_EQ(at(request, {"input_message_content", "text", "text"}).toString(), "Same here");
    EXPECT_EQ(at(request, {"reply_to", "message_id"}).toInteger(), messageId(2));
    EXPECT_EQ(m.draft()->replyTargetId(), 0);

    push(QJsonObject{
        {"@type", "updateChatPaidMessageStarCount"}, {"chat_id", world::kEliChat}, {"paid_message_star_count", 3}});
    ASSERT_TRUE(waitUntil([&] { return m.paidMessageStarCount() == 3; }));
    // Counted beforehand, because the free repeat above has already sent a message.
    const qsizetype before = sent("sendMessage").size();
    // At a price of 3 stars, false means that the repeat is waiting for consent: the signal is
    // emitted with the price and nothing is sent.
    EXPECT_FALSE(m.repeatMessage(text));
    settle();
    EXPECT_EQ(sent("sendMessage").size(), before);
    ASSERT_GE(asks.size(), 1);
    EXPECT_EQ(asks.last().at(1).toLongLong(), 3);
    // The second argument is the user's consent. The price goes into the request's options, where
    // TDLib expects the sum agreed to.
    EXPECT_TRUE(m.repeatMessage(text, true));
    settle();
    EXPECT_EQ(at(sent("sendMessage").last().request, {"options", "paid_message_star_count"}).toInteger(), 3);

    // A photo cannot be repeated as text, so it is forwarded within the same chat as a copy, with
    // the price in the same options.
    auto photo = std::make_shared<ChatMessage>(
        world::kEliChat, 1, messageId(5), false, QString(),
        ChatMessageFields{.contentType = QStringLiteral("messagePhoto"), .image = TdFileRef{3}});
    fake.answer("forwardMessages", QJsonObject{{"@type", "messages"}, {"total_count", 0}, {"messages", QJsonArray()}});
    EXPECT_TRUE(m.repeatMessage(photo, true));
    settle();
    const QJsonObject forward = sent("forwardMessages").last().request;
    EXPECT_TRUE(forward["send_copy"].toBool());
    EXPECT_EQ(at(forward, {"options", "paid_message_star_count"}).toInteger(), 3);
}

TEST_F(ActionsTest, ChoosingASendAsIdentityRollsBackOnRefusal)
{
    // Two identities are offered, the account itself and a chat that needs Premium. The script
    // comes before open(), because opening the chat asks for them.
    fake.answer("getChatAvailableMessageSenders",
                QJsonDocument::fromJson(R"({"@type": "chatMessageSenders", "senders": [
        {"@type": "chatMessageSender", "sender": {"@type": "messageSenderUser", "user_id": 100001}, "needs_premium": false},
        {"@type": "chatMessageSender", "sender": {"@type": "messageSenderChat", "chat_id": -1000000003005}, "needs_premium": true}]})")
                    .object());
    ChatViewModel &m = open(world::kDesignChat);
    ASSERT_TRUE(waitUntil([&] { return m.messageSenders().size() == 2; }));
    EXPECT_TRUE(m.canChooseMessageSender());
    // Before a choice is made the account itself is selected.
    EXPECT_EQ(m.selectedMessageSender()->id, world::kMe);
    EXPECT_TRUE(m.messageSenders().at(1).needsPremium);
    EXPECT_FALSE(m.messageSenders().at(1).name.isEmpty());

    // The choice shows at once and goes back when refused (other notifications of the opening
    // may still come between).
    settle();
    // Holds the sequence of selected ids. An id is added only when it differs from the last, so
    // unrelated changed signals leave no trace.
    QList<qint64> shownSenders{m.selectedMessageSender()->id};
    // Ties the connection to this scope. It is declared after the list and so destroyed before it,
    // which ends the connection while the captured list still exists.
    QObject watch;
    QObject::connect(&m, &ChatViewModel::changed, &watch, [&] {
        // 0 stands for no selection, as the sender is optional.
        const qint64 id = m.selectedMessageSender() ? m.selectedMessageSender()->id : 0;
        if (shownSenders.isEmpty() || shownSenders.last() != id)
            shownSenders << id;
    });
    const qint64 chosen = m.messageSenders().at(1).id;
    fake.answer("setChatMessageSender", refusal("PREMIUM_ACCOUNT_REQUIRED"));
    // The refusal is reported by the returned false and not by an exception.
    EXPECT_FALSE(awaitTask(m.selectMessageSender(m.messageSenders().at(1))));
    EXPECT_EQ(m.selectedMessageSender()->id, world::kMe);
    // The middle entry is the proof that the choice was shown before the answer; comparing only
    // the end state would miss it.
    EXPECT_EQ(shownSenders, (QList<qint64>{world::kMe, chosen, world::kMe}));
    fake.answer("setChatMessageSender", ok());
    EXPECT_TRUE(awaitTask(m.selectMessageSender(m.messageSenders().at(1))));
    EXPECT_EQ(m.selectedMessageSender()->id, world::supergroupChatId(world::kPhotoSupergroupId));

    // TDLib's update selects the matching option; one without a sender selects none.
    push(QJsonObject{{"@type", "updateChatMessageSender"},
                     {"chat_id", world::kDesignChat},
                     {"message_sender_id", QJsonObject{{"@type", "messageSenderUser"}, {"user_id", world::kMe}}}});
    ASSERT_TRUE(waitUntil([&] { return m.selectedMessageSender() && m.selectedMessageSender()->id == world::kMe; }));
    push(QJsonObject{{"@type", "updateChatMessageSender"}, {"chat_id", world::kDesignChat}});
    ASSERT_TRUE(waitUntil([&] { return !m.selectedMessageSender(); }));
    settle();
}

TEST_F(ActionsTest, TheReactionUsersSheetAsksEachReactionOnce)
{
    ChatViewModel &m = open(world::kHikersChat);
    auto msg = textMessage(world::kHikersChat, messageId(8), world::kIvy);
    // One emoji and one custom reaction, which become the two tabs in this order.
    msg->reactions = {{QStringLiteral("👍"), 0, 2, false}, {std::nullopt, 77, 1, true}};
    // The emoji is answered with one user and the custom reaction is refused, so the sheet meets a
    // filled and a failed tab.
    fake.respond("getMessageAddedReactions", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        const bool custom = r.value("reaction_type").toObject().value("@type") == "reactionTypeCustomEmoji";
        if (custom)
            return refusal("REACTION_INVALID");
        return QJsonDocument::fromJson(
                   R"({"@type": "addedReactions", "total_count": 1, "next_offset": "", "reactions": [
            {"@type": "addedReaction", "sender_id": {"@type": "messageSenderUser", "user_id": 100007}, "date": 5}]})")
            .object();
    });
    // Opened for a reaction the message no longer has: the first one.
    ReactionUsersModel sheet(&m, msg, {QStringLiteral("😢"), 0, 1, false});
    QAbstractItemModelTester sheetTester(&sheet, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(sheet.selectedIndex(), 0);
    // Loading starts in the constructor, without a call to select().
    EXPECT_TRUE(sheet.loading());
    ASSERT_TRUE(waitUntil([&] { return sheet.rowCount() == 1; }));
    EXPECT_EQ(sheet.tabs().size(), 2);
    // The id is handed to the view as text, because a large 64-bit id would lose digits as a
    // JavaScript number.
    EXPECT_EQ(sheet.tabs().at(1).toMap().value("customEmojiId").toString(), "77");
    sheet.select(1);
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    // A refused tab stops loading and is shown empty; the rows of the tab before it must not
    // remain.
    EXPECT_EQ(sheet.rowCount(), 0);
    sheet.select(0);
    // Read without waiting, so the rows come from what was kept of the first answer.
    EXPECT_EQ(sheet.rowCount(), 1);
    sheet.select(1);
    settle();
    // Four selections in all, counting the opening, but two requests: the refused reaction is not
    // asked again either.
    EXPECT_EQ(sent("getMessageAddedReactions").size(), 2);
    // The prefix keeps custom ids and emoji apart, so the stored answers of the two kinds cannot
    // collide.
    EXPECT_EQ(ReactionUsersModel::reactionKey({std::nullopt, 77, 1, true}), "custom:77");
    EXPECT_EQ(ReactionUsersModel::reactionKey({QStringLiteral("👍"), 0, 1, true}), "emoji:👍");
}
