/*
 * Checks the parsing of text entities, custom emoji, inline and reply keyboards, reactions and
 * interaction counters. Much of the input is inline JSON that mixes valid items with malformed
 * ones, to show that a bad item is skipped without losing its neighbours. The last test applies
 * several updates to one parsed message, and there the order matters, because each step starts
 * from the state the previous one left.
 */
#include "td_fixtures.h"
#include "tdlib/td_parse.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TdParseEntitiesTest, EntityReading)
{
    // Of the twelve items four are dropped: the one with length 0, the one without a type, the one
    // whose offset is not a number and the bare 5. Numeric strings are accepted, so "7" gives 7,
    // and fractions are cut, so 5.9 gives 5.
    const QList<MessageTextEntity> entities
        = TDParse::textEntities(tdObject(R"({"@type":"formattedText","text":"x","entities":[
        {"offset":10,"length":3,"type":{"@type":"textEntityTypeItalic"}},
        {"offset":0,"length":0,"type":{"@type":"textEntityTypeBold"}},
        {"offset":1,"length":2},
        {"offset":"7","length":2,"type":{"@type":"textEntityTypeCode"}},
        {"offset":5.9,"length":1,"type":{"@type":"textEntityTypeBold"}},
        {"offset":-2,"length":1,"type":{"@type":"textEntityTypeSpoiler"}},
        {"offset":"x","length":1,"type":{"@type":"textEntityTypeBold"}},
        5,
        {"offset":0,"length":20,"type":{"@type":"textEntityTypeTextUrl","url":"https://e.org"}},
        {"offset":0,"length":4,"type":{"@type":"textEntityTypeMentionName","user_id":"77"}},
        {"offset":0,"length":2,"type":{"@type":"textEntityTypeCustomEmoji","custom_emoji_id":"5368324170671202286"}},
        {"offset":0,"length":9,"type":{"@type":"textEntityTypePreCode","language":"cpp"}}]})"));
    // The source order is kept, with offset 10 before 7. Offsets and lengths are not checked
    // against the text: -2 stays, and so does length 20 over the one-character text. Whoever
    // applies an entity has to check its range first.
    const QList<MessageTextEntity> expected = {
        {10, 3, u"textEntityTypeItalic"_s},
        {7, 2, u"textEntityTypeCode"_s},
        {5, 1, u"textEntityTypeBold"_s},
        {-2, 1, u"textEntityTypeSpoiler"_s},
        {0, 20, u"textEntityTypeTextUrl"_s, u"https://e.org"_s},
        {0, 4, u"textEntityTypeMentionName"_s, std::nullopt, 77},
        {0, 2, u"textEntityTypeCustomEmoji"_s, std::nullopt, std::nullopt, 5368324170671202286},
        {0, 9, u"textEntityTypePreCode"_s, std::nullopt, std::nullopt, std::nullopt, u"cpp"_s},
    };
    EXPECT_EQ(entities, expected);
    EXPECT_TRUE(TDParse::textEntities(std::nullopt).isEmpty());
    EXPECT_TRUE(TDParse::textEntities(tdObject(R"({"text":"x"})")).isEmpty());
}

TEST(TdParseEntitiesTest, EntityTests)
{
    // The offset and length are arbitrary, since the tests below depend on the type name.
    const auto of = [](const char *type) { return MessageTextEntity{0, 1, QString::fromUtf8(type)}; };
    EXPECT_TRUE(of("textEntityTypeBlockQuote").isBlockQuote());
    // An expandable quote is also a block quote, but not the other way round. Code that treats
    // them differently has to test for the expandable one first.
    EXPECT_TRUE(of("textEntityTypeExpandableBlockQuote").isBlockQuote());
    EXPECT_TRUE(of("textEntityTypeExpandableBlockQuote").isExpandableBlockQuote());
    EXPECT_FALSE(of("textEntityTypeBlockQuote").isExpandableBlockQuote());
    EXPECT_TRUE(of("textEntityTypePre").isPreBlock());
    EXPECT_TRUE(of("textEntityTypePreCode").isPreBlock());
    // Inline code is not a block, although its type name looks similar.
    EXPECT_FALSE(of("textEntityTypeCode").isPreBlock());
    EXPECT_TRUE(of("textEntityTypeMathematicalExpression").isMathematicalExpression());
}

