/*
 * Turns TDLib message JSON into ChatMessage objects through TDParse and compares the display text,
 * entities and state fields with what the interface should show. The JSON comes from named
 * fixtures or from short literals inside a test, and goes either through the whole message parser
 * or straight into one helper such as serviceText or formatDuration. Expected interface texts are
 * looked up by key when the test runs, so rewording a translation does not break a case, while
 * choosing another key does. Most tests are tables of cases that print the fixture name or JSON on
 * failure, because the loops go on after a mismatch.
 */
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "td_fixtures.h"
#include "tdlib/td_parse.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Looks up a text from the Telegram table, filling its value1 placeholder when a value is given.
// The test is for null and not for empty: a value that is empty but not null still goes through
// the substitution, so a blank name is looked up the same way as a real one.
QString L(const QString &key, const QString &value1 = QString())
{
    if (value1.isNull())
        return telegramText(key);
    return telegramText(key, {{u"value1"_s, value1}});
}

// Looks up a text from the app's own table. Some service messages and durations take their wording
// from there and not from the Telegram table, so swapping A for L in a case changes which table is
// asked.
QString A(const QString &key) { return AppStrings::t(key); }

// Parses a message that must succeed. TDParse::message answers null for an object it cannot use,
// and throwing here lets the callers dereference the result at once; googletest reports the
// exception as a failure of that test. Where null is the expected answer, the test calls
// TDParse::message itself.
ChatMessagePtr parsed(const QJsonObject &object)
{
    ChatMessagePtr m = TDParse::message(object);
    if (!m)
        throw std::runtime_error("message did not parse");
    return m;
}

} // namespace

