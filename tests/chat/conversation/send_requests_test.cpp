// The pure builders of send requests and the message menu's small types.
#include "chat/conversation/message_actions.h"
#include "chat/conversation/message_menu_actions.h"
#include "chat/conversation/send_requests.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Malformed text parses to a null document, so a typo in an expected value shows up as an empty
// object and not as a parse error.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(text).object(); }
QJsonArray jsonArray(const char *text) { return QJsonDocument::fromJson(text).array(); }

// Mostly used to mark a stretch of text as taken: the mention builders must not place a mention
// over an existing entity, whatever its type.
QJsonObject bold(int offset, int length)
{
    return {{"@type", "textEntity"},
            {"offset", offset},
            {"length", length},
            {"type", QJsonObject{{"@type", "textEntityTypeBold"}}}};
}

// (offset, length) of each entity.
QList<std::pair<qint64, qint64>> spans(const QJsonArray &entities)
{
    QList<std::pair<qint64, qint64>> out;
    for (const QJsonValue &v : entities)
        out.append({v["offset"].toInteger(), v["length"].toInteger()});
    return out;
}

} // namespace

// With bold(0, 3) the first name, units 0 to 7, is only partly covered, yet that is enough to skip
// it. The 8 units of the name and the 5 of " and " put the next one at 13. The emoji takes two
// units and the space one, hence offset 3.
TEST(SendRequests, DraftMentionsTakeTheFirstFreeOccurrenceInUtf16Units)
{
    const DraftMention ann{"@Ann Lee", 7};
    struct Case {
        const char *name;
        QString text;
        QJsonArray entities;
        QList<DraftMention> mentions;
        QList<std::pair<qint64, qint64>> expected;
    } cases[] = {
        {"first occurrence", "@Ann Lee and @Ann Lee", {}, {ann}, {{0, 8}}},
        {"covered first occurrence", "@Ann Lee and @Ann Lee", {bold(0, 3)}, {ann}, {{13, 8}}},
        {"emoji before counts two units", "\U0001F600 @Ann Lee", {}, {ann}, {{3, 8}}},
        {"mention gone from the text", "hello", {}, {ann}, {}},
        {"two mentions", "@Ann Lee @Bo", {}, {ann, {"@Bo", 9}}, {{0, 8}, {9, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonArray got = SendRequests::mentionEntities(c.text, c.entities, c.mentions);
        EXPECT_EQ(spans(got), c.expected);
        // This can run over the whole result because it holds just the new mentions; the bold
        // entity passed in is not copied into it.
        for (const QJsonValue &v : got)
            EXPECT_EQ(v["type"]["@type"].toString(), "textEntityTypeMentionName");
    }
}

// The length includes the @ sign: 1 + 12 letters = 13, with the exclamation mark left out. Nothing
// is added for a three-letter name, for an @ that follows a letter or another @, or where an
// entity already lies over the name, as bold(4, 14) does.
TEST(SendRequests, UsernameMentionsThatTheScanMissedAreAdded)
{
    struct Case {
        QString text;
        QJsonArray entities;
        QList<std::pair<qint64, qint64>> expected;
    } cases[] = {
        {"hi @abcdefghijkl!", {}, {{3, 13}}},
        {"hi @abc", {}, {}},
        {"mail a@name_one", {}, {}},
        {"@@double_at", {}, {}},
        {"see @already_there", {bold(4, 14)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(spans(SendRequests::missingUsernameMentions(c.text, c.entities)), c.expected);
    }
}

TEST(SendRequests, EntitiesOutsideTheTextAreClippedOrDropped)
{
    // The text has 5 units, so the first entity is cut from 99 to 5 - 2 = 3. The one at -1 is
    // dropped whole, although its second unit falls inside the text. The others that go start past
    // the end, have no length, have no type, or carry a numeric emoji id.
    const QJsonArray given = jsonArray(R"([
        {"@type": "textEntity", "offset": 2, "length": 99, "type": {"@type": "textEntityTypeBold"}},
        {"@type": "textEntity", "offset": -1, "length": 2, "type": {"@type": "textEntityTypeBold"}},
        {"@type": "textEntity", "offset": 9, "length": 1, "type": {"@type": "textEntityTypeBold"}},
        {"@type": "textEntity", "offset": 0, "length": 0, "type": {"@type": "textEntityTypeBold"}},
        {"@type": "textEntity", "offset": 0, "length": 1},
        {"@type": "textEntity", "offset": 0, "length": 1,
         "type": {"@type": "textEntityTypeCustomEmoji", "custom_emoji_id": 5.0e15}},
        {"@type": "textEntity", "offset": 1, "length": 1,
         "type": {"@type": "textEntityTypeCustomEmoji", "custom_emoji_id": "18446744073709551557"}}
    ])");
    const QJsonArray kept = SendRequests::sanitizedEntities("hello", given);
    // A custom emoji id that arrived as a double is not trusted; the decimal text stays exact.
    EXPECT_EQ(spans(kept), (QList<std::pair<qint64, qint64>>{{2, 3}, {1, 1}}));
    // This id is larger than a signed 64-bit integer can hold and a double would round it, so it
    // has to pass through as text.
    EXPECT_EQ(kept.at(1)["type"]["custom_emoji_id"].toString(), "18446744073709551557");
}

TEST(SendRequests, PollsAndChecklistsKeepOnlyRealEntries)
{
    // A poll needs a question and two different options, counted after trimming and after blank
    // ones are dropped. " Pizza " therefore duplicates "Pizza" and leaves one.
    EXPECT_FALSE(SendRequests::pollContent("Lunch?", {"Pizza", " "}));
    EXPECT_FALSE(SendRequests::pollContent("  ", {"A", "B"}));
    EXPECT_FALSE(SendRequests::pollContent("Lunch?", {"Pizza", " Pizza "}));
    const auto poll = SendRequests::pollContent(" Lunch? ", {"Pizza", " ", "Soup "});
    ASSERT_TRUE(poll);
    // Comparing the whole object also catches a field that is added or missing; the order of the
    // keys does not matter.
    EXPECT_EQ(*poll, json(R"({"@type": "inputMessagePoll",
        "question": {"@type": "formattedText", "text": "Lunch?"},
        "options": [{"@type": "inputPollOption", "text": {"@type": "formattedText", "text": "Pizza"}},
                    {"@type": "inputPollOption", "text": {"@type": "formattedText", "text": "Soup"}}],
        "is_anonymous": true,
        "allows_multiple_answers": false,
        "type": {"@type": "inputPollTypeRegular", "allow_adding_options": false}})"));

    // Unlike a poll, a checklist is content with a single task, but a blank title or only blank
    // tasks give no value.
    EXPECT_FALSE(SendRequests::checklistContent("Trip", {" ", ""}));
    EXPECT_FALSE(SendRequests::checklistContent(" ", {"Tent"}));
    const auto list = SendRequests::checklistContent("Trip", {"", " Tent", "Map"});
    ASSERT_TRUE(list);
    // Ids are given after blank tasks are dropped, so "Tent" gets 1 although it was second in the
    // input.
    const QJsonArray tasks = (*list)["checklist"]["tasks"].toArray();
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks.at(0)["id"].toInt(), 1);
    EXPECT_EQ(tasks.at(0)["text"]["text"].toString(), "Tent");
    EXPECT_EQ(tasks.at(1)["id"].toInt(), 2);
}

TEST(SendRequests, DiceAreExactlyTheSixEmoji)
{
    for (const char *e : {"\U0001F3B2", "\U0001F3AF", "\U0001F3C0", "\u26BD", "\U0001F3B3", "\U0001F3B0"})
        EXPECT_TRUE(SendRequests::isDiceEmoji(QString::fromUtf8(e))) << e;
    // The match is on the exact string: a trailing variation selector or a second die makes it an
    // ordinary text.
    for (const char *e : {"\u26BD\uFE0F", "\U0001F3B2\U0001F3B2", "\U0001F600", ""})
        EXPECT_FALSE(SendRequests::isDiceEmoji(QString::fromUtf8(e))) << e;
}

TEST(MessageAction, DeclarationOrderLabelsAndTextForms)
{
    using A = MessageAction;
    const QList<A> all = MessageMenu::allActions();
    // Pairs each action with its label by position, so an action inserted in the middle of the
    // enum needs its key at the same place here.
    const QStringList keys{"messageActionCopy",        "messageActionSelectText",
                           "messageActionEdit",        "messageActionTranslate",
                           "messageActionQuote",       "messageActionReplies",
                           "messageActionForward",     "messageActionReport",
                           "messageActionBlock",       "messageActionPlayMuted",
                           "musicPlayerAddToPlaylist", "messageActionMultiSelect",
                           "messageActionSetTodo",     "messageActionUnsetTodo",
                           "readLaterAction",          "messageActionFavorite",
                           "messageActionSaveImage",   "imageEditAdd",
                           "messageActionSticker",     "chatDelete"};
    // Stops the test on a size mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(all.size(), keys.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(MessageMenu::labelKey(all.at(i)), keys.at(i)) << i;
    EXPECT_EQ(MessageMenu::iconName(A::pinTodo), MessageMenu::iconName(A::save));
    EXPECT_EQ(MessageMenu::iconName(A::unpinTodo), MessageMenu::iconName(A::save));
    EXPECT_EQ(MessageMenu::textForm(A::selectText), "MessageAction.selectText");
    // "delete" is a C++ keyword and cannot name an enumerator, so the text form differs from the
    // name in code.
    EXPECT_EQ(MessageMenu::textForm(A::remove), "MessageAction.delete");
    EXPECT_EQ(MessageMenu::textForm(MessageActionSource::video), "MessageActionSource.video");
    EXPECT_STREQ(ForwardBlockedException().what(), "ForwardBlockedException");
    // The defaults switch on the first option only; the values follow the declaration order of the
    // fields.
    EXPECT_EQ(MessageDeleteOptions(), (MessageDeleteOptions{true, false, false, false}));
    EXPECT_FALSE(MessageMenu::canSelectText(""));
}
