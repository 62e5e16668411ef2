// Sending from the open chat against the scripted world: every content kind, the pending
// message and its outcome, albums, drafts, replies, mentions and edits.
#include "chat/conversation/chat_request.h"
#include "chat/conversation/send_composer_target.h"
#include "conversation_fixture.h"

#include "chat/composer/composer_temp_files.h"
#include "chat/composer/composer_view_model.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Parses an expected value written as JSON text. A malformed literal or an array parses to an
// empty object, which the check reports together with its text; the check is non-fatal, so the
// empty object is still returned.
QJsonObject json(const char *text)
{
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    EXPECT_FALSE(o.isEmpty()) << text;
    return o;
}

// Builds the error object that a scripted answer returns in place of a result. The edit and
// checklist tests queue it and then look for the toast that follows.
QJsonObject refusal(const char *message) { return {{"@type", "error"}, {"code", 400}, {"message", message}}; }

// Builds a message in memory without adding it to the scripted world, so a test can reply to it
// under whatever id and sender name it needs. The sender name is what a reply turns into a
// mention.
ChatMessagePtr incoming(qint64 chatId, qint64 id, qint64 senderId, const QString &senderName)
{
    return std::make_shared<ChatMessage>(chatId, 1, id, false, QStringLiteral("Hi"),
                                         ChatMessageFields{.senderName = senderName, .senderId = senderId});
}

} // namespace

class SendTest : public ConversationTest {
protected:
    // Finds the first loaded message still being sent, or null when there is none, so it can be
    // polled from waitUntil. It can't tell two pending messages apart, which is why the content
    // test lets one send finish before it starts the next.
    ChatMessagePtr pendingMessage() const
    {
        for (const ChatMessagePtr &m : model->loadedMessages())
            if (m->isSending)
                return m;
        return nullptr;
    }
    QJsonObject last(const QString &type) const
    {
        // Works on the log of requests of this type. With none logged it returns an empty object,
        // so a later lookup fails its comparison instead of last() being called on an empty list.
        const QList<FakeTdRequest> all = sent(type);
        return all.isEmpty() ? QJsonObject() : all.last().request;
    }
    // Moves the manual clock past the draft delay and lets the save go out.
    void passDraftDelay()
    {
        // The tests that call this first install the manual clock through Clock::setShared.
        // Advancing by the full delay makes a waiting save due, and settling afterwards lets the
        // request reach the log.
        ManualClock::instance().advance(DraftSession::kSaveDelay);
        settle();
    }
};

