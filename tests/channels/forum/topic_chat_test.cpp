// A forum's post feed over the scripted world: topics and their merged root posts, the tabs
// and their post cache, history fallbacks, senders, posting, reactions and the buttons.
#include "channels/forum/forum_opening.h"
#include "channels/forum/topic_post_rules.h"
#include "forum_fixture.h"
#include "l10n/app_strings.h"
#include "tdlib/account_session.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using namespace world;

QJsonObject errorAnswer(const char *message)
{
    return QJsonObject{{"@type", "error"}, {"code", 400}, {"message", message}};
}

QStringList topicNames(const TopicChatViewModel &m)
{
    QStringList out;
    for (const ForumTopic &t : m.topics())
        out << t.name;
    return out;
}

TEST_F(ForumTest, OpensWithTopicsAndTheirMergedRootPosts)
{
    TopicChatViewModel &m = openFeed();
    // Newest last message first: General's talk, Help's placeholder, the release note.
    EXPECT_EQ(topicNames(m), (QStringList{"General", "Help", "Releases"}));
    EXPECT_EQ(m.subtitle(), "3 topics");
    EXPECT_TRUE(m.allSelected());
    ASSERT_EQ(requestsOf("getForumTopics").size(), 1);
    EXPECT_EQ(requestsOf("getForumTopics").first().value("limit").toInt(), 80);
    const QList<QJsonObject> histories = requestsOf("getForumTopicHistory");
    ASSERT_EQ(histories.size(), 3);
    for (const QJsonObject &h : histories)
        EXPECT_EQ(h.value("limit").toInt(), 6);

    // Six of General, Help's two (the placeholder shows no body), the release; newest first.
    EXPECT_EQ(rowTexts(),
              (QStringList{"Topic post 15", "Topic post 14", "Topic post 13", "Topic post 12", "Topic post 11",
                           "Topic post 10", "", "How do I build it on Debian?", "Version 2.0"}));
    EXPECT_FALSE(feed->posts()->at(6).hasContent);

    // The release is posted by the forum itself: its sender comes from getChat.
    const TopicPostRow *release = rowWith("Version 2.0");
    ASSERT_TRUE(release);
    EXPECT_EQ(release->author, "Open Source Hub");
    EXPECT_TRUE(release->hasDocument);
    EXPECT_EQ(release->fileName, "notes-2.0.pdf");
    EXPECT_EQ(release->text, ""); // the text is the file card's caption
    EXPECT_EQ(release->buttons.size(), 2);
    EXPECT_EQ(release->likeCount, 4);
    EXPECT_TRUE(release->reactionChips.isEmpty()); // chips sit under an image; it has none
    bool askedChat = false;
    for (const QJsonObject &r : requestsOf("getChat"))
        askedChat = askedChat || r.value("chat_id").toInteger() == kHubChat;
    EXPECT_TRUE(askedChat);
    EXPECT_EQ(rowWith("Topic post 15")->author, "Jon Reyes");
}

TEST_F(ForumTest, ATopicTabKeepsThePostsOfItsFirstLoadUntilARefresh)
{
    TopicChatViewModel &m = openFeed();
    m.selectTopic(1);
    settle();
    // Loaded with six in the all-topics tab: no new request, six posts.
    EXPECT_EQ(requestsOf("getForumTopicHistory").size(), 3);
    EXPECT_EQ(m.posts()->count(), 6);
    m.refresh();
    settleFeed();
    const QList<QJsonObject> histories = requestsOf("getForumTopicHistory");
    ASSERT_EQ(histories.size(), 4);
    EXPECT_EQ(histories.last().value("limit").toInt(), 40);
    EXPECT_EQ(histories.last().value("forum_topic_id").toInt(), 1);
    // 15 talk posts, the welcome and the photo; the welcome's replies are comments.
    EXPECT_EQ(m.posts()->count(), 17);
    EXPECT_TRUE(rowWith("Welcome to the hub! Read the rules before posting."));
    const TopicPostRow *photo = rowWith("Our meetup table");
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->hasImage);
    EXPECT_EQ(photo->reactionChips, QStringList{"😂 1"});
    EXPECT_EQ(photo->likeCount, 0);
    EXPECT_EQ(rowWith("Welcome to the hub! Read the rules before posting.")->likeCount, 5);

    // The all-topics tab now shows General's forty and the others' six.
    m.selectTopic(0);
    settle();
    EXPECT_EQ(m.posts()->count(), 17 + 2 + 1);
}

