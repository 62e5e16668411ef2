// Forwarding with options and the requests behind the menu, the delete dialog and the
// selection bar, against the scripted account world (every request schema-checked).
#include "conversation_fixture.h"

#include "chat/conversation/forward_options.h"
#include "chat/conversation/message_menu_delete_options.h"
#include "tdlib/td_error.h"

namespace {

// An error answer in TDLib's JSON form. The client is expected to turn it into a `TdError`.
QJsonObject err(int code, const QString &message) { return {{"@type", "error"}, {"code", code}, {"message", message}}; }

// Reads an id array in its order, as 64-bit integers. A value that is not an array gives an empty
// list, so a missing field fails a comparison instead of crashing.
QList<qint64> ids(const QJsonValue &array)
{
    QList<qint64> out;
    for (const QJsonValue &v : array.toArray())
        out << v.toInteger();
    return out;
}

// Scripts the two requests a forward consists of, the property check for each message and then the
// forward itself, and runs forwards from Dana's chat to Eli's.
class ForwardTest : public ConversationTest {
protected:
    // Properties of each message by id; a missing id fails the request.
    void properties(QHash<qint64, QJsonObject> byId)
    {
        // The map is captured by copy because the responder is called long after this method has
        // returned.
        fake.respond("getMessageProperties", [byId](int, const QJsonObject &r) -> std::optional<QJsonObject> {
            const qint64 id = r.value("message_id").toInteger();
            if (!byId.contains(id))
                return err(400, "Message not found");
            // The type is added here, so the cases spell out only the flags they are about. A flag
            // left out is missing from the answer too.
            QJsonObject p = byId.value(id);
            p.insert("@type", "messageProperties");
            return p;
        });
        // A successful answer by default. A test that wants a refusal must script it after calling
        // `properties`, or this line replaces it.
        fake.answer("forwardMessages",
                    QJsonObject{{"@type", "messages"}, {"total_count", 0}, {"messages", QJsonArray()}});
    }

    // Waits for the task to finish, so an exception from the pre-check or from TDLib comes out of
    // this call.
    void forward(QList<qint64> messageIds, ForwardOptions options)
    {
        awaitTask(Forwarding::forwardMessagesWithOptions(client.get(), world::kDanaChat, messageIds, options,
                                                         world::kEliChat));
    }

    static QJsonObject allowed() { return {{"can_be_forwarded", true}, {"can_be_copied", true}}; }
};

} // namespace

TEST_F(ForwardTest, PreCheckDecidesWhetherAnythingIsSent)
{
    // The options choose the flag that counts: `can_be_forwarded` for a plain forward,
    // `can_be_copied` once the sender is removed. That is why the same first message, forwardable
    // but not copyable, is blocked with `removeSender` and passes without switches.
    struct Case {
        const char *name;
        QHash<qint64, QJsonObject> properties;
        ForwardOptions options;
        bool blocked;
    } cases[] = {
        {"all forwardable", {{1, allowed()}, {2, allowed()}, {3, allowed()}}, {}, false},
        {"second not forwardable",
         {{1, allowed()}, {2, {{"can_be_forwarded", false}, {"can_be_copied", true}}}, {3, allowed()}},
         {},
         true},
        {"copy of a message that may be forwarded but not copied",
         {{1, {{"can_be_forwarded", true}, {"can_be_copied", false}}}, {2, allowed()}, {3, allowed()}},
         {.removeSender = true},
         true},
        {"the same message without switches",
         {{1, {{"can_be_forwarded", true}, {"can_be_copied", false}}}, {2, allowed()}, {3, allowed()}},
         {},
         false},
        {"number 1 counts as true",
         {{1, {{"can_be_copied", 1}}}, {2, {{"can_be_copied", 1}}}, {3, {{"can_be_copied", 1}}}},
         {.removeCaption = true, .removeSender = true},
         false},
        {"text counts as false",
         {{1, {{"can_be_copied", "1"}}}, {2, allowed()}, {3, allowed()}},
         {.removeSender = true},
         true},
        {"failing check: sent unchecked", {{2, {{"can_be_forwarded", false}}}}, {}, false},
    };
    // The failing check has to stay the last case, because the count after the loop reads the
    // requests of the final run. There message 1 has no properties, so its lookup fails, the check
    // is given up and message 2's false flag is never seen.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty request log and a fresh world, so the counts below belong
        // to it alone. The reset also drops scripted answers, so `properties` comes after it.
        fake.reset();
        fake.world().load(standardWorld());
        fake.world().startClient(client->activeClientId());
        properties(c.properties);
        if (c.blocked) {
            // One message that fails the check blocks all three. The forward is not sent for the
            // remaining ones.
            EXPECT_THROW(forward({1, 2, 3}, c.options), ForwardBlockedException);
            EXPECT_TRUE(sent("forwardMessages").isEmpty());
        } else {
            forward({1, 2, 3}, c.options);
            ASSERT_EQ(sent("forwardMessages").size(), 1);
        }
    }
    // The failing check stopped at the first message.
    EXPECT_EQ(sent("getMessageProperties").size(), 1);
}