TEST(TdParseMessageTest, TextOfEveryContentKind)
{
    // One fixture name with the text that both the full parser and the one-line preview must give
    // for it. A fixture whose markdown or table the parser would take out does not belong here,
    // since its two texts would differ.
    struct Case {
        const char *fixture;
        QString text;
    };
    // The rows show an order of preference. For a document the caption wins ("Q2 numbers"), then
    // the placeholder with the file name ("report.pdf"), then a general attachment label. Captions
    // are not trimmed, as "  Sunset  " shows. An unknown kind uses readable text found inside it,
    // such as the button label "Open shop", and otherwise ends at the general message label.
    const Case cases[] = {
        {"text_plain", u"Hello there, see you at 7?"_s},
        {"photo_caption", u"  Sunset  "_s},
        {"photo_no_caption", L(u"composerImagePreview"_s)},
        {"video", L(u"chatVideoPlaceholder"_s)},
        {"animation", L(u"composerAnimatedEmojiPreview"_s)},
        {"animation_no_thumbnail", u"lol"_s},
        {"audio", L(u"tdMessageMusic"_s)},
        {"document", L(u"tdMessageFileWithName"_s, u"report.pdf"_s)},
        {"document_caption", u"Q2 numbers"_s},
        {"document_no_name", L(u"channelsFileAttachment"_s)},
        {"sticker_static", L(u"tdMessageStickerWithEmoji"_s, u"😀"_s)},
        {"sticker_webm", L(u"tdMessageStickerPreview"_s)},
        {"animated_emoji", u"❤"_s},
        {"voice_note", L(u"composerVoicePreview"_s)},
        {"video_note", L(u"tdMessageVideoMessage"_s)},
        {"location", L(u"composerLocationPreview"_s)},
        {"venue", L(u"composerLocationPreview"_s)},
        {"contact", L(u"tdMessageContactCard"_s)},
        {"poll", L(u"tdMessagePoll"_s)},
        {"checklist", u"Trip prep"_s},
        {"checklist_untitled", L(u"tdMessageChecklist"_s)},
        {"call_video", L(u"tdMessageVideoCall"_s)},
        {"call_voice", L(u"tdMessageVoiceCall"_s)},
        {"dice", u"🎲"_s},
        {"dice_no_emoji", L(u"tdMessageDice"_s)},
        {"game", L(u"tdMessageGame"_s)},
        {"invoice", L(u"tdMessageProduct"_s)},
        {"story", L(u"tdMessageForwardedStory"_s)},
        {"giveaway", L(u"tdMessageGiveaway"_s)},
        {"giveaway_winners", L(u"tdMessageGiveaway"_s)},
        {"giveaway_completed", L(u"tdMessageGiveaway"_s)},
        {"paid_media", L(u"tdMessagePaidContent"_s)},
        {"gift_Gift", L(u"tdMessageGift"_s)},
        {"gift_PremiumGiftCode", L(u"tdMessageGift"_s)},
        {"gift_GiftedPremium", L(u"tdMessageGift"_s)},
        {"gift_GiftedStars", L(u"tdMessageGift"_s)},
        {"gift_GiftedTon", L(u"tdMessageGift"_s)},
        {"gift_UpgradedGift", L(u"tdMessageGift"_s)},
        {"gift_RefundedUpgradedGift", L(u"tdMessageGift"_s)},
        {"suggested_Info", L(u"tdMessageSubmission"_s)},
        {"suggested_Approved", L(u"tdMessageSubmission"_s)},
        {"suggested_ApprovalFailed", L(u"tdMessageSubmission"_s)},
        {"suggested_Declined", L(u"tdMessageSubmission"_s)},
        {"suggested_Paid", L(u"tdMessageSubmission"_s)},
        {"suggested_Refunded", L(u"tdMessageSubmission"_s)},
        {"unsupported", L(u"tdMessageUnsupportedCurrentVersion"_s)},
        {"unknown_button_label", u"Open shop"_s},
        {"unknown_type_names_only", L(u"chatSearchMessageResultLabel"_s)},
        {"rich_message", u"Weekly report\n\nSales are up."_s},
        {"rich_message_table_only", L(u"chatSearchMessageResultLabel"_s)},
        // Ids are never display text.
        {"game_score", L(u"chatSearchMessageResultLabel"_s)},
        {"forum_topic_edited_no_name", L(u"chatSearchMessageResultLabel"_s)},
        {"forum_topic_edited", u"Releases"_s},
        {"chat_set_background", L(u"chatSearchMessageResultLabel"_s)},
        // Placeholders and titles stay as they are.
        {"document_markdown_name", L(u"tdMessageFileWithName"_s, u"my_file_name.txt"_s)},
        {"checklist_markdown_title", u"my_todo_list"_s},
    };
    for (const Case &c : cases) {
        // The raw JSON is kept next to the parsed message, because the expected content type and
        // the preview are both taken from it.
        const QJsonObject object = messageFixture(QString::fromUtf8(c.fixture));
        const ChatMessagePtr m = parsed(object);
        EXPECT_EQ(m->text, c.text) << c.fixture;
        // The type name is passed on exactly as TDLib sent it, even for kinds that get no more
        // than a fallback text, so later code can still tell them apart.
        EXPECT_EQ(m->contentType, object.value("content"_L1).toObject().value("@type"_L1).toString()) << c.fixture;
        EXPECT_FALSE(m->isService) << c.fixture;
        // The one-line preview is the same text before markdown and tables.
        EXPECT_EQ(TDParse::messageText(object.value("content"_L1).toObject()), c.text) << c.fixture;
    }
}