TEST_F(ForumTest, OpeningAtATopicLoadsFortyAndAnUnknownOneFallsBackToAll)
{
    TopicChatViewModel &m = openFeed(kHubChat, 3);
    EXPECT_EQ(m.selectedTopicId(), 3);
    ASSERT_EQ(requestsOf("getForumTopicHistory").size(), 1);
    EXPECT_EQ(requestsOf("getForumTopicHistory").first().value("limit").toInt(), 40);
    EXPECT_EQ(rowTexts(), (QStringList{"", "How do I build it on Debian?"}));
    EXPECT_FALSE(m.showsPinnedLine());

    TopicChatViewModel &gone = openFeed(kHubChat, 99);
    EXPECT_TRUE(gone.allSelected());
    EXPECT_EQ(gone.posts()->count(), 9);
}

TEST_F(ForumTest, AFailedHistoryFallsBackToTheThreadThenToTheLastMessage)
{
    fake.answer("getForumTopicHistory", errorAnswer("Topic not found"));
    TopicChatViewModel &m = openFeed();
    const QList<QJsonObject> threads = requestsOf("getMessageThreadHistory");
    ASSERT_EQ(threads.size(), 3);
    QSet<qint64> asked;
    for (const QJsonObject &t : threads) {
        asked.insert(t.value("message_id").toInteger());
        EXPECT_EQ(t.value("limit").toInt(), 6);
    }
    EXPECT_EQ(asked, (QSet<qint64>{1, 2, 3}));
    // Neither answered: each topic shows its last message.
    EXPECT_EQ(rowTexts(), (QStringList{"Topic post 15", "", "Version 2.0"}));
    EXPECT_FALSE(m.loading());
}

TEST_F(ForumTest, AFailedTopicListEndsLoadingAndShowsTheEmptyState)
{
    fake.answer("getForumTopics", errorAnswer("Chat is not a forum"));
    TopicChatViewModel &m = openFeed();
    EXPECT_FALSE(m.loading());
    EXPECT_TRUE(m.showsEmpty());
    EXPECT_FALSE(m.showsSpinner());
    EXPECT_EQ(m.subtitle(), "Topic Group Chat");
    EXPECT_TRUE(m.tabs().isEmpty());
}

TEST_F(ForumTest, ATextPostGoesIntoTheSelectedTopicAndTheListReloads)
{
    TopicChatViewModel &m = openFeed(kHubChat, 3);
    awaitTask(m.sendPostText(QStringLiteral("  "), {}));
    EXPECT_TRUE(requestsOf("sendMessage").isEmpty());

    awaitTask(m.sendPostText(QStringLiteral("Try the nightly build"), {}));
    settleFeed();
    ASSERT_EQ(requestsOf("sendMessage").size(), 1);
    const QJsonObject sent = requestsOf("sendMessage").first();
    EXPECT_EQ(at(sent, {"topic_id", "@type"}).toString(), "messageTopicForum");
    EXPECT_EQ(at(sent, {"topic_id", "forum_topic_id"}).toInt(), 3);
    EXPECT_FALSE(sent.contains("message_thread_id"));
    EXPECT_EQ(rowTexts().first(), "Try the nightly build");

    // The all-topics tab posts to the chat without a topic.
    m.selectTopic(0);
    settle();
    awaitTask(m.sendPostText(QStringLiteral("To everyone"), {}));
    settleFeed();
    EXPECT_FALSE(requestsOf("sendMessage").last().contains("topic_id"));

    // A refused post says so.
    fake.answer("sendMessage", errorAnswer("CHAT_WRITE_FORBIDDEN"));
    awaitTask(m.sendPostText(QStringLiteral("Refused"), {}));
    settle();
    EXPECT_EQ(prompts.toasts, QStringList{"Post failed: TDLib error 400: CHAT_WRITE_FORBIDDEN"});
}