TEST_F(ForwardTest, RequestFlagsAndBatches)
{
    // Removing the sender is what turns the forward into a copy. The caption flag is tried only
    // together with it.
    struct Case {
        const char *name;
        ForwardOptions options;
        bool sendCopy, removeCaption;
    } cases[] = {
        {"plain", {}, false, false},
        {"remove sender", {.removeSender = true}, true, false},
        {"remove caption", {.removeCaption = true, .removeSender = true}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fake.reset();
        fake.world().load(standardWorld());
        fake.world().startClient(client->activeClientId());
        properties({{5, allowed()}});
        forward({5}, c.options);
        ASSERT_EQ(sent("forwardMessages").size(), 1);
        const QJsonObject r = sent("forwardMessages").first().request;
        // The target and the source are both chat ids and easy to swap: Eli's chat receives,
        // Dana's is read from.
        EXPECT_EQ(r.value("chat_id").toInteger(), world::kEliChat);
        EXPECT_EQ(r.value("from_chat_id").toInteger(), world::kDanaChat);
        EXPECT_EQ(ids(r.value("message_ids")), QList<qint64>{5});
        EXPECT_EQ(r.value("send_copy").toBool(), c.sendCopy);
        EXPECT_EQ(r.value("remove_caption").toBool(), c.removeCaption);
    }

    // 250 messages: TDLib takes 100 at a time, in order.
    QHash<qint64, QJsonObject> many;
    // Kept beside the map because a `QHash` has no order, and the batches are compared by
    // position.
    QList<qint64> all;
    for (qint64 id = 1; id <= 250; ++id) {
        many.insert(id, allowed());
        all << id;
    }
    fake.reset();
    fake.world().load(standardWorld());
    fake.world().startClient(client->activeClientId());
    properties(many);
    forward(all, {});
    const QList<FakeTdRequest> batches = sent("forwardMessages");
    // 250 ids make batches of 100, 100 and 50. The first holds ids 1 to 100 and the last 201 to
    // 250.
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(ids(batches[0].request.value("message_ids")), all.mid(0, 100));
    EXPECT_EQ(ids(batches[2].request.value("message_ids")), all.mid(200));

    // Nothing to forward: no request at all.
    forward({}, {});
    // The log was not reset, so the three are the batches from above and the empty forward added
    // none.
    EXPECT_EQ(sent("forwardMessages").size(), 3);
}

TEST_F(ForwardTest, RefusalReachesTheCallerAndIsClassified)
{
    properties({{5, allowed()}});
    // Comes after `properties`, whose own successful answer for this request it replaces. The
    // pre-check passes here, so the refusal is TDLib's.
    fake.answer("forwardMessages", err(403, "CHAT_WRITE_FORBIDDEN"));
    try {
        forward({5}, {});
        // Without this the test would pass when no exception is thrown, as the expectations sit in
        // the handler.
        ADD_FAILURE() << "no error";
    } catch (const TdError &error) {
        // "FORBIDDEN" alone does not mean protected content: this text is an ordinary failure,
        // while MESSAGE_COPY_FORBIDDEN below counts as protected.
        EXPECT_FALSE(Forwarding::isForwardProtectedError(error));
        EXPECT_EQ(Forwarding::forwardFailureText(error), "Forward failed: TDLib error 403: CHAT_WRITE_FORBIDDEN");
    }

    // The code is 400 throughout, so the text alone decides. The samples mix server constants with
    // prose in different letter case, and an empty text is not protected.
    struct Case {
        const char *message;
        bool isProtected;
    } cases[]
        = {{"CHAT_FORWARDS_RESTRICTED", true}, {"Message Can't Be Forwarded", true}, {"MESSAGE_COPY_FORBIDDEN", true},
           {"content is PROTECTED", true},     {"USER_IS_BLOCKED", false},           {"", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Forwarding::isForwardProtectedError(TdError(400, QString::fromLatin1(c.message))), c.isProtected);
    }
    // The exception thrown by the pre-check is classified like TDLib's own refusal, and its text
    // is a plain sentence without the "Forward failed" prefix or an error code.
    EXPECT_TRUE(Forwarding::isForwardProtectedError(ForwardBlockedException()));
    EXPECT_EQ(Forwarding::forwardFailureText(ForwardBlockedException()),
              QString::fromUtf8("This message is protected and can’t be forwarded"));
}

// What the chat asks TDLib for behind the menu's report, block, delete, save and reaction.
TEST_F(ConversationTest, MenuActionRequests)
{
    // This answer is given to every report, including one that already names a reason. A report
    // therefore makes exactly two requests, and a client that kept repeating until it got an ok
    // would never finish.
    fake.answer(
        "reportChat",
        QJsonObject{{"@type", "reportChatResultOptionRequired"},
                    {"title", "Why?"},
                    {"options",
                     QJsonArray{QJsonObject{{"@type", "reportOption"}, {"id", "c3BhbQ=="}, {"text", "Spam"}},
                                QJsonObject{{"@type", "reportOption"}, {"id", "b3RoZXI="}, {"text", "Other"}}}}});
    fake.answer("setMessageSenderBlockList", QJsonObject{{"@type", "ok"}});
    fake.answer("deleteChatMessagesBySender", QJsonObject{{"@type", "ok"}});
    ChatViewModel &chat = open(world::kHikersChat);
    // The last of Ivy's messages in the list. The requests below are checked against its id and
    // sender.
    ChatMessagePtr ivys;
    for (const ChatMessagePtr &m : chat.visibleMessages())
        if (!m->isOutgoing && !m->isService && m->senderId == world::kIvy)
            ivys = m;
    ASSERT_TRUE(ivys);

    awaitTask(chat.reportMessage(ivys));
    const QList<FakeTdRequest> reports = sent("reportChat");
    ASSERT_EQ(reports.size(), 2) << "an answer asking for a reason is repeated once with the first";
    // The first request names no reason. The second carries the id of the first option offered,
    // unchanged.
    EXPECT_EQ(reports[0].request.value("option_id").toString(), "");
    EXPECT_EQ(reports[1].request.value("option_id").toString(), "c3BhbQ==");
    EXPECT_EQ(ids(reports[1].request.value("message_ids")), QList<qint64>{ivys->id});

    awaitTask(chat.blockAndReportSender(ivys));
    settle();
    // The sender is blocked once, as a user and in the main block list.
    ASSERT_EQ(sent("setMessageSenderBlockList").size(), 1);
    EXPECT_EQ(at(sent("setMessageSenderBlockList")[0].request, {"sender_id", "user_id"}).toInteger(), world::kIvy);
    EXPECT_EQ(at(sent("setMessageSenderBlockList")[0].request, {"block_list", "@type"}).toString(), "blockListMain");
    // Two requests from `reportMessage` and two more from this call, which goes through the same
    // question about the reason.
    EXPECT_EQ(sent("reportChat").size(), 4);

    // No sender: refused before any request.
    auto anonymous = std::make_shared<ChatMessage>(*ivys);
    // Cleared on a copy, as `ivys` is still needed with its sender further down.
    anonymous->senderId.reset();
    EXPECT_THROW(awaitTask(chat.deleteMessagesFromSender(anonymous)), TdError);
    EXPECT_THROW(awaitTask(chat.blockAndReportSender(anonymous)), TdError);
    EXPECT_TRUE(sent("deleteChatMessagesBySender").isEmpty());
    // Still the one block from before, so the call without a sender threw before it asked for
    // anything.
    EXPECT_EQ(sent("setMessageSenderBlockList").size(), 1);

    // An empty list finishes without an error and without a request.
    awaitTask(chat.deleteMessagesNow({}));
    EXPECT_TRUE(sent("deleteMessages").isEmpty());

    // Saving is a plain forward to the saved messages chat. It is not sent as a copy, so the
    // original sender stays visible.
    awaitTask(chat.saveToFavorites({ivys->id}));
    ASSERT_EQ(sent("forwardMessages").size(), 1);
    EXPECT_EQ(sent("forwardMessages")[0].request.value("chat_id").toInteger(), world::kSavedMessages);
    EXPECT_FALSE(sent("forwardMessages")[0].request.value("send_copy").toBool());

    // The call reports at once whether the reaction was accepted. The request is read only after
    // settling.
    ASSERT_TRUE(chat.addCustomReaction(ivys->id, "5368324170671202286"));
    settle();
    const QJsonObject reaction = sent("addMessageReaction").first().request;
    // TDLib's JSON carries 64-bit values such as this one as strings. A number here would read as
    // an empty string and fail.
    EXPECT_EQ(at(reaction, {"reaction_type", "custom_emoji_id"}).toString(), "5368324170671202286");
    EXPECT_FALSE(reaction.value("is_big").toBool());
    EXPECT_TRUE(reaction.value("update_recent_reactions").toBool());
}
