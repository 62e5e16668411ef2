// The rules of a forum's feed apart from any screen: reading topics, what a post shows, what
// its buttons do, which reaction goes out and the requests that post.
#include "channels/forum/forum_topics.h"
#include "channels/forum/topic_post_rules.h"
#include "tdlib/td_parse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

namespace Rules = TopicPostRules;
// The reply in RootPostsLeaveOutRepliesAndServiceMessages spells this number out in its JSON, so
// the two have to change together. As a sender id it stands for the chat posting as itself.
constexpr qint64 kChat = -1000000003003;

// Text that does not parse gives an empty object and no error, so a typo in a literal shows up as
// missing fields in the test that uses it.
QJsonObject json(const char *text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// The extra text is spliced in behind the content object and must therefore begin with a comma. It
// is filled in last, so a percent sign followed by a digit inside it is not taken for a place
// marker. The message text follows from the id: id 4 reads "post 4".
QJsonObject textMessage(qint64 id, int date, const char *extra = "")
{
    return json(QStringLiteral(R"({"@type":"message","id":%1,"chat_id":%2,"date":%3,
        "sender_id":{"@type":"messageSenderUser","user_id":7},
        "content":{"@type":"messageText","text":{"@type":"formattedText","text":"post %1","entities":[]}}%4})")
                    .arg(id)
                    .arg(kChat)
                    .arg(date)
                    .arg(QString::fromUtf8(extra))
                    .toUtf8()
                    .constData());
}

// A null emoji leaves the field unset, as for a custom emoji, whose id the caller adds afterwards.
MessageReaction reaction(const char *emoji, qint64 count)
{
    MessageReaction r;
    if (emoji)
        r.emoji = QString::fromUtf8(emoji);
    r.totalCount = count;
    return r;
}

TEST(ForumTopicParse, ReadsEachFieldThroughItsFallbacks)
{
    struct Case {
        const char *name;
        const char *topic;
        std::optional<qint64> id; // nothing: not listed
        const char *expectedName = "";
        bool pinned = false;
        bool muted = false;
        qint64 emoji = 0;
        std::optional<quint32> color = std::nullopt;
    };
    // In the first row the info's forum_topic_id 5 wins over its thread id 9 and the outer 6. An
    // id given as text, such as "12", is read as a number. For is_pinned the number 1 counts as
    // true but the text "yes" does not, while mute_for is read from text too. Colour 0 means no
    // colour, and 7322096 is 0x6FB9F0 in decimal.
    const Case cases[] = {
        {"info ids first", R"({"info":{"forum_topic_id":5,"message_thread_id":9,"name":"A"},"forum_topic_id":6})", 5,
         "A"},
        {"the topic's own id", R"({"info":{"name":"B"},"forum_topic_id":6})", 6, "B"},
        {"thread ids after", R"({"info":{"message_thread_id":"12"},"name":"C"})", 12, "C"},
        {"id 0 is not listed", R"({"info":{"forum_topic_id":0,"name":"D"}})", std::nullopt},
        {"no id at all", R"({"info":{"name":"E"}})", std::nullopt},
        {"no name", R"({"info":{"forum_topic_id":3}})", 3, "Topic"},
        {"pinned as 1 and mute as text", R"({"info":{"forum_topic_id":3,"name":"F"},"is_pinned":1,
            "notification_settings":{"mute_for":"5"}})",
         3, "F", true, true},
        {"mute 0 and pinned as text", R"({"info":{"forum_topic_id":3,"name":"G"},"is_pinned":"yes",
            "notification_settings":{"mute_for":0}})",
         3, "G", false, false},
        {"icon colour 0 is none",
         R"({"info":{"forum_topic_id":3,"name":"H","icon":{"color":0,"custom_emoji_id":"77"}}})", 3, "H", false, false,
         77},
        {"flat icon fields",
         R"({"info":{"forum_topic_id":3,"name":"I"},"icon_color":7322096,"icon_custom_emoji_id":8})", 3, "I", false,
         false, 8, 0x6FB9F0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ForumTopic> t = ForumTopics::parse(json(c.topic), kChat, QStringLiteral("Topic"));
        // Whether there is a topic at all is settled first, so neither optional is dereferenced
        // while empty.
        ASSERT_EQ(t.has_value(), c.id.has_value());
        if (!t)
            continue;
        EXPECT_EQ(t->id, *c.id);
        EXPECT_EQ(t->name, QString::fromUtf8(c.expectedName));
        EXPECT_EQ(t->isPinned, c.pinned);
        EXPECT_EQ(t->isMuted, c.muted);
        EXPECT_EQ(t->iconCustomEmojiId, c.emoji);
        // Both sides are optionals, so a row without a colour demands that none was set, which a
        // parsed 0 would fail.
        EXPECT_EQ(t->iconColor, c.color);
    }
}