TEST_F(ForumTest, MediaPostsGoOutInOrderAndAFailureStopsTheRest)
{
    TopicChatViewModel &m = openFeed(kHubChat, 2);
    const QString photo = QStringLiteral(VESK_WORLD_MEDIA_DIR "/photo.jpg");
    awaitTask(m.sendPostMedia(QStringLiteral("Screens"), {}, {photo, photo, photo}));
    settleFeed();
    ASSERT_EQ(requestsOf("sendMessageAlbum").size(), 1);
    const QJsonObject album = requestsOf("sendMessageAlbum").first();
    EXPECT_EQ(at(album, {"topic_id", "forum_topic_id"}).toInt(), 2);
    EXPECT_EQ(album.value("input_message_contents").toArray().size(), 3);
    EXPECT_EQ(m.posts()->count(), 4); // three photos and the release

    fake.answer("sendMessageAlbum", errorAnswer("Too many requests"));
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << photo;
    awaitTask(m.sendPostMedia(QString(), {}, eleven));
    settle();
    EXPECT_EQ(requestsOf("sendMessageAlbum").size(), 2);
    EXPECT_TRUE(requestsOf("sendMessage").isEmpty()); // the lone eleventh never went
    EXPECT_EQ(prompts.toasts, QStringList{"Post failed: TDLib error 400: Too many requests"});
}

TEST_F(ForumTest, ALikePicksAHeartTheChatTakesAndReloads)
{
    TopicChatViewModel &m = openFeed(kHubChat, 3);
    const qint64 question = rowWith("How do I build it on Debian?")->messageId;
    awaitTask(m.addReaction(question, TopicPostRules::kRedHeart));
    settleFeed();
    // The world's chat lists the plain heart.
    ASSERT_EQ(requestsOf("addMessageReaction").size(), 1);
    EXPECT_EQ(at(requestsOf("addMessageReaction").first(), {"reaction_type", "emoji"}).toString(), "❤");
    EXPECT_EQ(prompts.toasts, QStringList{"momentsLiked"});
    EXPECT_EQ(rowWith("How do I build it on Debian?")->likeCount, 1);

    // An emoji the chat does not take sends nothing.
    prompts.toasts.clear();
    awaitTask(m.addReaction(question, QStringLiteral("🔥")));
    EXPECT_EQ(requestsOf("addMessageReaction").size(), 1);
    EXPECT_EQ(prompts.toasts, QStringList{"Like failed: Reaction is not available for this message"});
}

TEST_F(ForumTest, WithoutTheAvailableReactionsALikeTriesBothHearts)
{
    TopicChatViewModel &m = openFeed(kHubChat, 3);
    fake.answer("getMessageAvailableReactions", errorAnswer("Message not found"));
    fake.respond("addMessageReaction", [](int, const QJsonObject &r) -> std::optional<QJsonObject> {
        if (at(r, {"reaction_type", "emoji"}).toString() == TopicPostRules::kPlainHeart)
            return errorAnswer("REACTION_INVALID");
        return QJsonObject{{"@type", "ok"}};
    });
    const qint64 question = rowWith("How do I build it on Debian?")->messageId;
    awaitTask(m.addReaction(question, TopicPostRules::kRedHeart));
    settleFeed();
    const QList<QJsonObject> sent = requestsOf("addMessageReaction");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(at(sent.at(0), {"reaction_type", "emoji"}).toString(), TopicPostRules::kPlainHeart);
    EXPECT_EQ(at(sent.at(1), {"reaction_type", "emoji"}).toString(), TopicPostRules::kRedHeart);
    EXPECT_EQ(prompts.toasts, QStringList{"momentsLiked"});

    fake.answer("addMessageReaction", errorAnswer("REACTION_INVALID"));
    prompts.toasts.clear();
    awaitTask(m.addReaction(question, QStringLiteral("😂")));
    EXPECT_EQ(prompts.toasts, QStringList{"Like failed: TDLib error 400: REACTION_INVALID"});
}