// Runs a table of send calls through one loop. Each entry must produce exactly one sendMessage
// with the listed content, then appear as a pending message and be replaced by the sent one.
TEST_F(SendTest, EachContentKindGoesOutInTdLibsShapeAndTurnsFromPendingToSent)
{
    ChatViewModel &m = open(world::kHikersChat);
    // The delay keeps each message pending long enough for the loop to observe it before the
    // outcome arrives.
    fake.world().setSendOutcome({.succeed = true, .delayMs = 150});
    // A track belonging to a different chat than the open one. It has a file id, a title and a
    // duration but no performer, so the expected request reuses file 41 and carries an empty
    // performer.
    auto music = std::make_shared<ChatMessage>(
        world::kDanaChat, 1, 77, false, QString(),
        ChatMessageFields{.music = MessageMusic{"Song", std::nullopt, {}, TdFileRef{41}, 200}});
    // The name labels failures, the callback makes the call on the open model, and the content is
    // compared as a whole object. A key missing from an expected literal must therefore be missing
    // from the request too, such as the caption of a video sent with an empty one.
    struct Case {
        const char *name;
        std::function<void()> send;
        QJsonObject content;
    } cases[] = {
        {"text with its spaces", [&] { m.sendFormatted("  hello  "); },
         json(R"({"@type": "inputMessageText", "text": {"@type": "formattedText", "text": "  hello  "}})")},
        {"dice", [&] { m.sendFormatted(QString::fromUtf8(" \U0001F3B2 ")); },
         json("{\"@type\": \"inputMessageDice\", \"emoji\": \"\U0001F3B2\"}")},
        {"command", [&] { m.sendCommand(" /help "); },
         json(R"({"@type": "inputMessageText", "text": {"@type": "formattedText", "text": "/help"}})")},
        {"voice", [&] { m.sendVoice("/tmp/v.ogg", 7); },
         json(R"({"@type": "inputMessageVoiceNote", "voice_note": {"@type": "inputFileLocal", "path": "/tmp/v.ogg"},
                  "duration": 7})")},
        {"audio", [&] { m.sendAudio("/tmp/a.mp3"); },
         json(R"({"@type": "inputMessageAudio", "audio": {"@type": "inputAudio",
                  "audio": {"@type": "inputFileLocal", "path": "/tmp/a.mp3"}, "duration": 0, "title": "", "performer": ""}})")},
        {"audio of another chat", [&] { detachTask(m.sendAudioFromMessage(world::kDanaChat, music)); },
         json(R"({"@type": "inputMessageAudio", "audio": {"@type": "inputAudio",
                  "audio": {"@type": "inputFileId", "id": 41}, "duration": 200, "title": "Song", "performer": ""}})")},
        {"sticker by remote id",
         [&] {
             // Both ids are set here, and the expected content shows that the remote id wins. The
             // next case leaves it out and falls back to the file id.
             m.sendSticker(
                 {.fileId = 5, .remoteId = QStringLiteral("CAAD"), .width = 512, .height = 512, .emoji = "x"});
         },
         json(R"({"@type": "inputMessageSticker", "sticker": {"@type": "inputFileRemote", "id": "CAAD"},
                  "width": 512, "height": 512, "emoji": "x"})")},
        {"sticker by file id", [&] { m.sendSticker({.fileId = 5, .width = 256, .height = 128, .emoji = "y"}); },
         json(R"({"@type": "inputMessageSticker", "sticker": {"@type": "inputFileId", "id": 5},
                  "width": 256, "height": 128, "emoji": "y"})")},
        {"poll",
         [&] {
             // Only the question and options are passed, so the anonymous, single-answer and
             // regular-type values in the expected content are the defaults of this call.
             m.sendPoll("Go?", {"Yes", "No"});
         },
         json(R"({"@type": "inputMessagePoll", "question": {"@type": "formattedText", "text": "Go?"},
                  "options": [{"@type": "inputPollOption", "text": {"@type": "formattedText", "text": "Yes"}},
                              {"@type": "inputPollOption", "text": {"@type": "formattedText", "text": "No"}}],
                  "is_anonymous": true, "allows_multiple_answers": false,
                  "type": {"@type": "inputPollTypeRegular", "allow_adding_options": false}})")},
        {"checklist", [&] { m.sendChecklist("Pack", {"Tent"}); },
         json(R"({"@type": "inputMessageChecklist", "checklist": {"@type": "inputChecklist",
                  "title": {"@type": "formattedText", "text": "Pack"},
                  "tasks": [{"@type": "inputChecklistTask", "id": 1, "text": {"@type": "formattedText", "text": "Tent"}}],
                  "others_can_add_tasks": false, "others_can_mark_tasks_as_done": true}})")},
        {"location", [&] { m.sendLocation(45.5, 6.25); },
         json(R"({"@type": "inputMessageLocation", "location": {"@type": "location", "latitude": 45.5,
                  "longitude": 6.25, "horizontal_accuracy": 0}})")},
        {"photo", [&] { m.sendPhoto("/tmp/p.jpg", " Summit "); },
         json(
             R"({"@type": "inputMessagePhoto", "photo": {"@type": "inputPhoto", "photo": {"@type": "inputFileLocal", "path": "/tmp/p.jpg"}},
                  "caption": {"@type": "formattedText", "text": "Summit"}})")},
        {"video", [&] { m.sendVideo("/tmp/v.mp4", ""); },
         json(
             R"({"@type": "inputMessageVideo", "video": {"@type": "inputVideo", "video": {"@type": "inputFileLocal", "path": "/tmp/v.mp4"},
                  "supports_streaming": true}})")},
        {"document", [&] { m.sendDocument("/tmp/d.pdf", ""); },
         json(R"({"@type": "inputMessageDocument", "document": {"@type": "inputDocument",
                  "document": {"@type": "inputFileLocal", "path": "/tmp/d.pdf"}}})")},
        {"animation",
         [&] {
             // A bundle holding a single item goes out as a plain sendMessage, which is why it
             // fits this table, and its empty caption leaves no caption key.
             m.sendMediaBundle({{{"/tmp/g.mp4", LocalMediaKind::animation, {}}}, "", false});
         },
         json(R"({"@type": "inputMessageAnimation", "animation": {"@type": "inputAnimation",
                  "animation": {"@type": "inputFileLocal", "path": "/tmp/g.mp4"}}})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the call because the log keeps growing across the cases. Waiting for
        // exactly one more request ties the last entry to this case.
        const qsizetype before = sent("sendMessage").size();
        c.send();
        ASSERT_TRUE(waitUntil([&] { return sent("sendMessage").size() == before + 1; }));
        const QJsonObject request = last("sendMessage");
        // Object comparison ignores key order but not extra or missing keys.
        EXPECT_EQ(request["input_message_content"].toObject(), c.content);
        EXPECT_EQ(request["chat_id"].toInteger(), world::kHikersChat);
        // Neither a schedule date nor a star price is set in this test, so the options object must
        // be left out rather than sent empty. The same holds for the reply.
        EXPECT_FALSE(request.contains("options"));
        EXPECT_FALSE(request.contains("reply_to"));
        // Pending first, then replaced by the sent message under its new id.
        ChatMessagePtr pending;
        // The assignment inside the predicate keeps hold of the pending message, so its temporary
        // id is still known after the model has replaced it.
        ASSERT_TRUE(waitUntil([&] { return (pending = pendingMessage()) != nullptr; }));
        EXPECT_TRUE(pending->isOutgoing);
        // The newest entry of the world's history supplies the final id that the transcript should
        // end up with.
        const qint64 sentId = fake.world().history(world::kHikersChat).last().value("id").toInteger();
        // Both halves matter: the new id must be present and the temporary one gone, otherwise the
        // same message would show twice.
        ASSERT_TRUE(waitUntil([&] { return m.messageById(sentId) && !m.messageById(pending->id); }));
        EXPECT_FALSE(m.messageById(sentId)->isSending);
        // The replacement has to stay at the bottom of the list, where the pending message was.
        EXPECT_EQ(m.messages()->rowOf(sentId), m.messages()->count() - 1);
    }
}