TEST(TdParseEntitiesTest, EntitiesByContentKind)
{
    struct Case {
        const char *fixture;
        int count;
    };
    // The entities come from the text or the caption, whichever the kind of content has. Kinds
    // without either, such as a sticker, give an empty list and not an error.
    const Case cases[] = {
        {"text_entities", 3},           {"photo_caption", 1}, {"video", 0},
        {"document_caption", 1},        {"voice_note", 1},    {"paid_media", 1},
        {"sticker_static", 0},          {"poll", 0},          {"rich_message", 1},
        {"rich_message_table_only", 0},
    };
    for (const Case &c : cases) {
        // messageTextEntities expects the content object, not the message around it.
        const QJsonObject content = messageFixture(QString::fromUtf8(c.fixture)).value("content"_L1).toObject();
        EXPECT_EQ(TDParse::messageTextEntities(content).size(), c.count) << c.fixture;
    }
    EXPECT_TRUE(TDParse::messageTextEntities(std::nullopt).isEmpty());
    const QJsonObject audio = tdObject(R"({"@type":"messageAudio","caption":{"text":"ab","entities":[
        {"offset":0,"length":2,"type":{"@type":"textEntityTypeBold"}}]}})");
    EXPECT_EQ(TDParse::messageTextEntities(audio).size(), 1);
    const QJsonObject animation = tdObject(R"({"@type":"messageAnimation","caption":{"text":"ab","entities":[
        {"offset":0,"length":2,"type":{"@type":"textEntityTypeBold"}}]}})");
    EXPECT_EQ(TDParse::messageTextEntities(animation).size(), 1);
}

TEST(TdParseEntitiesTest, CustomEmojiKeepsDuplicates)
{
    const QJsonObject content = messageFixture(u"text_custom_emoji_three"_s).value("content"_L1).toObject();
    const QList<CustomEmojiEntity> emoji = TDParse::customEmojiEntitiesForContent(content);
    // One entry per occurrence, even when the same emoji is repeated three times. A caller that
    // wants each emoji once has to remove duplicates itself.
    EXPECT_EQ(emoji, (QList<CustomEmojiEntity>(3, CustomEmojiEntity{5368324170671202286})));
}

TEST(TdParseEntitiesTest, InlineKeyboard)
{
    const QJsonObject markup = detailFixture(u"inline_keyboard"_s).value("reply_markup"_L1).toObject();
    const MessageButtonRows rows = TDParse::messageButtonRows(markup);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 2);
    EXPECT_EQ(rows[0][0].text, u"Yes"_s);
    // Callback data stays the string TDLib delivered, base64 for a bytes field, and is not decoded
    // here.
    EXPECT_EQ(rows[0][0].data, u"eWVz"_s);
    EXPECT_TRUE(rows[0][0].isCallback());
    EXPECT_FALSE(rows[0][0].isKeyboardButton);
    EXPECT_EQ(rows[0][1].url, u"https://example.org"_s);
    ASSERT_EQ(rows[1].size(), 5);
    // Each button type fills the field it needs: web app and login buttons use url, the others
    // userId, copyText or query.
    EXPECT_TRUE(rows[1][0].isWebApp());
    EXPECT_EQ(rows[1][0].url, u"https://shop.example.org/app"_s);
    EXPECT_EQ(rows[1][1].url, u"https://example.org/login"_s);
    EXPECT_EQ(rows[1][2].userId, 1234);
    EXPECT_EQ(rows[1][3].copyText, u"PROMO2024"_s);
    EXPECT_EQ(rows[1][4].query, u"cats"_s);
    // One markup object must match one reader only, so an inline keyboard is neither a reply
    // keyboard nor a request to remove one.
    EXPECT_FALSE(TDParse::replyKeyboardMarkup(markup));
    EXPECT_FALSE(TDParse::isReplyKeyboardRemove(markup));
}

TEST(TdParseEntitiesTest, ButtonUrlAndCopyTextForms)
{
    // The address and the copy text may also be nested one level deeper than in the fixture above.
    // Strings in place of a button or a row must be skipped.
    const QJsonObject markup = tdObject(R"({"@type":"replyMarkupInlineKeyboard","rows":[[
        {"text":"a","type":{"@type":"inlineKeyboardButtonTypeUrl","url":{"url":"https://nested.example"}}},
        {"text":"b","type":{"@type":"inlineKeyboardButtonTypeWebApp","web_app":{"url":"https://app.example"}}},
        {"text":"c","type":{"@type":"inlineKeyboardButtonTypeCopyText","copy_text":{"text":"copied"}}},
        {"text":"d"}, "not a button"], "not a row"]})");
    const MessageButtonRows rows = TDParse::messageButtonRows(markup);
    // One of two rows and four of five buttons remain. The button without a type is kept with an
    // empty type, so its text can still be shown.
    ASSERT_EQ(rows.size(), 1);
    ASSERT_EQ(rows[0].size(), 4);
    EXPECT_EQ(rows[0][0].url, u"https://nested.example"_s);
    EXPECT_EQ(rows[0][1].url, u"https://app.example"_s);
    EXPECT_EQ(rows[0][2].copyText, u"copied"_s);
    EXPECT_EQ(rows[0][3].type, QString());
    EXPECT_FALSE(rows[0][3].url);
}