TEST(ForumTopicParse, LastMessagesDecideListingAndOrder)
{
    // A topic without a last message stands in with its name at its creation date; one whose
    // last message is a service message is not listed; the rest go newest first.
    QJsonObject service = textMessage(30, 300);
    service.insert(QStringLiteral("content"), json(R"({"@type":"messagePinMessage","message_id":1})"));
    const QJsonObject answer{{"topics",
                              QJsonArray{json(R"({"info":{"forum_topic_id":1,"name":"Quiet","creation_date":150}})"),
                                         QJsonObject{{"info", json(R"({"forum_topic_id":2,"name":"Old"})")},
                                                     {"last_message", textMessage(20, 100)}},
                                         QJsonObject{{"info", json(R"({"forum_topic_id":3,"name":"Pinned"})")},
                                                     {"service", true},
                                                     {"last_message", service}},
                                         QJsonObject{{"last_message", textMessage(40, 400)}}}}};
    // Unlike ForumTopics::parseEntries, which goes by the order field first, this list goes by
    // message date: 400, 150, 100. The topic with the service message, dated 300, would have come
    // second if it were kept.
    const QList<ForumTopic> topics = ForumTopics::parseList(answer, kChat, QStringLiteral("Topic"));
    ASSERT_EQ(topics.size(), 3);
    EXPECT_EQ(topics.at(0).id, 40); // the id of its last message
    EXPECT_EQ(topics.at(0).name, "Topic");
    EXPECT_EQ(topics.at(1).id, 1);
    // The message that stands in takes the topic's name as its text, the creation date as its date
    // and the topic's id as its own, so sorting and display need no special case for a topic
    // without posts.
    EXPECT_EQ(topics.at(1).lastMessage->text, "Quiet");
    EXPECT_EQ(topics.at(1).lastMessage->date, 150);
    EXPECT_EQ(topics.at(1).lastMessage->id, 1);
    EXPECT_FALSE(topics.at(1).lastMessage->isOutgoing);
    EXPECT_EQ(topics.at(2).id, 2);
}

// Five items go in and two come out: message 2 is a reply, message 3 is a pin notice and the bare
// number 3 is not an object. The rest are turned round to newest first, so 4 comes before 1.
TEST(ForumTopicParse, RootPostsLeaveOutRepliesAndServiceMessages)
{
    QJsonObject service = textMessage(3, 30);
    service.insert(QStringLiteral("content"), json(R"({"@type":"messagePinMessage","message_id":1})"));
    const QJsonObject answer{
        {"messages",
         QJsonArray{
             textMessage(1, 10),
             textMessage(2, 20,
                         R"(,"reply_to":{"@type":"messageReplyToMessage","chat_id":-1000000003003,"message_id":1})"),
             service, textMessage(4, 40), QJsonValue(3)}}};
    const QList<ChatMessagePtr> posts = ForumTopics::rootPosts(answer);
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts.at(0)->id, 4);
    EXPECT_EQ(posts.at(1)->id, 1);
}

