// The header and transcript texts of the open chat.
#include "chat/conversation/chat_texts.h"
#include "l10n/app_strings.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {
// Checks the functions that turn chat state and TDLib JSON into header, menu and transcript texts.
// No client is started: each test passes plain values, JSON objects or hand-built messages and
// compares the returned value. Expected texts are mostly looked up by key through the same string
// table as the code uses, so the tests check which key and arguments are chosen and not the
// wording.
QString t(const char *key, const AppStrings::Args &args = {}) { return AppStrings::t(QString::fromLatin1(key), args); }
QString n(int value) { return QString::number(value); }
} // namespace

TEST(ChatTexts, HeaderTitleAndSubtitle)
{
    // The count is added only for a group and only above 0, so an unknown count does not show as
    // "(0)".
    EXPECT_EQ(ChatTexts::headerTitle("Team", true, 1234), "Team (1234)");
    EXPECT_EQ(ChatTexts::headerTitle("Team", true, 0), "Team");
    EXPECT_EQ(ChatTexts::headerTitle("Dana", false, 5), "Dana");

    // For one person, being online replaces the last-seen text and an action is appended after it.
    // For a group both the online flag and the last-seen text are ignored, which leaves just the
    // action or nothing.
    EXPECT_EQ(ChatTexts::subtitle(false, true, "last seen", t("chatTyping")),
              t("chatOnline") + " · " + t("chatTyping"));
    EXPECT_EQ(ChatTexts::subtitle(false, false, "last seen recently", {}), "last seen recently");
    EXPECT_EQ(ChatTexts::subtitle(true, true, "ignored", {}), "");
    EXPECT_EQ(ChatTexts::subtitle(true, false, {}, "Ivy is typing…"), "Ivy is typing…");
}