// Checks the text of the messages about a chat that nobody typed. Each kind has to be right in two
// places: message() must choose the text and set isService, and isServiceContent() must know the
// kind by its name. A kind added to one place alone fails here.
TEST(TdParseMessageTest, ServiceTexts)
{
    struct Case {
        const char *kind;
        QString text;
    };
    // Values inside the content choose or fill the text: a new paid message price gives its
    // number, "25", and an auto-delete time of one day is itself a looked-up text put into the
    // outer one. The last eight rows have no wording of their own and share the general system
    // message.
    const Case cases[] = {
        {"messageContactRegistered", L(u"tdMessageUserJoinedTelegram"_s)},
        {"messageChatChangeTitle", L(u"tdMessageGroupNameChanged"_s, u"Book club 2"_s)},
        {"messageChatChangePhoto", L(u"tdMessageGroupPhotoUpdated"_s)},
        {"messageChatDeletePhoto", L(u"tdMessageGroupPhotoDeleted"_s)},
        {"messageChatAddMembers", L(u"tdMessageNewMemberJoinedGroup"_s)},
        {"messageChatJoinByLink", L(u"tdMessageJoinedGroupByLink"_s)},
        {"messageChatJoinByRequest", A(u"groupManagementLogJoinedGroup"_s)},
        {"messageChatDeleteMember", L(u"tdMessageMemberLeftGroup"_s)},
        {"messagePinMessage", L(u"tdMessageMessagePinned"_s)},
        {"messagePaidMessagePriceChanged", L(u"tdMessagePaidMessagePriceChanged"_s, u"25"_s)},
        {"messageDirectMessagePriceChanged", L(u"tdMessagePaidMessagesDisabled"_s)},
        {"messageChatSetMessageAutoDeleteTime",
         L(u"tdMessageAutoDeleteTimerChanged"_s, A(u"chatInfoAutoDeleteOneDay"_s))},
        {"messageBasicGroupChatCreate", L(u"tdMessageGroupCreated"_s)},
        {"messageSupergroupChatCreate", L(u"tdMessageGroupCreated"_s)},
        {"messageVideoChatStarted", L(u"tdMessageGroupVideoChatStarted"_s)},
        {"messageVideoChatEnded", L(u"tdMessageGroupVideoChatEnded"_s)},
        {"messageForumTopicCreated", A(u"groupManagementLogCreatedTopic"_s)},
        {"messageChatBoost", L(u"tdMessageBoostedGroup"_s)},
        {"messageScreenshotTaken", A(u"secretChatScreenshot"_s)},
        {"messageChatUpgradeTo", L(u"tdMessageSystemMessage"_s)},
        {"messageChatUpgradeFrom", L(u"tdMessageSystemMessage"_s)},
        {"messageChatSetTheme", L(u"tdMessageSystemMessage"_s)},
        {"messageCustomServiceAction", L(u"tdMessageSystemMessage"_s)},
        {"messageExpiredPhoto", L(u"tdMessageSystemMessage"_s)},
        {"messageExpiredVideo", L(u"tdMessageSystemMessage"_s)},
        {"messageExpiredVideoNote", L(u"tdMessageSystemMessage"_s)},
        {"messageExpiredVoiceNote", L(u"tdMessageSystemMessage"_s)},
    };
    int count = 0;
    for (const Case &c : cases) {
        const ChatMessagePtr m = parsed(serviceFixture(QString::fromUtf8(c.kind)));
        EXPECT_EQ(m->text, c.text) << c.kind;
        EXPECT_TRUE(m->isService) << c.kind;
        EXPECT_TRUE(TDParse::isServiceContent(QString::fromUtf8(c.kind))) << c.kind;
        ++count;
    }
    // The number of rows is written out, so adding or dropping a service kind has to be repeated
    // here on purpose.
    EXPECT_EQ(count, 27);
    // Missing content is not a service message, yet asking for its service text still gives the
    // general system message and not an empty string.
    EXPECT_FALSE(TDParse::isServiceContent(std::nullopt));
    EXPECT_FALSE(TDParse::isServiceContent(u"messageText"_s));
    EXPECT_EQ(TDParse::serviceText(std::nullopt), L(u"tdMessageSystemMessage"_s));
}