TEST(TopicPostRules, LikesAndChips)
{
    ChatMessage m(kChat, 1, 1, false, QStringLiteral("x"));
    // The first two hearts differ only in an invisible variation selector, and both count as likes
    // together with the thumbs up: 3 + 2 + 1 = 6.
    m.reactions = {reaction("❤", 3), reaction("❤️", 2), reaction("😂", 1),
                   reaction("🔥", 0), reaction(nullptr, 4),  reaction("👍", 1)};
    // Index 4 is the reaction made without an emoji. Having only a custom emoji id, it is shown
    // with a star on its chip.
    m.reactions[4].customEmojiId = 99;
    EXPECT_EQ(Rules::likeCount(m), 6);
    QStringList chips;
    for (const MessageReaction &r : Rules::extraReactions(m))
        chips << Rules::reactionChip(r);
    // What remains after the likes keeps its order, and the fire reaction with a count of 0 gets
    // no chip.
    EXPECT_EQ(chips, (QStringList{QStringLiteral("😂 1"), QStringLiteral("⭐ 4")}));
    m.reactions = {reaction("😂", 1)};
    EXPECT_EQ(Rules::likeCount(m), 0);
}

TEST(TopicPostRules, DisplayTextAndBody)
{
    const QStringList labels{QStringLiteral("[File]")};
    // The text is just the label and the file's own name, which the document already shows. Once
    // trimmed it counts as no text, yet the post still has a body because of the document.
    ChatMessage doc(kChat, 1, 1, false, QStringLiteral("  [File] notes.pdf "));
    doc.document = MessageDocument{QStringLiteral("notes.pdf")};
    EXPECT_EQ(Rules::displayText(doc, labels), "");
    EXPECT_TRUE(Rules::hasRenderableContent(doc, ""));
    // "[Sticker]" is not among the labels passed in and is dropped all the same. With no text and
    // no attachment, nothing is left to show.
    ChatMessage placeholder(kChat, 1, 2, false, QStringLiteral("[Sticker]"));
    EXPECT_EQ(Rules::displayText(placeholder, labels), "");
    EXPECT_FALSE(Rules::hasRenderableContent(placeholder, ""));
    // A label followed by ordinary words is real text when there is no document, so only the outer
    // spaces go.
    ChatMessage text(kChat, 1, 3, false, QStringLiteral("  [File] is a word here "));
    EXPECT_EQ(Rules::displayText(text, labels), "[File] is a word here");
    ChatMessage buttons(kChat, 1, 4, false, QString());
    buttons.buttonRows = {{MessageButton{QStringLiteral("Go")}}};
    EXPECT_TRUE(Rules::hasRenderableContent(buttons, ""));
}

TEST(TopicPostRules, ImageRatioIsClamped)
{
    struct Case {
        std::optional<qint64> w, h;
        double ratio;
    };
    // The ratio is height over width, held between 0.45 and 1.25. 3000 / 1000 gives 3 and is cut
    // to 1.25, 1000 / 3000 gives about 0.33 and is raised to 0.45, and 800 / 1000 passes through
    // as 0.8. A missing size or a width of 0 gives 0.62, so there is no division by zero.
    for (const Case &c : {Case{1000, 3000, 1.25}, Case{3000, 1000, 0.45}, Case{1000, 800, 0.8},
                          Case{std::nullopt, std::nullopt, 0.62}, Case{0, 500, 0.62}}) {
        ChatMessage m(kChat, 1, 1, false, QString());
        if (c.w)
            m.imageWidth = *c.w;
        if (c.h)
            m.imageHeight = *c.h;
        EXPECT_DOUBLE_EQ(Rules::imageRatio(m), c.ratio);
    }
}