TEST_F(ForumTest, InlineButtonsOpenLinksCopyAndAskTheBot)
{
    TopicChatViewModel &m = openFeed(kHubChat, 2);
    const qint64 release = rowWith("Version 2.0")->messageId;
    QSignalSpy links(&m, &TopicChatViewModel::linkRequested);

    // A url button and a callback answer's url go to the link handler, without a toast.
    awaitTask(m.pressButtonTask(release, 0, 0));
    awaitTask(m.pressButtonTask(release, 1, 0));
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0).at(0).toString(), "https://example.org/changelog");
    EXPECT_EQ(links.at(1).at(0).toString(), "https://mirror.example.org");
    // With the labels, which show no address: the link handler asks before leaving the app.
    EXPECT_EQ(links.at(0).at(1).toString(), "Changelog");
    EXPECT_EQ(links.at(1).at(1).toString(), "Mirror");
    EXPECT_TRUE(prompts.toasts.isEmpty());

    // A callback without data sends an empty text; the answer's text is a toast.
    awaitTask(m.pressButtonTask(release, 0, 1));
    const QList<QJsonObject> asked = requestsOf("getCallbackQueryAnswer");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(at(asked.last(), {"payload", "data"}), QJsonValue(QString()));
    EXPECT_EQ(at(asked.last(), {"payload", "@type"}).toString(), "callbackQueryPayloadData");
    EXPECT_EQ(prompts.toasts, QStringList{"Pressed "});

    awaitTask(m.pressButtonTask(release, 1, 1));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "v2.0.0");
    EXPECT_EQ(prompts.toasts.last(), "topicPostContentCopied");

    fake.answer("getCallbackQueryAnswer", errorAnswer("BOT_RESPONSE_TIMEOUT"));
    awaitTask(m.pressButtonTask(release, 0, 1));
    EXPECT_EQ(prompts.toasts.last(), "topicPostContentActionFailed");
    // A button that is not there does nothing.
    awaitTask(m.pressButtonTask(release, 5, 0));
    EXPECT_EQ(links.size(), 2);
}

TEST_F(ForumTest, ForumsOpenAsFeedsUntilThePreferenceSaysChat)
{
    openFeed(); // the forum and its supergroup reach the stores
    AccountSession &session = AccountSession::of(*client);
    EXPECT_TRUE(ForumOpening::opensAsFeed(&session, kHubChat, prefs));
    EXPECT_FALSE(ForumOpening::opensAsFeed(&session, kDanaChat, prefs));
    feed->openConversation();
    EXPECT_EQ(prefs->getString("topicGroup.displayMode"), "chat");
    EXPECT_FALSE(ForumOpening::opensAsFeed(&session, kHubChat, prefs));
}

class BigForumTest : public ForumTest {
protected:
    QJsonObject world() override { return forumBenchWorld(20, 200); }
};

TEST_F(BigForumTest, TheAllTabLoadsTheTwelveMostRecentTopics)
{
    TopicChatViewModel &m = openFeed(kBenchForumChat);
    EXPECT_EQ(m.topics().size(), 20);
    EXPECT_EQ(requestsOf("getForumTopicHistory").size(), 12);
    // Six posts of each of twelve topics and the last message of the other eight.
    EXPECT_EQ(m.posts()->count(), 12 * 6 + 8);
    EXPECT_EQ(m.tabs().size(), 8);
    // A selected topic beyond the first eight leaves every tab unselected.
    m.selectTopic(m.topics().at(15).id);
    settleFeed();
    for (const QVariant &tab : m.tabs())
        EXPECT_FALSE(tab.toMap().value("selected").toBool());
    EXPECT_EQ(m.posts()->count(), 10);
}

} // namespace