// Feeds serviceText the different shapes in which the same value can arrive, without building a
// whole message around them.
TEST(TdParseMessageTest, ServiceValueVariants)
{
    struct Case {
        const char *json;
        QString text;
    };
    // A star count may be a string or a number and may be stored under star_count or price; with
    // neither, the text says that paid messages are disabled. The auto-delete time may be a plain
    // number or an object with a time field, so {"time":3600} reads as 1 hour. A time of 0 has its
    // own "disabled" text and does not go through the "changed" one.
    const Case cases[] = {
        {R"({"@type":"messagePaidMessagePriceChanged","star_count":"7"})",
         L(u"tdMessagePaidMessagePriceChanged"_s, u"7"_s)},
        {R"({"@type":"messagePaidMessagePriceChanged","price":3})", L(u"tdMessagePaidMessagePriceChanged"_s, u"3"_s)},
        {R"({"@type":"messagePaidMessagePriceChanged"})", L(u"tdMessagePaidMessagesDisabled"_s)},
        {R"({"@type":"messageChatSetMessageAutoDeleteTime","message_auto_delete_time":{"time":3600}})",
         L(u"tdMessageAutoDeleteTimerChanged"_s, L(u"tdMessageHoursDuration"_s, u"1"_s))},
        {R"({"@type":"messageChatSetMessageAutoDeleteTime","auto_delete_time":60})",
         L(u"tdMessageAutoDeleteTimerChanged"_s, L(u"tdMessageMinutesDuration"_s, u"1"_s))},
        {R"({"@type":"messageChatSetMessageAutoDeleteTime","message_auto_delete_time":0})",
         L(u"tdMessageAutoDeleteTimerDisabled"_s)},
        {R"({"@type":"messageChatChangeTitle"})", L(u"tdMessageGroupNameChanged"_s, QString(u""_s))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDParse::serviceText(tdObject(c.json)), c.text) << c.json;
}

// Checks which unit a number of seconds is shown in. The largest unit that divides it without a
// remainder wins, so nothing is rounded away.
TEST(TdParseMessageTest, FormatDuration)
{
    struct Case {
        qint64 seconds;
        QString text;
    };
    // Zero and negative values mean off. 86400 has a text of its own, while 172800 / 86400 gives 2
    // days and a week stays 7 days. 90 is no multiple of 60 and remains 90 seconds; 5400 is no
    // multiple of 3600 and becomes 5400 / 60 = 90 minutes, where 7200 becomes 2 hours.
    const Case cases[] = {
        {0, A(u"chatInfoAutoDeleteOff"_s)},
        {-5, A(u"chatInfoAutoDeleteOff"_s)},
        {86400, A(u"chatInfoAutoDeleteOneDay"_s)},
        {172800, L(u"tdMessageDaysDuration"_s, u"2"_s)},
        {604800, L(u"tdMessageDaysDuration"_s, u"7"_s)},
        {90, L(u"tdMessageSecondsDuration"_s, u"90"_s)},
        {60, L(u"tdMessageMinutesDuration"_s, u"1"_s)},
        {5400, L(u"tdMessageMinutesDuration"_s, u"90"_s)},
        {3600, L(u"tdMessageHoursDuration"_s, u"1"_s)},
        {7200, L(u"tdMessageHoursDuration"_s, u"2"_s)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDParse::formatDuration(c.seconds), c.text) << c.seconds;
}

// Checks which users a service message is about, first through whole messages and then on the
// helper with unusual values. Joins and removals name users; a pinned message names none.
TEST(TdParseMessageTest, ServiceUserIds)
{
    EXPECT_EQ(parsed(serviceFixture(u"messageChatAddMembers"_s))->serviceUserIds, (QList<qint64>{5, 6}));
    EXPECT_EQ(parsed(serviceFixture(u"messageChatJoinByLink"_s))->serviceUserIds, (QList<qint64>{5}));
    EXPECT_EQ(parsed(serviceFixture(u"messageChatJoinByRequest"_s))->serviceUserIds, (QList<qint64>{5}));
    EXPECT_EQ(parsed(serviceFixture(u"messageChatDeleteMember"_s))->serviceUserIds, (QList<qint64>{6}));
    // The same kind of join sent by a chat has no user to name, so the list is empty and does not
    // hold the chat's id.
    EXPECT_TRUE(parsed(serviceFixture(u"joinByLinkFromChat"_s))->serviceUserIds.isEmpty());
    EXPECT_TRUE(parsed(serviceFixture(u"messagePinMessage"_s))->serviceUserIds.isEmpty());

    // Ids are read leniently and one by one: the string "8" becomes 8, 9.5 is cut to 9, and "x"
    // and null are left out without spoiling the rest. The order of the list is kept.
    EXPECT_EQ(
        TDParse::serviceUserIds(tdObject(R"({"@type":"messageChatAddMembers","user_ids":["8",9.5,"x",null]})"), {}),
        (QList<qint64>{8, 9}));
    // A user id of 0 means no user, so it must not end up in the list as an id to look up.
    EXPECT_TRUE(TDParse::serviceUserIds(tdObject(R"({"@type":"messageChatDeleteMember","user_id":0})"), {}).isEmpty());
    // An id in the second argument is not enough by itself: without content there is no service
    // message, and so no users.
    EXPECT_TRUE(TDParse::serviceUserIds(std::nullopt, 5).isEmpty());
}

// The two gaps are treated differently. A message without content can still be listed, so it gets
// the general label and no media, but one without an id could not be addressed later and gives
// null.
TEST(TdParseMessageTest, MessageWithoutContentOrId)
{
    const ChatMessagePtr m = parsed(detailFixture(u"no_content"_s));
    EXPECT_EQ(m->text, L(u"chatSearchMessageResultLabel"_s));
    // The type stays unset and is not an empty string, which keeps "no content" apart from a real
    // type name.
    EXPECT_FALSE(m->contentType);
    EXPECT_FALSE(m->image || m->document || m->video || m->music);
    EXPECT_FALSE(m->isOutgoing);
    EXPECT_EQ(TDParse::message(detailFixture(u"no_id"_s)), nullptr);
}

// Checks when markdown typed as plain characters is turned into formatting. It happens when TDLib
// sent no entities for the text; once there is one, the characters are taken literally, since the
// text was already formatted by its sender's app.
TEST(TdParseMessageTest, InlineMarkdownGate)
{
    const ChatMessagePtr bold = parsed(messageFixture(u"text_markdown_bold"_s));
    EXPECT_EQ(bold->text, u"abcd is the word"_s);
    ASSERT_EQ(bold->textEntities.size(), 1);
    // Offsets count in the text after the asterisks are removed: the bold range is 0 to 4, which
    // covers "abcd" and not the two markers before it.
    EXPECT_EQ(bold->textEntities[0], (MessageTextEntity{0, 4, u"textEntityTypeBold"_s}));

    const ChatMessagePtr withEntity = parsed(messageFixture(u"text_markdown_with_entity"_s));
    // One italic entity from TDLib switches the markdown off, so the asterisks stay visible and no
    // bold range is added beside it.
    EXPECT_EQ(withEntity->text, u"**abcd** is the word"_s);
    ASSERT_EQ(withEntity->textEntities.size(), 1);
    EXPECT_EQ(withEntity->textEntities[0].type, u"textEntityTypeItalic"_s);

    EXPECT_EQ(parsed(messageFixture(u"text_markdown_with_mention"_s))->text, u"**abcd** ask @anna_k"_s);

    // A caption is TDLib's own text; a file name or a checklist title is not, and keeps its entities.
    const ChatMessagePtr caption = parsed(messageFixture(u"document_caption_markdown"_s));
    EXPECT_EQ(caption->text, u"see this"_s);
    // In "see this" the range starts at 4 and is 4 long, which is the word "this" once its markers
    // are gone.
    EXPECT_EQ(caption->textEntities, (QList<MessageTextEntity>{{4, 4, u"textEntityTypeBold"_s}}));
    EXPECT_TRUE(parsed(messageFixture(u"document_markdown_name"_s))->textEntities.isEmpty());
    EXPECT_EQ(parsed(messageFixture(u"checklist_markdown_title"_s))->textEntities,
              (QList<MessageTextEntity>{{3, 4, u"textEntityTypeBold"_s}}));

    // A service text never runs inline markdown but still goes through the table pass.
    QJsonObject service = serviceFixture(u"messageChatChangeTitle"_s);
    QJsonObject content = service.value("content"_L1).toObject();
    // One title carries both things at once: bold markers, which must be left alone, and a pipe
    // table, which must be taken out.
    content.insert("title"_L1, u"**x**\n|a|b|\n|---|---|\n|1|2|"_s);
    // QJsonObject::value returns a copy, so the changed content has to be put back; without this
    // line the fixture's old title would be parsed.
    service.insert("content"_L1, content);
    const ChatMessagePtr s = parsed(service);
    const QString full = L(u"tdMessageGroupNameChanged"_s, content.value("title"_L1).toString());
    // The expected result is made by running the table pass over the finished service text. That
    // keeps the test independent of the wording and of where a translation puts the title.
    const MarkdownTableExtraction expected = TDParse::_extractMarkdownTables(full, {});
    EXPECT_EQ(s->text, expected.text);
    // Compared with the full text and not with true, so that the check also holds for a
    // translation that leaves the title out.
    EXPECT_EQ(s->text.contains(u"**x**"_s), full.contains(u"**x**"_s));
    EXPECT_TRUE(s->textEntities.isEmpty());
    EXPECT_EQ(s->richBlocks.size(), expected.blocks.size());
}

TEST(TdParseMessageTest, PipeTableIsTakenOutOfTextMessages)
{
    const ChatMessagePtr m = parsed(messageFixture(u"text_pipe_table"_s));
    EXPECT_EQ(m->text, u"Prices:\nThanks"_s);
    ASSERT_EQ(m->richBlocks.size(), 1);
    EXPECT_EQ(m->richBlocks[0].rows.size(), 2);
    ASSERT_EQ(m->textEntities.size(), 1);
    // The range belongs to the text after the table is cut out. "Prices:" and its line break take
    // 8 characters, so "Thanks" starts at 8 and is 6 long. An offset still counted with the table
    // in place would point past the end.
    EXPECT_EQ(m->textEntities[0], (MessageTextEntity{8, 6, u"textEntityTypeBold"_s}));
}

TEST(TdParseMessageTest, EntitiesAndCustomEmojiOfTheContent)
{
    const ChatMessagePtr m = parsed(messageFixture(u"text_entities"_s));
    ASSERT_EQ(m->textEntities.size(), 3);
    EXPECT_EQ(m->textEntities[1].url, u"https://example.org/a"_s);
    // This id is far above 2^53, so a parser that passed it through a double would give
    // 5368324170671202304 here. It has to be read as a 64-bit integer.
    EXPECT_EQ(m->customEmoji, (QList<CustomEmojiEntity>{{5368324170671202286}}));

    // A voice note shows its placeholder but keeps the caption's ranges.
    const ChatMessagePtr voice = parsed(messageFixture(u"voice_note"_s));
    ASSERT_EQ(voice->textEntities.size(), 1);
    // Offset 10 counts in the caption and not in the placeholder that the text field holds, so the
    // two must not be combined.
    EXPECT_EQ(voice->textEntities[0].offset, 10);
    ASSERT_TRUE(voice->voice);
    EXPECT_EQ(voice->voice->duration, 7);
    EXPECT_EQ(voice->voice->file->id, 701);
    EXPECT_EQ(parsed(messageFixture(u"paid_media"_s))->textEntities.size(), 1);
}

// Checks the fields around the content: where a message was forwarded from, who is shown as its
// sender, what it replies to and whether it was edited, is being sent or has failed.
TEST(TdParseMessageTest, SenderForwardReplyAndState)
{
    // The three possible origins of a forward. An unset one must stay unset, which is why they are
    // optionals and are compared as such: a 0 in place of "none" would fail.
    struct Forward {
        const char *fixture;
        std::optional<qint64> userId;
        std::optional<qint64> chatId;
        std::optional<QString> name;
    };
    // A user gives an id and no name, because the name can be looked up. A chat or channel gives
    // its id and the signature if there is one, and a hidden sender leaves nothing but a name. The
    // last row is not a forward and must leave all three unset.
    const Forward forwards[] = {
        {"forward_user", 1234, std::nullopt, std::nullopt},
        {"forward_chat", std::nullopt, -100555, u"Admin"_s},
        {"forward_channel", std::nullopt, -100777, u"Editor"_s},
        {"forward_channel_no_signature", std::nullopt, -100777, std::nullopt},
        {"forward_hidden", std::nullopt, std::nullopt, u"Hidden Person"_s},
        {"group_reply", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Forward &f : forwards) {
        const ChatMessagePtr m = parsed(detailFixture(QString::fromUtf8(f.fixture)));
        EXPECT_EQ(m->forwardFromUserId, f.userId) << f.fixture;
        EXPECT_EQ(m->forwardFromChatId, f.chatId) << f.fixture;
        EXPECT_EQ(m->forwardSenderName, f.name) << f.fixture;
    }

    const ChatMessagePtr post = parsed(detailFixture(u"channel_post"_s));
    // A channel post is sent by the channel itself, so the sender id is the negative chat id and
    // the author's signature becomes the sender title.
    EXPECT_EQ(post->senderId, -100777);
    EXPECT_EQ(post->senderTitle, u"Editor"_s);
    EXPECT_EQ(post->viewCount, 1520);
    EXPECT_TRUE(post->hasCommentThread);
    EXPECT_EQ(post->commentCount, 12);
    // TDLib keeps the server's message number in the bits above the lowest 20, so server message
    // 99 is 99 * 1048576 = 103809024. The LL suffix makes the shift 64 bits wide.
    EXPECT_EQ(post->lastCommentMessageId, 99LL << 20);
    ASSERT_EQ(post->reactions.size(), 3);
    EXPECT_EQ(post->reactions[0].emoji, u"👍"_s);
    EXPECT_TRUE(post->reactions[0].isChosen);
    EXPECT_EQ(post->reactions[1].customEmojiId, 5368324170671202286);
    // A reaction that is neither an emoji nor a custom emoji still keeps its place in the list,
    // with no emoji and a custom id of 0. Code that draws reactions has to expect such an entry.
    EXPECT_EQ(post->reactions[2].emoji, std::nullopt);
    EXPECT_EQ(post->reactions[2].customEmojiId, 0);

    const ChatMessagePtr reply = parsed(detailFixture(u"group_reply"_s));
    EXPECT_EQ(reply->replyToMessageId, 305LL << 20);
    EXPECT_EQ(reply->senderTitle, u"Moderator"_s);
    EXPECT_TRUE(reply->isEdited);
    EXPECT_FALSE(reply->hasCommentThread);
    // A member's tag and a signature from outside show without direction controls.
    const ChatMessagePtr tagged = parsed(
        tdObject(R"({"id":1,"sender_tag":" \u202Egnp.exe ","content":{"@type":"messageText","text":{"text":"hi"}}})"));
    EXPECT_EQ(tagged->senderTitle, u"gnp.exe"_s);
    const ChatMessagePtr signature = parsed(tdObject(R"({"id":1,"author_signature":"\u2067Ann\u2069"})"));
    EXPECT_EQ(signature->senderTitle, u"Ann"_s);
    // A reply to a story has no message to jump to, so the id is unset and does not borrow the
    // story's number.
    EXPECT_FALSE(parsed(detailFixture(u"reply_to_story"_s))->replyToMessageId);
    EXPECT_FALSE(parsed(messageFixture(u"text_plain"_s))->isEdited);

    const ChatMessagePtr pending = parsed(detailFixture(u"outgoing_pending"_s));
    // Sending and failed exclude each other: a failed message is no longer being sent, so a view
    // can test either flag alone.
    EXPECT_TRUE(pending->isOutgoing && pending->isSending && !pending->isFailed);
    const ChatMessagePtr failed = parsed(detailFixture(u"outgoing_failed"_s));
    EXPECT_TRUE(failed->isFailed && !failed->isSending);

    EXPECT_EQ(parsed(messageFixture(u"photo_no_caption"_s))->mediaAlbumId, 13513580986417090);
}

// Checks the fields that calls and dice add to a message. They sit on the general message object,
// so other kinds have to leave isCall and isDice() false.
TEST(TdParseMessageTest, CallAndDiceFields)
{
    const ChatMessagePtr video = parsed(messageFixture(u"call_video"_s));
    EXPECT_TRUE(video->isCall && video->callIsVideo);
    EXPECT_EQ(video->callDuration, 185);
    EXPECT_EQ(video->callDiscardReason, u"callDiscardReasonHungUp"_s);
    const ChatMessagePtr voice = parsed(messageFixture(u"call_voice"_s));
    EXPECT_TRUE(voice->isCall && !voice->callIsVideo);
    EXPECT_FALSE(parsed(messageFixture(u"text_plain"_s))->isCall);

    const ChatMessagePtr dice = parsed(messageFixture(u"dice"_s));
    EXPECT_EQ(dice->diceEmoji, u"🎲"_s);
    EXPECT_EQ(dice->diceValue, 5);
    EXPECT_TRUE(dice->isDice());
    // A dice without an emoji cannot be drawn as one, so isDice() is false and the placeholder
    // text from the first table is what remains.
    EXPECT_FALSE(parsed(messageFixture(u"dice_no_emoji"_s))->isDice());
}

// A message's keyboard goes to one of two places: buttons under the message fill buttonRows, and a
// keyboard that replaces the input fills replyKeyboard. Taking the keyboard away is a flag, since
// there are no buttons to store.
TEST(TdParseMessageTest, KeyboardsOfAMessage)
{
    const ChatMessagePtr inlineKb = parsed(detailFixture(u"inline_keyboard"_s));
    ASSERT_EQ(inlineKb->buttonRows.size(), 2);
    EXPECT_FALSE(inlineKb->replyKeyboard);
    const ChatMessagePtr replyKb = parsed(detailFixture(u"reply_keyboard"_s));
    // Asserted and not just expected, because the next line dereferences it.
    ASSERT_TRUE(replyKb->replyKeyboard);
    EXPECT_TRUE(replyKb->replyKeyboard->oneTime);
    EXPECT_TRUE(replyKb->buttonRows.isEmpty());
    EXPECT_TRUE(parsed(detailFixture(u"reply_keyboard_remove"_s))->removesReplyKeyboard);
}

// Outer spaces are removed and inner ones kept. A string of nothing but spaces becomes "no value",
// the same as a missing one, so callers have a single case to test for.
TEST(TdParseMessageTest, CleanString)
{
    EXPECT_EQ(TDParse::_cleanString(u"  a b  "_s), u"a b"_s);
    EXPECT_EQ(TDParse::_cleanString(u"   "_s), std::nullopt);
    EXPECT_EQ(TDParse::_cleanString(std::nullopt), std::nullopt);
}

// Checks the search for something readable inside a content kind the parser does not know. The
// search goes down through objects and arrays, trims what it finds and stops at the first usable
// text.
TEST(TdParseMessageTest, NestedTextOfUnknownKinds)
{
    struct Case {
        const char *json;
        QString text;
    };
    // A title beats other keys, even "a", which sorts before it; the rest go in key order, so "a"
    // wins over "b" however the JSON was written. Type names, numbers, flags and ids are skipped,
    // ids even when they are strings such as "7". The object under sender_id is skipped whole, so
    // its label "no" loses to the outer " ok ".
    const Case cases[] = {
        {R"({"@type":"messageX","note":{"@type":"formattedText","text":"  hi  ","entities":[]}})", u"hi"_s},
        {R"({"@type":"messageX","a":"zzz","title":"Title first"})", u"Title first"_s},
        {R"({"@type":"messageX","b":"second","a":"first"})", u"first"_s},
        {R"({"@type":"messageX","list":[{"@type":"x"},"  item  "]})", u"item"_s},
        {R"({"@type":"messageX","rt":{"@type":"richTextBold","text":{"@type":"richTextPlain","text":" bold "}}})",
         u"bold"_s},
        {R"({"@type":"messageX","page":{"@type":"richMessage","blocks":[{"@type":"pageBlockParagraph","text":"para"}]}})",
         u"para"_s},
        {R"({"@type":"messageX","n":5,"flag":true})", QString()},
        {R"({"@type":"messageX","game_id":"5368324170671202286","id":"7","member_user_ids":["42"]})", QString()},
        {R"({"@type":"messageX","sender_id":{"@type":"x","label":"no"},"label":" ok "})", u"ok"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDParse::_nestedFormattedText(tdObject(c.json)), c.text) << c.json;
}

// Names from outside lose their direction controls in a message's text, so that a file or
// group name cannot show its type reversed; a message's own text keeps them.
TEST(TdParseMessageTest, OutsideNamesCannotReverseInTheText)
{
    // The override makes what follows it run from right to left, so "fdp.exe" is drawn as
    // "exe.pdf" and the whole name looks like a PDF.
    const QString reversing = QStringLiteral("invoice\u202Efdp.exe");
    const QJsonObject document{{"@type", "messageDocument"},
                               {"document", QJsonObject{{"@type", "document"}, {"file_name", reversing}}},
                               {"caption", QJsonObject{{"@type", "formattedText"}, {"text", ""}}}};
    EXPECT_EQ(TDParse::messageText(document), L(u"tdMessageFileWithName"_s, u"invoicefdp.exe"_s));
    const QJsonObject renamed{{"@type", "messageChatChangeTitle"}, {"title", reversing}};
    EXPECT_EQ(TDParse::messageText(renamed), L(u"tdMessageGroupNameChanged"_s, u"invoicefdp.exe"_s));
    const QJsonObject text{{"@type", "messageText"},
                           {"text", QJsonObject{{"@type", "formattedText"}, {"text", reversing}}}};
    // The sender's own text is compared with the override still in it, because right-to-left
    // writers may need such characters in what they type.
    EXPECT_EQ(TDParse::messageText(text), reversing);
}