// Several fields can be set on one button, so the order of the rules decides what a tap does. Each
// block sets up a button, checks it, then takes a field away to reach the next rule.
TEST(TopicPostRules, ButtonsTakeTheFirstRuleThatMatches)
{
    using A = Rules::ButtonAction;
    const auto button = [](const char *type) {
        MessageButton b;
        b.text = QStringLiteral("b");
        b.type = QString::fromUtf8(type);
        return b;
    };
    ChatMessage fromBot(kChat, 1, 1, false, QString());
    fromBot.senderId = 42;
    ChatMessage fromChat(kChat, 1, 2, false, QString());
    fromChat.senderId = kChat;

    // A mini app needs both an address and a sender other than the chat itself. Taking away either
    // one gives the unavailable action, and the tap does not fall through to OpenUrl.
    MessageButton webApp = button("inlineKeyboardButtonTypeWebApp");
    webApp.url = QStringLiteral("https://app.example");
    EXPECT_EQ(Rules::actionOf(webApp, fromBot), A::MiniApp);
    EXPECT_EQ(Rules::actionOf(webApp, fromChat), A::MiniAppUnavailable);
    webApp.url.reset();
    EXPECT_EQ(Rules::actionOf(webApp, fromBot), A::MiniAppUnavailable);

    // The address wins over the user. With the address gone the user decides, even though the type
    // still says Url.
    MessageButton urlAndUser = button("inlineKeyboardButtonTypeUrl");
    urlAndUser.url = QStringLiteral("https://example.org");
    urlAndUser.userId = 5;
    EXPECT_EQ(Rules::actionOf(urlAndUser, fromBot), A::OpenUrl);
    urlAndUser.url.reset();
    EXPECT_EQ(Rules::actionOf(urlAndUser, fromBot), A::OpenUser);

    MessageButton copy = button("inlineKeyboardButtonTypeCopyText");
    copy.copyText = QStringLiteral("v2");
    EXPECT_EQ(Rules::actionOf(copy, fromBot), A::CopyText);
    EXPECT_EQ(Rules::actionOf(button("inlineKeyboardButtonTypeCallback"), fromBot), A::Callback);
    // A buy button is handled like a callback, whereas the login button at the end, which carries
    // no address here, does nothing.
    EXPECT_EQ(Rules::actionOf(button("inlineKeyboardButtonTypeBuy"), fromBot), A::Callback);
    MessageButton inlineQuery = button("inlineKeyboardButtonTypeSwitchInline");
    inlineQuery.query = QStringLiteral("q");
    EXPECT_EQ(Rules::actionOf(inlineQuery, fromBot), A::CopyQuery);
    EXPECT_EQ(Rules::actionOf(button("inlineKeyboardButtonTypeLoginUrl"), fromBot), A::None);
}

TEST(TopicPostRules, ReactionEmojiAgainstTheAvailableSet)
{
    const QString heart = Rules::kRedHeart;
    const QString plain = Rules::kPlainHeart;
    const QString thumbs = QStringLiteral("👍");
    const QString fire = QStringLiteral("🔥");
    struct Case {
        QString requested;
        QSet<QString> available;
        std::optional<QString> sent;
    };
    // A heart may be swapped for its other form, and the red one is preferred: asking for the
    // plain heart sends the red one when both are available. With neither form on offer a heart
    // becomes a thumbs up. An empty set does not block anything, so fire goes out as asked and a
    // heart goes out plain. Any other emoji missing from a filled set sends nothing.
    const Case cases[] = {
        {heart, {thumbs}, thumbs},
        {heart, {plain, thumbs}, plain},
        {plain, {heart, plain}, heart},
        {heart, {}, plain},
        {fire, {}, fire},
        {fire, {heart, thumbs}, std::nullopt},
        {QStringLiteral("😂"), {QStringLiteral("😂")}, QStringLiteral("😂")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rules::resolveEmoji(c.requested, c.available), c.sent) << c.requested.toStdString();
    EXPECT_EQ(Rules::alternateHeart(heart), plain);
    EXPECT_EQ(Rules::alternateHeart(plain), heart);
    // An emoji that is not a heart has no second form, which is told by an empty optional and not
    // by an empty string.
    EXPECT_EQ(Rules::alternateHeart(thumbs), std::nullopt);

    const QJsonObject answer = json(R"({"top_reactions":[{"type":{"@type":"reactionTypeEmoji","emoji":"❤"}}],
        "recent_reactions":[{"type":{"@type":"reactionTypeCustomEmoji","custom_emoji_id":"5"}},
                            {"type":{"@type":"reactionTypeEmoji","emoji":""}}],
        "popular_reactions":[{"type":{"@type":"reactionTypeEmoji","emoji":"👍"}}]})");
    // The three lists are merged into one set. The custom emoji and the entry with an empty emoji
    // are left out, so only the heart and the thumbs up remain.
    EXPECT_EQ(Rules::availableEmojis(answer), (QSet<QString>{plain, thumbs}));
}