TEST(ChatTexts, ChatActionSubtitles)
{
    using Map = QMap<qint64, ChatActionInfo>;
    const QString typing = "chatActionTyping";
    const QString voice = "chatActionRecordingVoiceNote";
    const QString video = "chatActionRecordingVideo";
    // Two people doing the same thing are counted as typing, two doing different things as a
    // general action. One person in a group is named, with the name trimmed, unless it is empty;
    // outside a group the name is left out. An unknown action key falls back to typing.
    struct Case {
        Map actions;
        bool group;
        QString expected;
    } cases[] = {
        {{}, true, ""},
        {{{1, {"Ivy", typing}}, {2, {"Jon", typing}}}, true, t("chatPeopleTyping", {{"value1", n(2)}})},
        {{{1, {"Ivy", typing}}, {2, {"Jon", voice}}}, true, t("chatPeopleDoingAction", {{"value1", n(2)}})},
        {{{1, {"", video}}}, true, t("chatActionRecordingVideo")},
        {{{1, {" Ivy ", video}}},
         true,
         t("chatUserDoingAction", {{"value1", "Ivy"}, {"value2", t("chatActionRecordingVideo")}})},
        {{{1, {"Ivy", typing}}}, true, t("chatUserTyping", {{"value1", "Ivy"}})},
        {{{1, {"Dana", voice}}}, false, t("chatActionRecordingVoice")},
        {{{1, {"Dana", "chatActionSomethingNew"}}}, false, t("chatTyping")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatTexts::chatActionSubtitle(c.actions, c.group), c.expected);
    EXPECT_EQ(ChatTexts::statusLabel("userStatusOffline"), t("chatOffline"));
    EXPECT_EQ(ChatTexts::statusLabel("userStatusLastWeek"), t("chatOnlineWithinWeek"));
}

TEST(ChatTexts, ForumTopicsFromEveryShape)
{
    const QJsonObject answer{
        {"@type", "forumTopics"},
        {"topics",
         QJsonArray{
             // Inside info, with an icon.
             QJsonObject{{"@type", "forumTopic"},
                         {"info",
                          QJsonObject{{"forum_topic_id", 2},
                                      {"name", "Releases"},
                                      {"icon", QJsonObject{{"color", 7322096}, {"custom_emoji_id", "77"}}}}}},
             // No info: the fields at the top, the colour as a decimal text.
             QJsonObject{{"@type", "forumTopic"}, {"forum_topic_id", 3}, {"name", "Help"}, {"icon_color", "16766590"}},
             // No id, or id 0: skipped.
             QJsonObject{{"@type", "forumTopic"}, {"name", "Lost"}},
             QJsonObject{{"@type", "forumTopic"}, {"info", QJsonObject{{"forum_topic_id", 0}, {"name", "Zero"}}}},
             // No name.
             QJsonObject{{"@type", "forumTopic"}, {"info", QJsonObject{{"message_thread_id", 9.7}}}},
         }}};
    // Two of the five entries carry no usable id and are dropped; the rest keep their order.
    const QList<ForumTopicOption> topics = ChatTexts::forumTopics(answer);
    ASSERT_EQ(topics.size(), 3);
    // The emoji id arrives as the text "77" and the colour as a number here, while the next topic
    // has its colour as text; both forms end up as integers.
    EXPECT_EQ(topics.at(0), (ForumTopicOption{2, "Releases", 77, 7322096}));
    EXPECT_EQ(topics.at(1), (ForumTopicOption{3, "Help", 0, 16766590}));
    // message_thread_id stands in for an absent forum_topic_id, and 9.7 is cut to 9. The missing
    // name becomes the default title, and the missing icon gives 0 for both emoji and colour.
    EXPECT_EQ(topics.at(2), (ForumTopicOption{9, t("topicChatTopicTitle"), 0, 0}));
}

TEST(ChatTexts, BotMenuAndCommands)
{
    // The lambda lets the brace lists below build a QJsonObject, which the call then turns into
    // the optional argument.
    auto menu = [](QJsonObject o) { return ChatTexts::botMenu(o); };
    // An absent text takes the default label, but a text that is present and empty stays empty.
    EXPECT_EQ(menu({{"@type", "botMenuButton"}, {"url", "https://app"}}),
              (BotMenuInfo{"botMenuButton", t("chatMenu"), "https://app"}));
    EXPECT_EQ(menu({{"@type", "botMenuButton"}, {"text", ""}, {"url", "u"}})->text, "");
    // A commands button keeps neither its text nor a URL; the type alone tells what it opens.
    EXPECT_EQ(menu({{"@type", "botMenuButtonCommands"}, {"text", "x"}}),
              (BotMenuInfo{"botMenuButtonCommands", "", ""}));
    EXPECT_FALSE(menu({{"@type", "botMenuButtonSomething"}}));
    EXPECT_FALSE(ChatTexts::botMenu(std::nullopt));

    const QJsonObject info{
        {"commands",
         QJsonArray{QJsonObject{{"command", "start"}, {"description", "Begin"}},
                    QJsonObject{{"command", "  "}, {"description", "blank"}}, QJsonObject{{"command", "help"}}}}};
    // The blank command is dropped although it has a description, while "help" stays with an empty
    // one.
    EXPECT_EQ(ChatTexts::botCommands(info), (QList<BotCommandOption>{{"start", "Begin"}, {"help", ""}}));
}

TEST(ChatTexts, RestrictionNoticesAndErrors)
{
    // A notice needs both parts, the "cannot be displayed" phrase and the terms of service. Case
    // is ignored, and the curly apostrophe counts as well as "cannot".
    EXPECT_TRUE(ChatTexts::isRestrictionNotice(
        "This group can’t be displayed because it violated Telegram's Terms of Service."));
    EXPECT_TRUE(ChatTexts::isRestrictionNotice("This channel CANNOT BE DISPLAYED: terms of service"));
    EXPECT_FALSE(ChatTexts::isRestrictionNotice("This can't be displayed, sorry"));
    EXPECT_FALSE(ChatTexts::isRestrictionNotice("Read the terms of service"));
    // The code is found inside a longer error text, so the prefix does not have to be removed
    // first.
    EXPECT_TRUE(ChatTexts::isRestrictionError("TDLib error 400: CHAT_RESTRICTED"));
    EXPECT_TRUE(ChatTexts::isRestrictionError("TDLib error 400: CHANNEL_RESTRICTED"));
    EXPECT_FALSE(ChatTexts::isRestrictionError("TDLib error 400: Chat not found"));
}

TEST(ChatTexts, JoinNoticesAndReplyPreviews)
{
    const QString others = t("chatAndOthersCount", {{"value1", n(2)}});
    EXPECT_EQ(ChatTexts::joinedText({"A", "B"}, 2),
              t("chatUsersJoinedGroup", {{"value1", "A" + t("listSeparator") + "B"}, {"value2", others}}));
    // With no others the second argument is an empty text and not a count of 0.
    EXPECT_EQ(ChatTexts::joinedText({"A"}, 0), t("chatUsersJoinedGroup", {{"value1", "A"}, {"value2", ""}}));

    // A document is previewed by its file name even when it has a caption, whereas an image gives
    // way to its caption.
    ChatMessage doc(1, 0, 1, false, "caption", {.document = MessageDocument{.fileName = "report.pdf"}});
    EXPECT_EQ(ChatTexts::replyPreview(doc), t("composerFilePreview", {{"value1", "report.pdf"}}));
    ChatMessage image(1, 0, 2, false, "", {.image = TdFileRef{.id = 5}});
    EXPECT_EQ(ChatTexts::replyPreview(image), t("composerImagePreview"));
    ChatMessage captioned(1, 0, 3, false, "Summit", {.image = TdFileRef{.id = 5}});
    EXPECT_EQ(ChatTexts::replyPreview(captioned), "Summit");
    ChatMessage location(1, 0, 4, false, "", {.location = MessageLocation{}});
    EXPECT_EQ(ChatTexts::replyPreview(location), t("composerLocationPreview"));
}

TEST(ChatTexts, PaidMessagePriceTakesTheFirstFieldPresent)
{
    // The first field present decides, not the first positive one: an outgoing price of 0 beats a
    // chat price of 10. Values may be numbers or text, fractions are cut (3.9 gives 3) and
    // negatives become 0. Nested objects are tried with the topic before the settings, so 2 wins
    // over 9.
    struct Case {
        const char *name;
        QJsonObject object;
        qint64 stars;
    };
    const QList<Case> cases = {
        {"own price wins even at 0", {{"paid_message_star_count", 10}, {"outgoing_paid_message_star_count", 0}}, 0},
        {"chat price", {{"paid_message_star_count", 10}}, 10},
        {"send check",
         {{"@type", "canSendMessageToUserResultUserHasPaidMessages"}, {"outgoing_paid_message_star_count", 25}},
         25},
        {"plural name", {{"paid_messages_star_count", 7}}, 7},
        {"text and double", {{"send_paid_message_star_count", "12"}, {"paid_messages_star_count", 1}}, 12},
        {"negative", {{"outgoing_paid_message_star_count", -5}}, 0},
        {"topic", {{"direct_messages_chat_topic", QJsonObject{{"paid_message_star_count", 3.9}}}}, 3},
        {"settings", {{"paid_message_settings", QJsonObject{{"send_paid_message_star_count", 4}}}}, 4},
        {"topic before settings",
         {{"direct_messages_chat_topic", QJsonObject{{"paid_message_star_count", 2}}},
          {"paid_message_settings", QJsonObject{{"paid_message_star_count", 9}}}},
         2},
        {"star_count alone is not a price", {{"star_count", 9}}, 0},
        {"none", {}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChatTexts::paidMessageStars(c.object), c.stars) << c.name;

    // For an update the order is the other way round: the chat's new price 6 wins over the
    // outgoing 1. A bare star_count is accepted here as well, though paidMessageStars() ignores
    // it.
    EXPECT_EQ(
        ChatTexts::paidMessageStarsUpdate({{"paid_message_star_count", 6}, {"outgoing_paid_message_star_count", 1}}),
        6);
    EXPECT_EQ(ChatTexts::paidMessageStarsUpdate({{"star_count", 8}}), 8);
}