// A scheduled send waits in the chat's scheduled list; the transcript never shows it.
TEST_F(SendTest, AScheduledSendStaysOutOfTheTranscript)
{
    // The shown ids are recorded before sending, so that the scheduled message can be detected by
    // comparison.
    ChatViewModel &m = open(world::kEliChat);
    const QList<qint64> before = shownIds();
    m.setPendingScheduleDate(2'000'000'000);
    m.sendFormatted("Later, please");
    // Waiting for the world to report a scheduled message proves that the send arrived. Without
    // it, the unchanged transcript could simply mean that the check ran too early.
    ASSERT_TRUE(waitUntil([&] { return fake.world().chat(world::kEliChat).value("has_scheduled_messages").toBool(); }));
    settle();
    EXPECT_EQ(shownIds(), before);
    // The next send is not scheduled and shows.
    m.sendFormatted("Now");
    // The text is checked along with the sending flag, because the last message of the chat before
    // this send is also not sending.
    ASSERT_TRUE(
        waitUntil([&] { return !m.visibleMessages().last()->isSending && m.visibleMessages().last()->text == "Now"; }));
    // One more than at the start: "Now" is counted and the scheduled text is not. It also shows
    // that the date applied to a single send.
    EXPECT_EQ(shownIds().size(), before.size() + 1);
}

TEST_F(SendTest, FailedAndUnansweredSendsLeaveTheComposerUsable)
{
    ChatViewModel &m = open(world::kEliChat);
    // The outcome is a failure after 20 ms, with the error code and message that go with it.
    fake.world().setSendOutcome({false, 20, 400, "CHAT_WRITE_FORBIDDEN"});
    m.sendFormatted("Will fail");
    // The failed message stays at the end of the transcript with its text, marked as failed,
    // instead of disappearing.
    ASSERT_TRUE(waitUntil([&] {
        const ChatMessagePtr l = m.visibleMessages().last();
        return l->text == "Will fail" && l->isFailed;
    }));
    // Failed and sending exclude each other, so the message must not keep looking as if it were
    // under way.
    EXPECT_FALSE(m.visibleMessages().last()->isSending);

    // TDLib never answers: the next texts still go out.
    fake.neverAnswer("sendMessage");
    // This send stays unanswered for the rest of the test. The one after it must not wait for it.
    m.sendFormatted("Into the void");
    m.draft()->setText("still typing");
    m.sendFormatted("And again");
    settle();
    // The three requests are "Will fail", "Into the void" and "And again".
    EXPECT_EQ(sent("sendMessage").size(), 3);
    // "still typing" was set after the unanswered send, so it is the last send that cleared it,
    // without waiting for an answer.
    EXPECT_EQ(m.draft()->text(), "");
}

TEST_F(SendTest, TextGuardsSendNothingAndKeepTheDraft)
{
    ChatViewModel &m = open(world::kEliChat);
    // Records the toast key and its argument. Of all the refused calls below, only the over-long
    // text is expected to raise one.
    QSignalSpy toasts(&m, &ChatViewModel::toastRequested);
    m.draft()->setText("draft");
    // Text made of spaces alone counts as empty, although spaces around real text are kept when it
    // is sent.
    EXPECT_EQ(m.sendFormatted("   "), ChatViewModel::SendResult::empty);
    // One character over the limit. The next line sends exactly 4096 characters, so the two calls
    // pin both sides of the boundary.
    EXPECT_EQ(m.sendFormatted(QString(4097, 'a')), ChatViewModel::SendResult::tooLong);
    EXPECT_EQ(m.sendFormatted(QString(4096, 'a')), ChatViewModel::SendResult::sent);
    // A command without its leading slash is not sent. The call returns nothing to check, so only
    // the request count below shows it.
    m.sendCommand("help");
    // The blank option doesn't count, which leaves one answer, too few for a poll. A blank
    // checklist title is refused in the same way.
    EXPECT_FALSE(m.sendPoll("Only one?", {"Yes", " "}));
    EXPECT_FALSE(m.sendChecklist(" ", {"Tent"}));
    // A coordinate that is not a number must be stopped before it reaches a request; JSON has no
    // value for it.
    m.sendLocation(std::nan(""), 0);
    EXPECT_EQ(m.sendMediaBundle({}), ChatViewModel::SendResult::empty);
    settle();
    // The one request is the text of 4096 characters.
    EXPECT_EQ(sent("sendMessage").size(), 1);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().at(0).toString(), "chatMessageTooLong");
    EXPECT_EQ(toasts.first().at(1).toString(), "4096");

    // A dice with formatting, or two of them, go as text.
    const QJsonArray boldDie{QJsonObject{
        {"@type", "textEntity"}, {"offset", 0}, {"length", 2}, {"type", QJsonObject{{"@type", "textEntityTypeBold"}}}}};
    // The die is one symbol but two UTF-16 units, which is why the bold entity has length 2 and
    // covers the whole text. A dice message has no room for entities, so formatting forces a text
    // message.
    m.sendFormatted(QString::fromUtf8("\U0001F3B2"), boldDie);
    m.sendFormatted(QString::fromUtf8("\U0001F3B2\U0001F3B2"));
    settle();
    const QList<FakeTdRequest> all = sent("sendMessage");
    // Entry 0 is the long text sent earlier, so the bold die is entry 1 and the pair of dice is
    // entry 2.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(at(all.at(1).request, {"input_message_content", "@type"}).toString(), "inputMessageText");
    EXPECT_EQ(at(all.at(2).request, {"input_message_content", "@type"}).toString(), "inputMessageText");
}