TEST(TdParseEntitiesTest, ReplyKeyboards)
{
    const auto markupOf = [](const char *fixture) {
        return detailFixture(QString::fromUtf8(fixture)).value("reply_markup"_L1).toObject();
    };
    const auto keyboard = TDParse::replyKeyboardMarkup(markupOf("reply_keyboard"));
    ASSERT_TRUE(keyboard);
    EXPECT_TRUE(keyboard->oneTime);
    ASSERT_EQ(keyboard->rows.size(), 2);
    EXPECT_TRUE(keyboard->rows[0][0].isKeyboardButton);
    EXPECT_EQ(keyboard->rows[0][0].type, u"keyboardButtonTypeText"_s);
    EXPECT_TRUE(keyboard->rows[1][0].isWebApp());
    // The reverse of the inline case: messageButtonRows ignores reply keyboards.
    EXPECT_TRUE(TDParse::messageButtonRows(markupOf("reply_keyboard")).isEmpty());

    // A blank keyboard gives no keyboard, but it must not be mistaken for a removal request
    // either.
    EXPECT_FALSE(TDParse::replyKeyboardMarkup(markupOf("reply_keyboard_blank")));
    EXPECT_FALSE(TDParse::isReplyKeyboardRemove(markupOf("reply_keyboard_blank")));
    EXPECT_TRUE(TDParse::isReplyKeyboardRemove(markupOf("reply_keyboard_remove")));
    EXPECT_FALSE(TDParse::isReplyKeyboardRemove(std::nullopt));
    // The one-time flag is false when its key is missing, and a button with nothing but text is
    // enough for a keyboard.
    EXPECT_FALSE(
        TDParse::replyKeyboardMarkup(tdObject(R"({"@type":"replyMarkupShowKeyboard","rows":[[{"text":"x"}]]})"))
            ->oneTime);
}

TEST(TdParseEntitiesTest, ReactionTypesRoundTrip)
{
    struct Case {
        MessageReaction reaction;
        const char *json;
    };
    // A custom emoji id other than 0 wins over the emoji, as the second row has both. The id is
    // written as a string, the form TDLib uses for 64-bit numbers in JSON. Count and chosen state
    // are not part of the type.
    const Case cases[] = {
        {{u"👍"_s, 0, 3, false}, R"({"@type":"reactionTypeEmoji","emoji":"👍"})"},
        {{u"👍"_s, 5, 1, true}, R"({"@type":"reactionTypeCustomEmoji","custom_emoji_id":"5"})"},
        {{std::nullopt, 5368324170671202286, 1, false},
         R"({"@type":"reactionTypeCustomEmoji","custom_emoji_id":"5368324170671202286"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.reaction.type(), tdObject(c.json)) << c.json;
}

TEST(TdParseEntitiesTest, ApplyInteractionInfo)
{
    ChatMessagePtr m = TDParse::message(detailFixture(u"channel_post"_s));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->reactions.size(), 3);

    // Missing parts are not treated alike: without reply_info the comment data stays, but without
    // reactions the list is emptied, since that is how the last reaction disappears.
    TDParse::applyInteractionInfo(*m, tdObject(R"({"@type":"messageInteractionInfo","view_count":2000})"));
    EXPECT_EQ(m->viewCount, 2000);
    EXPECT_TRUE(m->hasCommentThread);
    EXPECT_EQ(m->commentCount, 12);
    // TDLib message ids are the server id shifted left by 20 bits, so message 99 has the id 99 *
    // 1048576 = 103809024.
    EXPECT_EQ(m->lastCommentMessageId, 99LL << 20);
    EXPECT_TRUE(m->reactions.isEmpty());

    // Now view_count and the last comment id are absent and keep their earlier values. The count
    // "2" and the flag 1 are read as the number 2 and as true.
    TDParse::applyInteractionInfo(*m, tdObject(R"({"reply_info":{"comment_count":4},"reactions":{"reactions":[
        {"type":{"@type":"reactionTypeEmoji","emoji":"🔥"},"total_count":"2","is_chosen":1}]}})"));
    EXPECT_EQ(m->viewCount, 2000);
    EXPECT_EQ(m->commentCount, 4);
    EXPECT_EQ(m->lastCommentMessageId, 99LL << 20);
    ASSERT_EQ(m->reactions.size(), 1);
    EXPECT_EQ(m->reactions[0], (MessageReaction{u"🔥"_s, 0, 2, true}));

    // No info at all changes nothing, in contrast to an info object that lacks reactions.
    TDParse::applyInteractionInfo(*m, std::nullopt);
    EXPECT_EQ(m->reactions.size(), 1);

    // An empty reply_info is enough to mark a comment thread. The count then stays 0 and the last
    // comment id unset.
    ChatMessage fresh(1, 2, 3, false, u"x"_s);
    TDParse::applyInteractionInfo(fresh, tdObject(R"({"reply_info":{}})"));
    EXPECT_TRUE(fresh.hasCommentThread);
    EXPECT_EQ(fresh.commentCount, 0);
    EXPECT_FALSE(fresh.lastCommentMessageId);
}