TEST(TopicPostRules, MediaPostsGoAsAlbumsOfTenAndALoneItem)
{
    QStringList paths;
    // Eleven is one more than an album holds, which forces a split into ten and one.
    for (int i = 0; i < 11; ++i)
        paths << QStringLiteral("/tmp/p%1.jpg").arg(i);
    const QList<QJsonObject> requests
        = Rules::mediaRequests(kChat, 2, paths, QStringLiteral("Trip"), QJsonArray{QJsonObject{{"offset", 0}}});
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).value("@type").toString(), "sendMessageAlbum");
    const QJsonArray album = requests.at(0).value("input_message_contents").toArray();
    ASSERT_EQ(album.size(), 10);
    // The caption and its entities go on the first item of the first request and are not repeated,
    // neither within the album nor on the item that follows it.
    EXPECT_EQ(album.at(0)["caption"]["text"].toString(), "Trip");
    EXPECT_EQ(album.at(0)["caption"]["entities"].toArray().size(), 1);
    EXPECT_FALSE(album.at(1).toObject().contains("caption"));
    EXPECT_EQ(album.at(0)["photo"]["photo"]["path"].toString(), "/tmp/p0.jpg");
    // The eleventh alone: TDLib takes no album of one.
    EXPECT_EQ(requests.at(1).value("@type").toString(), "sendMessage");
    EXPECT_FALSE(requests.at(1)["input_message_content"].toObject().contains("caption"));
    // Each request has to carry the topic by itself; without it the eleventh item would land
    // outside the topic.
    for (const QJsonObject &r : requests)
        EXPECT_EQ(r["topic_id"]["forum_topic_id"].toInteger(), 2);

    // Upper-case video endings are videos with streaming; a caption of spaces stays.
    const QList<QJsonObject> single
        = Rules::mediaRequests(kChat, std::nullopt, {QStringLiteral("/x/CLIP.MOV")}, QStringLiteral("  "), {});
    ASSERT_EQ(single.size(), 1);
    const QJsonObject item = single.at(0)["input_message_content"].toObject();
    EXPECT_EQ(item["@type"].toString(), "inputMessageVideo");
    EXPECT_TRUE(item["video"]["supports_streaming"].toBool());
    EXPECT_EQ(item["caption"]["text"].toString(), "  ");
    EXPECT_FALSE(single.at(0).contains("topic_id"));
    EXPECT_EQ(Rules::mediaItem(QStringLiteral("/x/a.HEIC"), std::nullopt)["@type"].toString(), "inputMessagePhoto");
    // A caption alone makes no request here: without paths there is no item to attach it to.
    EXPECT_TRUE(Rules::mediaRequests(kChat, 2, {}, QStringLiteral("x"), {}).isEmpty());
}

// A comment that is only a bracketed label becomes empty, and other text is just trimmed. No list
// of labels is passed in, unlike for displayText.
TEST(TopicPostRules, CommentTextDropsPlaceholders)
{
    EXPECT_EQ(Rules::commentText(ChatMessage(kChat, 1, 1, false, QStringLiteral(" [Sticker] "))), "");
    EXPECT_EQ(Rules::commentText(ChatMessage(kChat, 1, 1, false, QStringLiteral(" ok "))), "ok");
}

} // namespace
