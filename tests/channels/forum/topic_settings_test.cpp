// A forum's settings page over the scripted world: the member count and strip, the pin and
// mute switches with their requests and reverts, and deleting a topic for everyone.
#include "channels/forum/topic_settings_model.h"
#include "forum_fixture.h"
#include "l10n/app_strings.h"
#include "tdlib/td_error.h"

namespace {

using namespace world;

// Tests reach their model through openSettings(), so each one begins with the feed open on a
// chosen topic and the model's first load finished.
class SettingsTest : public ForumTest {
protected:
    // Topic id 0 opens the forum with no topic selected. The prompts and the feed are handed over
    // before start(), and the wait for loading() to end lets a test read the member data at once
    // instead of racing the scripted answers.
    TopicSettingsModel &openSettings(qint64 topicId)
    {
        openFeed(kHubChat, topicId);
        settings = std::make_unique<TopicSettingsModel>(client.get());
        settings->setPrompts(&prompts);
        settings->setFeed(feed.get());
        settings->start();
        EXPECT_TRUE(waitUntil([&] { return !settings->loading(); }));
        return *settings;
    }
    // A member of the derived class is destroyed before whatever ForumTest itself holds, so the
    // model goes before the base fixture's members do.
    std::unique_ptr<TopicSettingsModel> settings;
};

TEST_F(SettingsTest, ShowsTheForumsMembersAndTheSelectedTopic)
{
    TopicSettingsModel &s = openSettings(3);
    EXPECT_EQ(s.title(), "Open Source Hub");
    EXPECT_EQ(s.numberText(), AppStrings::t("topicChatChannelNumber", {{"value1", "1000000003003"}}));
    EXPECT_EQ(s.messagesDetail(), "Help");
    EXPECT_TRUE(s.hasTopic());
    // The supergroup's own count, not the recent members fetched.
    EXPECT_EQ(s.memberCount(), 830);
    EXPECT_EQ(s.membersDetail(), "830 members");
    // The request below asks for up to 30 recent members, yet the strip holds no more than four.
    EXPECT_LE(s.members().size(), 4);
    const QJsonObject asked = requestsOf("getSupergroupMembers").last();
    EXPECT_EQ(asked.value("limit").toInt(), 30);
    EXPECT_EQ(at(asked, {"filter", "@type"}).toString(), "supergroupMembersFilterRecent");
}

TEST_F(SettingsTest, WithoutATopicTheSwitchesAndTheDeleteDoNothing)
{
    TopicSettingsModel &s = openSettings(0);
    EXPECT_FALSE(s.hasTopic());
    EXPECT_EQ(s.messagesDetail(), "All topics");
    // With no topic the three tasks must still finish, without sending a request or asking for
    // confirmation.
    awaitTask(s.setPinnedTask(true));
    awaitTask(s.setMutedTask(true));
    awaitTask(s.deleteTopicTask());
    EXPECT_FALSE(s.pinned());
    EXPECT_FALSE(s.muted());
    EXPECT_TRUE(requestsOf("toggleForumTopicIsPinned").isEmpty());
    EXPECT_TRUE(requestsOf("setForumTopicNotificationSettings").isEmpty());
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(SettingsTest, PinAndMuteGoToTheTopicAndTheFeedReloads)
{
    TopicSettingsModel &s = openSettings(3);
    // Opening the feed may already have asked for topics, so the reload is measured against this
    // count.
    const int loads = int(requestsOf("getForumTopics").size());
    awaitTask(s.setPinnedTask(true));
    const QJsonObject pin = requestsOf("toggleForumTopicIsPinned").last();
    EXPECT_EQ(pin.value("forum_topic_id").toInt(), 3);
    EXPECT_TRUE(pin.value("is_pinned").toBool());
    EXPECT_TRUE(s.pinned());
    EXPECT_EQ(requestsOf("getForumTopics").size(), loads + 1);
    EXPECT_TRUE(feed->topics().at(1).isPinned);

    struct Case {
        bool on;
        int muteFor;
    };
    // Muting sends 2147483647, the largest signed 32-bit value, and unmuting sends 0. The default
    // flag must be off both times, or the topic would follow the inherited setting instead of
    // mute_for.
    for (const Case &c : {Case{true, 2147483647}, Case{false, 0}}) {
        awaitTask(s.setMutedTask(c.on));
        const QJsonObject mute = requestsOf("setForumTopicNotificationSettings").last();
        EXPECT_EQ(at(mute, {"notification_settings", "mute_for"}).toInt(), c.muteFor);
        EXPECT_FALSE(at(mute, {"notification_settings", "use_default_mute_for"}).toBool());
        EXPECT_EQ(s.muted(), c.on);
    }
}

TEST_F(SettingsTest, ARefusedSwitchFallsBackWithTheReason)
{
    TopicSettingsModel &s = openSettings(3);
    // Scripted after openSettings(), so the first load is untouched and the pin request is what
    // gets refused.
    fake.answer("toggleForumTopicIsPinned",
                QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "PINNED_TOO_MUCH"}});
    awaitTask(s.setPinnedTask(true));
    EXPECT_FALSE(s.pinned());
    EXPECT_EQ(prompts.toasts, QStringList{AppStrings::t("topicChatSetPinnedFailed") + "：PINNED_TOO_MUCH"});
    // A blank message: the error's text form.
    EXPECT_EQ(TopicSettingsModel::actionError("topicChatMuteFailed", TdError(500, "  ")),
              AppStrings::t("topicChatMuteFailed") + "：TDLib error 500:");
}

TEST_F(SettingsTest, DeletingATopicAsksSaysForEveryoneAndCloses)
{
    TopicSettingsModel &s = openSettings(3);
    QSignalSpy closed(&s, &TopicSettingsModel::closeRequested);
    // One refusal is scripted. It must stop the task before the request and before closeRequested.
    prompts.answers = {false};
    awaitTask(s.deleteTopicTask());
    EXPECT_TRUE(requestsOf("deleteForumTopic").isEmpty());
    ASSERT_EQ(prompts.questions, QStringList{"topicChatDeleteTopicForEveryone"});
    EXPECT_TRUE(prompts.allDestructive);
    EXPECT_EQ(prompts.messages.first(), AppStrings::t("topicChatDeleteTopicConfirm", {{"value1", "Help"}}));

    // The refusal was spent on the first call, so this run is confirmed and sends the one delete
    // request.
    awaitTask(s.deleteTopicTask());
    ASSERT_EQ(requestsOf("deleteForumTopic").size(), 1);
    EXPECT_EQ(requestsOf("deleteForumTopic").first().value("forum_topic_id").toInt(), 3);
    EXPECT_EQ(closed.size(), 1);
    settleFeed();
    EXPECT_EQ(feed->topics().size(), 2);
    EXPECT_TRUE(feed->allSelected());

    // A failed delete shows its toast but must not close the page again, so the count stays at
    // one.
    fake.answer("deleteForumTopic", QJsonObject{{"@type", "error"}, {"code", 400}, {"message", "Topic not found"}});
    awaitTask(s.deleteTopicTask());
    EXPECT_EQ(prompts.toasts, QStringList{"topicChatLeaveChannelFailed"});
    EXPECT_EQ(closed.size(), 1);
}

} // namespace