// Follows bundles through their grouping. Each step notes how many requests exist, sends one
// bundle, and reads only the requests added since.
TEST_F(SendTest, MediaBundlesSplitIntoAlbumsWithOneCaptionOneReplyAndThePricePerMessage)
{
    ChatViewModel &m = open(world::kHikersChat);
    settle();
    // This answer holds no entities, yet a mention is expected in the caption below, so that
    // entity cannot have come from here.
    fake.answer("getTextEntities", json(R"({"@type": "textEntities", "entities": []})"));
    // Makes n photo items with distinct paths and no edited copy, so the path of each item is its
    // own.
    auto photos = [](int n) {
        QList<MediaSendItem> items;
        for (int i = 0; i < n; ++i)
            items.append({QStringLiteral("/tmp/p%1.jpg").arg(i), LocalMediaKind::photo, {}});
        return items;
    };
    // Lists the number of items in each album request, starting at the given request index. A
    // caller passes the count of earlier albums to skip them.
    auto albumSizes = [&](qsizetype from) {
        QList<qsizetype> sizes;
        const QList<FakeTdRequest> all = sent("sendMessageAlbum");
        for (qsizetype i = from; i < all.size(); ++i)
            sizes.append(all.at(i).request["input_message_contents"].toArray().size());
        return sizes;
    };

    // 23 photos: 10, 10 and 3; the caption on the very first, the reply with the first album only.
    m.draft()->setReply(incoming(world::kHikersChat, messageId(5), world::kIvy, "Ivy"));
    // The last field is the send-as-files switch. It is off here, so the photos stay photos.
    m.sendMediaBundle({photos(23), "Look @summit_team", false});
    settle();
    ASSERT_EQ(albumSizes(0), (QList<qsizetype>{10, 10, 3}));
    const QList<FakeTdRequest> albums = sent("sendMessageAlbum");
    const QJsonObject firstCaption
        = at(albums.at(0).request, {"input_message_contents"}).toArray().at(0)["caption"].toObject();
    // The mention in the caption must be marked as an entity; in TDLib, text sent without entities
    // would show as plain words.
    EXPECT_EQ(firstCaption["text"].toString(), "Look @summit_team");
    EXPECT_EQ(firstCaption["entities"].toArray().at(0)["type"]["@type"].toString(), "textEntityTypeMention");
    // Neither the second item of the first album nor the first item of the second may repeat the
    // caption.
    EXPECT_FALSE(albums.at(0).request["input_message_contents"].toArray().at(1).toObject().contains("caption"));
    EXPECT_FALSE(albums.at(1).request["input_message_contents"].toArray().at(0).toObject().contains("caption"));
    EXPECT_EQ(at(albums.at(0).request, {"reply_to", "message_id"}).toInteger(), messageId(5));
    // The reply goes with the first album and is then used up, so the target id returns to 0,
    // which stands for no reply.
    EXPECT_FALSE(albums.at(1).request.contains("reply_to"));
    EXPECT_EQ(m.draft()->replyTargetId(), 0);

    // A photo, two documents and an animation: the photo carries the caption.
    qsizetype singles = sent("sendMessage").size();
    // The third field of an item is an edited copy. When it is set, its path is sent in place of
    // the picked file's.
    m.sendMediaBundle({{{"/tmp/a.jpg", LocalMediaKind::photo, "/tmp/a-edited.jpg"},
                        {"/tmp/b.pdf", LocalMediaKind::document, {}},
                        {"/tmp/c.pdf", LocalMediaKind::document, {}},
                        {"/tmp/d.mp4", LocalMediaKind::animation, {}}},
                       "Caption",
                       false});
    settle();
    QList<FakeTdRequest> one = sent("sendMessage").mid(singles);
    // Four items become three requests: the photo alone, the two documents as an album, and the
    // animation alone. Two of these are single messages.
    ASSERT_EQ(one.size(), 2);
    EXPECT_EQ(at(one.at(0).request, {"input_message_content", "photo", "photo", "path"}).toString(),
              "/tmp/a-edited.jpg");
    EXPECT_EQ(at(one.at(0).request, {"input_message_content", "caption", "text"}).toString(), "Caption");
    EXPECT_EQ(at(one.at(1).request, {"input_message_content", "@type"}).toString(), "inputMessageAnimation");
    EXPECT_FALSE(one.at(1).request["input_message_content"].toObject().contains("caption"));
    // Three albums came from the 23 photos, so index 3 is where the document album begins.
    ASSERT_EQ(albumSizes(3), QList<qsizetype>{2});
    // The photo has already carried the caption, so the documents must not show it again.
    EXPECT_FALSE(sent("sendMessageAlbum")
                     .last()
                     .request["input_message_contents"]
                     .toArray()
                     .at(0)
                     .toObject()
                     .contains("caption"));

    // As files: everything is a document, the caption on the first.
    m.sendMediaBundle({photos(2), "Files", true});
    settle();
    // Two photos sent as files form one album of documents. The caption keeps its place on the
    // first item.
    const QJsonArray files = sent("sendMessageAlbum").last().request["input_message_contents"].toArray();
    EXPECT_EQ(files.at(0)["@type"].toString(), "inputMessageDocument");
    EXPECT_EQ(files.at(0)["caption"]["text"].toString(), "Files");

    // 15 photos at 5 stars with a schedule date: each album pays for its messages, only the first is scheduled.
    const qsizetype from = sent("sendMessageAlbum").size();
    fake.push(client->activeClientId(),
              QJsonObject{{"@type", "updateChatPaidMessageStarCount"},
                          {"chat_id", world::kHikersChat},
                          {"paid_message_star_count", 5}});
    // The price arrives as an update, so the test waits until the model knows it. A bundle sent
    // earlier could go out without the price.
    ASSERT_TRUE(waitUntil([&] { return m.paidMessageStarCount() == 5; }));
    m.setPendingScheduleDate(2'000'000'000);
    m.sendMediaBundle({photos(15), "", false});
    settle();
    const QList<FakeTdRequest> paid = sent("sendMessageAlbum").mid(from);
    ASSERT_EQ(paid.size(), 2);
    // The price is per message and the total is per request: 10 photos at 5 stars make 50, and the
    // remaining 5 make 25.
    EXPECT_EQ(at(paid.at(0).request, {"options", "paid_message_star_count"}).toInteger(), 50);
    EXPECT_EQ(at(paid.at(1).request, {"options", "paid_message_star_count"}).toInteger(), 25);
    EXPECT_EQ(at(paid.at(0).request, {"options", "scheduling_state", "send_date"}).toInteger(), 2'000'000'000);
    // The options object is still present because of the price, so the test looks for the schedule
    // key inside it.
    EXPECT_FALSE(paid.at(1).request["options"].toObject().contains("scheduling_state"));

    // 11 photos: an album of ten and the last one alone, as TDLib groups 2 to 10.
    singles = sent("sendMessage").size();
    // Cutting 11 items into tens leaves one over, and a single item cannot form an album, so it
    // goes through sendMessage.
    m.sendMediaBundle({photos(11), "", false});
    settle();
    EXPECT_EQ(sent("sendMessageAlbum").last().request["input_message_contents"].toArray().size(), 10);
    EXPECT_EQ(sent("sendMessage").size(), singles + 1);
}

TEST_F(SendTest, DraftsAreSavedOnceAfterTheDelayAndComeBackFromTdLib)
{
    // Installed before the chat is opened, so that no part of the draft timing depends on real
    // time.
    Clock::setShared(&ManualClock::instance());
    ChatViewModel &m = open(world::kEliChat);
    // Opening the chat may already have produced draft requests, so later counts are relative to
    // this number.
    const qsizetype base = sent("setChatDraftMessage").size();
    m.draft()->setText("H");
    m.draft()->setText("Hel");
    // Stops one millisecond short of the save, then types again. After the second step almost two
    // full delays have passed since "Hel", so a timer that did not restart on each change would
    // have fired by now.
    ManualClock::instance().advance(DraftSession::kSaveDelay - std::chrono::milliseconds(1));
    m.draft()->setText("Hello");
    ManualClock::instance().advance(DraftSession::kSaveDelay - std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(sent("setChatDraftMessage").size(), base);
    passDraftDelay();
    // Three edits lead to a single save, and it holds the last text.
    ASSERT_EQ(sent("setChatDraftMessage").size(), base + 1);
    EXPECT_EQ(at(last("setChatDraftMessage"), {"draft_message", "content", "text", "text"}).toString(), "Hello");
    // The world's echo changes nothing.
    EXPECT_EQ(m.draft()->text(), "Hello");

    // Emptied: one null draft, then nothing more.
    m.draft()->setText("");
    // The first pass saves the emptied draft. The single space set after it counts as empty as
    // well, so the second pass sends nothing and the count stays at two.
    passDraftDelay();
    m.draft()->setText(" ");
    passDraftDelay();
    ASSERT_EQ(sent("setChatDraftMessage").size(), base + 2);
    // A null draft is how TDLib is told to remove the stored one.
    EXPECT_TRUE(last("setChatDraftMessage")["draft_message"].isNull());

    // A formatted draft is written on every save; a plain one only when it changed.
    const QJsonArray bold{QJsonObject{
        {"@type", "textEntity"}, {"offset", 0}, {"length", 4}, {"type", QJsonObject{{"@type", "textEntityTypeBold"}}}}};
    m.draft()->setText("Bold", bold, "Bold");
    passDraftDelay();
    m.draft()->setText("Bold", bold, "Bold");
    passDraftDelay();
    m.draft()->setText("Bold");
    passDraftDelay();
    // Two more than before: the bold draft is written both times, while the plain "Bold" that
    // follows adds no request because its text is the same.
    EXPECT_EQ(sent("setChatDraftMessage").size(), base + 4);

    // Another device's draft replaces the composer's when no save is pending, but not while one is.
    push(QJsonObject{
        {"@type", "updateChatDraftMessage"},
        {"chat_id", world::kEliChat},
        {"positions", QJsonArray()},
        {"draft_message", json(R"({"@type": "draftMessage", "date": 1, "content": {"@type": "draftMessageContentText",
                                                "text": {"@type": "formattedText", "text": "From phone", "entities": []}}})")}});
    settle();
    // No save was waiting at this point, since the clock had been moved past the delay, so the
    // incoming draft is taken over.
    EXPECT_EQ(m.draft()->text(), "From phone");
    // Leaves a save pending, because the clock is not advanced before the next update arrives.
    m.draft()->setText("Typing");
    push(QJsonObject{
        {"@type", "updateChatDraftMessage"},
        {"chat_id", world::kEliChat},
        {"positions", QJsonArray()},
        {"draft_message", json(R"({"@type": "draftMessage", "date": 1, "content": {"@type": "draftMessageContentText",
                                                "text": {"@type": "formattedText", "text": "Old", "entities": []}}})")}});
    settle();
    // Taking over "Old" here would have wiped out text that had not been saved yet.
    EXPECT_EQ(m.draft()->text(), "Typing");

    // Leaving saves what is pending; opening again restores it from TDLib.
    m.close();
    settle();
    // The old tester and model are dropped before reopening, so the restored text can only come
    // from the draft the world kept, not from the earlier session.
    tester.reset();
    model.reset();
    ChatViewModel &again = open(world::kEliChat);
    EXPECT_EQ(again.draft()->text(), "Typing");
}

// Follows a mention from the reply that inserts it, through further typing, to the entity in the
// request, and then covers the cases where none is inserted or an existing one is lost.
TEST_F(SendTest, RepliesInsertMentionsThatBecomeEntities)
{
    Clock::setShared(&ManualClock::instance());
    ChatViewModel &m = open(world::kHikersChat);
    const ChatMessagePtr ann = incoming(world::kHikersChat, messageId(7), world::kIvy, "Ann Lee");
    m.draft()->setReply(ann);
    // The inserted mention ends with a space so that typing can go on directly after it.
    EXPECT_EQ(m.draft()->text(), "@Ann Lee ");
    // Replying again to the same message must not insert the mention twice. The list of mentions
    // has to agree with the text.
    m.draft()->setReply(ann);
    EXPECT_EQ(m.draft()->text(), "@Ann Lee ");
    ASSERT_EQ(m.draft()->mentions().size(), 1);

    // The composer types on; the mention survives and is sent as an entity with the reply.
    m.draft()->setText("@Ann Lee see you");
    m.sendFormatted("@Ann Lee see you");
    // Settles without advancing the manual clock, so the null draft checked below was sent because
    // of the send itself and not because the delay ran out.
    settle();
    const QJsonObject request = last("sendMessage");
    EXPECT_EQ(at(request, {"reply_to", "message_id"}).toInteger(), messageId(7));
    const QJsonArray entities = at(request, {"input_message_content", "text", "entities"}).toArray();
    ASSERT_EQ(entities.size(), 1);
    // This kind of entity carries a user id, so the name links to the right person even though
    // "Ann Lee" is not a username.
    EXPECT_EQ(entities.at(0)["type"]["@type"].toString(), "textEntityTypeMentionName");
    EXPECT_EQ(entities.at(0)["type"]["user_id"].toInteger(), world::kIvy);
    // "@Ann Lee" is one sign, three letters, a space and three letters, which makes 8. The space
    // after the mention is not part of it.
    EXPECT_EQ(entities.at(0)["length"].toInt(), 8);
    // The draft went first, emptied; the reply was consumed.
    EXPECT_TRUE(last("setChatDraftMessage")["draft_message"].isNull());
    EXPECT_EQ(m.draft()->replyTargetId(), 0);
    // Mentions left over from a sent text would refer to positions that no longer exist in the
    // empty draft.
    EXPECT_TRUE(m.draft()->mentions().isEmpty());

    // A separator before the mention only when needed; a deleted mention is dropped.
    m.draft()->setText("Hey");
    // The spaces around the name are trimmed. "Hey" doesn't end in a space, so one is added,
    // giving "Hey @Jon ".
    m.draft()->insertMention(incoming(world::kHikersChat, 1, world::kJon, " Jon "));
    EXPECT_EQ(m.draft()->text(), "Hey @Jon ");
    // Removing the mention's text from the draft must remove its record too, or the next send
    // would mark words that are not there.
    m.draft()->setText("Hey ");
    EXPECT_TRUE(m.draft()->mentions().isEmpty());

    // Outgoing messages and private chats insert nothing.
    auto own = incoming(world::kHikersChat, 2, world::kMe, "Alex");
    // A reply to one's own message needs no mention, so the text stays empty.
    own->isOutgoing = true;
    m.draft()->setText("");
    m.draft()->setReply(own);
    EXPECT_EQ(m.draft()->text(), "");
    m.close();
    tester.reset();
    model.reset();
    // In a private chat there is nobody else to single out, so even an incoming message inserts
    // nothing.
    ChatViewModel &dana = open(world::kDanaChat);
    dana.draft()->setReply(incoming(world::kDanaChat, 3, world::kDana, "Dana Cole"));
    EXPECT_EQ(dana.draft()->text(), "");
}

// Takes one own message through a cancelled edit, a successful edit and a refused one. The
// message's text at each step is the starting point of the next.
TEST_F(SendTest, EditsPatchAtOnceSurviveTheAnswerAndRollBackOnRefusal)
{
    Clock::setShared(&ManualClock::instance());
    ChatViewModel &m = open(world::kEliChat);
    // An own text message of the world.
    m.sendFormatted("Orignal text");
    // Waits for the final state, because the message's id changes when the pending copy is
    // replaced, and the edits below need the lasting one.
    ASSERT_TRUE(waitUntil(
        [&] { return !m.visibleMessages().last()->isSending && m.visibleMessages().last()->text == "Orignal text"; }));
    const ChatMessagePtr mine = m.visibleMessages().last();

    // Editing puts the draft aside; cancelling brings it back.
    m.draft()->setText("My draft");
    // Edit mode reuses the draft's text field, so the message's text takes the place of what was
    // typed.
    m.draft()->setEdit(mine);
    EXPECT_EQ(m.draft()->text(), "Orignal text");
    EXPECT_EQ(m.draft()->editTargetId(), mine->id);
    // A null target ends edit mode. Here that is a cancel, which restores the draft, unlike the
    // finished edit below.
    m.draft()->setEdit(nullptr);
    EXPECT_EQ(m.draft()->text(), "My draft");

    // Finished: the copy shows the new text at once, the world's update keeps it, the draft put
    // aside is dropped.
    const qsizetype drafts = sent("setChatDraftMessage").size();
    m.draft()->setEdit(mine);
    m.draft()->setText("Original text");
    // Lets the save delay pass while an edit is open. This is what would expose the edited text
    // being stored as the chat's draft.
    passDraftDelay();
    EXPECT_EQ(m.editMessageText(mine->id, " Original text "), ChatViewModel::SendResult::sent);
    // Checked before settling, so the new text comes from the local change and not from the
    // world's update. The spaces around it have been trimmed.
    EXPECT_EQ(m.messageById(mine->id)->text, "Original text");
    EXPECT_TRUE(m.messageById(mine->id)->isEdited);
    EXPECT_EQ(m.draft()->editTargetId(), 0);
    // "My draft" was put aside by this edit as well, and finishing the edit leaves the field empty
    // instead of bringing it back.
    EXPECT_EQ(m.draft()->text(), "");
    settle();
    EXPECT_EQ(m.messageById(mine->id)->text, "Original text");
    EXPECT_EQ(at(last("editMessageText"), {"input_message_content", "text", "text"}).toString(), "Original text");
    // The edited text never became the chat draft.
    for (const FakeTdRequest &r : sent("setChatDraftMessage").mid(drafts))
        EXPECT_NE(at(r.request, {"draft_message", "content", "text", "text"}).toString(), "Original text");

    // Refused: the old text comes back and the toast says why.
    QSignalSpy toasts(&m, &ChatViewModel::toastRequested);
    // Replaces the world's own handling of the edit request with an error.
    fake.answer("editMessageText", refusal("MESSAGE_EDIT_TIME_EXPIRED"));
    m.editMessageText(mine->id, "Too late");
    EXPECT_EQ(m.messageById(mine->id)->text, "Too late");
    // The rollback goes to "Original text", the result of the previous edit, and not to the text
    // the message was first sent with.
    ASSERT_TRUE(waitUntil([&] { return m.messageById(mine->id)->text == "Original text"; }));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().at(0).toString(), "chatEditFailed");

    // A plain text cannot be emptied; a caption can.
    EXPECT_EQ(m.editMessageText(mine->id, "  "), ChatViewModel::SendResult::empty);
    // A photo without a caption. Its text is only the "[Photo]" placeholder, which must not end up
    // in the edit field as if the user had written it.
    auto photo = std::make_shared<ChatMessage>(
        world::kEliChat, 1, messageId(3), true, QStringLiteral("[Photo]"),
        ChatMessageFields{.contentType = QStringLiteral("messagePhoto"), .image = TdFileRef{9}});
    m.draft()->setEdit(photo);
    EXPECT_EQ(m.draft()->text(), "");
    fake.answer("editMessageCaption", json(R"({"@type": "error", "code": 400, "message": "MESSAGE_NOT_MODIFIED"})"));
    // The result tells that the request was sent, not how it was answered, so it is the same even
    // though the scripted answer is an error.
    EXPECT_EQ(m.editMessageText(photo->id, ""), ChatViewModel::SendResult::sent);
    settle();
    EXPECT_EQ(at(last("editMessageCaption"), {"caption", "text"}).toString(), "");
    // The two requests are the accepted edit and the refused one. The blank edit was stopped
    // before sending, and the photo used the caption request.
    EXPECT_EQ(sent("editMessageText").size(), 2);
}

// Covers sends that don't come from the text field: a sticker and an audio file sent while an edit
// is open and a date is set.
TEST_F(SendTest, SendingEndsEditModeConsumesScheduleAndKeyboardTexts)
{
    ChatViewModel &m = open(world::kEliChat);
    const ChatMessagePtr target = m.visibleMessages().last();
    // Text typed before the edit began, which setEdit puts aside.
    m.draft()->setText("kept");
    m.draft()->setEdit(target);
    m.setPendingScheduleDate(2'000'000'000);
    // The first send takes the schedule date with it, so the audio right after it must go out
    // without options.
    m.sendSticker({.fileId = 5, .width = 1, .height = 1, .emoji = "x"});
    m.sendAudio("/tmp/a.mp3");
    settle();
    const QList<FakeTdRequest> all = sent("sendMessage");
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(at(all.at(0).request, {"options", "scheduling_state", "send_date"}).toInteger(), 2'000'000'000);
    EXPECT_FALSE(all.at(1).request.contains("options"));
    EXPECT_EQ(m.draft()->editTargetId(), 0);
    // The draft put aside when editing began is dropped, not restored.
    EXPECT_EQ(m.draft()->text(), "");
}

// Drives the model only through the composer's target, to check that reply, date and text set
// there end up in a single request.
TEST_F(SendTest, TheComposerSendsThroughTheModel)
{
    ChatViewModel &m = open(world::kHikersChat);
    SendComposerTarget target(&m);
    QSignalSpy changes(&target, &ComposerTarget::changed);
    target.setReply(incoming(world::kHikersChat, messageId(9), world::kJon, "Jon"));
    EXPECT_EQ(target.replyTarget()->id, messageId(9));
    EXPECT_EQ(target.draftText(), "@Jon ");
    target.setSendDate(2'000'000'000);
    // The entity list passed in is empty, yet one entity is expected in the request. It is the
    // mention that setReply recorded in the draft.
    target.sendFormatted({"@Jon hi", {}});
    settle();
    const QJsonObject request = last("sendMessage");
    EXPECT_EQ(at(request, {"reply_to", "message_id"}).toInteger(), messageId(9));
    EXPECT_EQ(at(request, {"options", "scheduling_state", "send_date"}).toInteger(), 2'000'000'000);
    EXPECT_EQ(at(request, {"input_message_content", "text", "entities"}).toArray().size(), 1);
    // Sending consumes both the reply and the date, so the target has to report neither
    // afterwards.
    EXPECT_EQ(target.replyTarget(), nullptr);
    EXPECT_FALSE(target.sendDate());
    EXPECT_EQ(target.inputPlaceholder(), m.inputPlaceholder());
    EXPECT_GT(changes.size(), 0);
}

// The composer works on the chat's draft session: typing leaves the chat model silent and
// still reaches TDLib's draft; what the model or TDLib changes in the draft reaches the field.
TEST_F(SendTest, TypingGoesToTheDraftSessionNotThroughTheChatModel)
{
    Clock::setShared(&ManualClock::instance());
    ChatViewModel &m = open(world::kHikersChat);
    ComposerViewModel vm;
    // The composer gets its target from the model, so both work on the same draft. Text set on
    // either side is then visible on the other.
    vm.setTarget(m.composerTarget());
    // Attached after opening, so that only signals caused by typing are counted.
    QSignalSpy chatChanges(&m, &ChatViewModel::changed);
    vm.setFieldFocused(true);
    vm.controller()->setText("Hel");
    vm.controller()->setText("Hello");
    // Redrawing the whole chat on each keystroke is what a signal here would lead to, so none is
    // allowed.
    EXPECT_EQ(chatChanges.size(), 0);
    EXPECT_EQ(m.draft()->text(), "Hello");
    passDraftDelay();
    EXPECT_EQ(at(last("setChatDraftMessage"), {"draft_message", "content", "text", "text"}).toString(), "Hello");

    // A reply to Ann puts her mention after the typed text and shows the reply banner.
    m.draft()->setReply(incoming(world::kHikersChat, messageId(7), world::kIvy, "Ann Lee"));
    // The reply was set on the draft and not on the composer, so the mode shows that the change
    // travels back to it.
    EXPECT_EQ(vm.mode(), "reply");
    // "Hello" has no space at its end, so the mention brings one.
    EXPECT_EQ(vm.controller()->text(), "Hello @Ann Lee ");
    // Sending clears the field, the draft and the reply.
    vm.send();
    settle();
    EXPECT_EQ(at(last("sendMessage"), {"reply_to", "message_id"}).toInteger(), messageId(7));
    EXPECT_EQ(vm.controller()->text(), "");
    EXPECT_EQ(vm.mode(), "plain");
    EXPECT_EQ(m.draft()->text(), "");

    // Another device's draft shows in a field the user is not typing in, once the emptied
    // field's save went out.
    vm.setFieldFocused(false);
    // An incoming draft is ignored while a save is pending, so the save of the emptied field has
    // to go out before the update is pushed.
    passDraftDelay();
    push(QJsonObject{
        {"@type", "updateChatDraftMessage"},
        {"chat_id", world::kHikersChat},
        {"positions", QJsonArray()},
        {"draft_message", json(R"({"@type": "draftMessage", "date": 1, "content": {"@type": "draftMessageContentText",
                                                "text": {"@type": "formattedText", "text": "From phone"}}})")}});
    settle();
    EXPECT_EQ(vm.controller()->text(), "From phone");
}

// The composer's attachments over the open chat: what the send sheet hands over reaches
// TDLib as albums and messages in TDLib's shape, a compressed photo as its JPEG copy.
TEST_F(SendTest, TheSendSheetsMixesGoOutThroughTheConversation)
{
    ChatViewModel &m = open(world::kHikersChat);
    settle();
    fake.answer("getTextEntities", json(R"({"@type": "textEntities", "entities": []})"));
    QTemporaryDir dir;
    // Sends the prepared copies into the test's own directory. The setting is shared by the
    // process, so it is reset at the end of the test.
    ComposerTempFiles::setDirectoryForTests(dir.filePath("outgoing"));
    // Creates a file with the given bytes and returns its full path, which the sheet is given and
    // the requests are later compared with.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Large enough that the compressed copy has to be scaled down, which the size check below
    // relies on.
    QImage picture(2000, 1500, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString photo = dir.filePath("hill.jpg");
    ASSERT_TRUE(picture.save(photo, "JPEG"));
    // The length is passed explicitly because the bytes begin with zeros, where a plain string
    // would end. The literal is split after \x18 because the "f" that follows is a hex digit and
    // would be read as part of the escape. The 24 bytes match the size written in the header,
    // 0x18.
    const QString video = write("walk.mp4",
                                QByteArray("\0\0\0\x18"
                                           "ftypmp42\0\0\0\0mp42isom",
                                           24)
                                    + QByteArray(64, '\0'));
    // The explicit length is needed here too, since the header contains zero bytes.
    const QString gif = write("wave.gif", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
    const QString pdf = write("map.pdf", "%PDF-1.4\n%%EOF\n");

    ComposerViewModel composer;
    composer.setTarget(m.composerTarget());
    ComposerAttachments *attachments = composer.attachments();
    // Opens the sheet for the given paths, lets the caller change its options, sends it, and
    // returns the resulting message requests in the order they went out.
    auto sendSheet = [&](const QStringList &paths, auto choose) {
        const qsizetype before = fake.requests().size();
        attachments->sendLocalMediaPaths(paths);
        EXPECT_NE(attachments->mediaSheet(), nullptr);
        // A fatal assertion is not possible in a lambda that returns a value, so the missing sheet
        // is reported above and the lambda returns early instead of using a null pointer.
        if (!attachments->mediaSheet())
            return QList<FakeTdRequest>();
        choose(attachments->mediaSheet());
        attachments->mediaSheet()->setCaption("Day one");
        attachments->mediaSheet()->send();
        // The copies are made after send() returns, so reading the log straight away could find
        // nothing.
        EXPECT_TRUE(waitUntil([&] { return !attachments->preparing(); }));
        settle();
        QList<FakeTdRequest> out;
        // Goes through the whole log instead of asking by type, because the order between albums
        // and single messages is part of what is checked.
        for (const FakeTdRequest &r : fake.requests().mid(before)) {
            const QString type = r.request["@type"].toString();
            if (type == "sendMessage" || type == "sendMessageAlbum")
                out.append(r);
        }
        return out;
    };

    // Compressed: the photo and the video as one album (caption on the photo's JPEG copy),
    // then the document, then the animation.
    const QList<FakeTdRequest> media = sendSheet({photo, video, pdf, gif}, [](MediaSendSheetModel *) {});
    ASSERT_EQ(media.size(), 3);
    const QJsonArray album = media[0].request["input_message_contents"].toArray();
    ASSERT_EQ(album.size(), 2);
    const QString sentPhoto = album[0]["photo"]["photo"]["path"].toString();
    // The path belongs to the temporary directory, which shows that a copy was sent and not the
    // picked file.
    EXPECT_TRUE(ComposerTempFiles::owns(sentPhoto)) << sentPhoto.toStdString();
    // 2000 by 1500 scaled by 0.64 gives 1280 by 960, so the longer side is limited and the
    // proportions stay the same.
    EXPECT_EQ(QImage(sentPhoto).size(), QSize(1280, 960));
    EXPECT_EQ(album[0]["caption"]["text"].toString(), "Day one");
    EXPECT_EQ(album[1]["@type"].toString(), "inputMessageVideo");
    EXPECT_EQ(at(media[1].request, {"input_message_content", "@type"}).toString(), "inputMessageDocument");
    // The animation keeps its original path, since only the photo is turned into a copy.
    EXPECT_EQ(at(media[2].request, {"input_message_content", "animation", "animation", "path"}).toString(), gif);

    // Original quality sends the picked photo itself; as files everything is a document.
    const QList<FakeTdRequest> original = sendSheet({photo}, [](MediaSendSheetModel *s) { s->selectOriginal(); });
    ASSERT_EQ(original.size(), 1);
    // The same photo as before, but now the picked path itself is expected, so no copy took its
    // place.
    EXPECT_EQ(at(original[0].request, {"input_message_content", "photo", "photo", "path"}).toString(), photo);
    const QList<FakeTdRequest> asFiles = sendSheet({photo, gif}, [](MediaSendSheetModel *s) { s->selectSendAsFile(); });
    // The photo and the animation would go separately as media. Both are documents here, so they
    // share one album.
    ASSERT_EQ(asFiles.size(), 1);
    for (const QJsonValue &content : asFiles[0].request["input_message_contents"].toArray())
        EXPECT_EQ(content["@type"].toString(), "inputMessageDocument");
    // Goes back to the default directory before the temporary one is deleted at the end of the
    // scope.
    ComposerTempFiles::setDirectoryForTests({});
}

TEST_F(SendTest, ARefusedChecklistOrPollShowsWhy)
{
    ChatViewModel &m = open(world::kHikersChat);
    settle();
    QSignalSpy toasts(&m, &ChatViewModel::toastRequested);
    // The error is the answer to the request itself, unlike a send that is accepted first and
    // fails later.
    fake.answer("sendMessage", refusal("Checklists can be sent only by Telegram Premium users"));
    // True means that the input was valid and the request went out. The refusal arrives later and
    // is reported only by the toast.
    EXPECT_TRUE(m.sendChecklist("Trip", {"Tent", "Map"}));
    ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts.first().at(0).toString(), "composerSendFailed");
    // The server's message is passed on unchanged, so the user sees the actual reason.
    EXPECT_EQ(toasts.first().at(1).toString(), "Checklists can be sent only by Telegram Premium users");
    // Two equal options are refused before sending, by the return value.
    EXPECT_FALSE(m.sendPoll("Lunch?", {"Pizza", "Pizza"}));
}

// The composer's web-app buttons reach the conversation's openers: the bot menu's as a web-app
// session in the chat, a reply-keyboard button's as its URL only.
TEST_F(SendTest, ComposerWebAppsGoOutByKind)
{
    // Set before the chat is opened, so the bot's menu button is known by the time its URL is
    // compared.
    fake.answer("getUserFullInfo", json(R"({"@type": "userFullInfo", "bot_info": {"@type": "botInfo", "menu_button":
                         {"@type": "botMenuButton", "text": "Shop", "url": "https://app.example/menu"}}})"));
    ChatViewModel &m = open(world::kHelperBotChat);
    // The menu loads after opening. Until it is there, its URL could not be told apart from the
    // URL of another button.
    ASSERT_TRUE(waitUntil([&] { return m.botMenu().has_value(); }));
    auto *target = qobject_cast<SendComposerTarget *>(m.composerTarget());
    ASSERT_TRUE(target);
    QSignalSpy apps(target, &SendComposerTarget::miniAppRequested);
    // Both calls are alike except for title and URL, so the URL is what decides the kind.
    EXPECT_TRUE(target->openMiniApp(world::kHelperBot, "Shop", "https://app.example/menu"));
    EXPECT_TRUE(target->openMiniApp(world::kHelperBot, "Size", "https://app.example/size"));
    ASSERT_EQ(apps.size(), 2);
    // The last value is true because the URL equals that of the bot's menu button. For the "Size"
    // button it is false.
    EXPECT_EQ(apps[0], (QVariantList{world::kHelperBot, "Shop", "https://app.example/menu", true}));
    EXPECT_EQ(apps[1], (QVariantList{world::kHelperBot, "Size", "https://app.example/size", false}));
}
