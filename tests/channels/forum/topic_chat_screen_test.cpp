// The forum feed's screen offscreen over the scripted world: header, tabs, pinned line,
// rows and their controls, the sheets they open, and screenshots in both themes.
#include "channels/forum/topic_comments_model.h"
#include "channels/forum/topic_search_model.h"
#include "channels/forum/topic_settings_model.h"
#include "components/client_context.h"
#include "forum_fixture.h"
#include "support/fake_clock.h"
#include "support/qml_warning_guard.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

namespace {

using namespace world;
// Drives the forum's QML pages in an offscreen view through their object names. A test loads a
// page, clicks an item or sets a property, waits until the view model or the recorded requests
// show the effect, then checks the items and takes screenshots. The feed page creates its own view
// model, which showFeed takes from the page and shares with the base fixture through screenFeed.
// The settings page works the other way round: the test opens a feed first and passes it in.
// Clicks and loads finish asynchronously, so most steps wait before they read.
const QString kShots = QStringLiteral("forum");

class ForumScreenTest : public ForumTest {
protected:
    // The base SetUp runs first because prefs and client are inherited from it. The light mode is
    // stored before the ThemeController that receives prefs is built, and the client is installed
    // in the engine before any page loads.
    void SetUp() override
    {
        ForumTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
    }
    // The order matters. screenFeed points at a model that belongs to the page, so it is cleared
    // before the view goes. The view goes before the base tears down, since its engine was given
    // the raw client pointer. The display and theme objects outlive both.
    void TearDown() override
    {
        screenFeed = nullptr;
        view.reset();
        ForumTest::TearDown();
        display.reset();
        theme.reset();
    }

    // Returns null if the page does not load, so callers assert on the result. Otherwise it
    // returns once the first load has ended. A topicId of 0 opens the All tab; the default preview
    // is the text of the newest post in the scripted world.
    QQuickItem *showFeed(qint64 topicId = 0, QSize size = {800, 600},
                         const QString &preview = QStringLiteral("Topic post 15"))
    {
        QQuickItem *page = view->show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/TopicChatView.qml")),
                                      {{"chatId", kHubChat},
                                       {"title", QStringLiteral("Open Source Hub")},
                                       {"lastMessageText", preview},
                                       {"initialTopicId", topicId}},
                                      size);
        if (!page)
            return nullptr;
        vm = qvariant_cast<TopicChatViewModel *>(page->property("model"));
        EXPECT_TRUE(vm);
        screenFeed = vm;
        // Toasts and questions go to the fixture's prompts, whose lists the tests compare.
        vm->setPrompts(&prompts);
        EXPECT_TRUE(waitUntil([&] { return vm && !vm->loading(); }));
        settle();
        return page;
    }
    QStringList tabLabels() const
    {
        QStringList out;
        for (QQuickItem *l : view->findAll("topicTabLabel"))
            out << l->property("text").toString();
        return out;
    }
    // Counts the underline bars, not the tabs: with one tab selected the result is 1, however many
    // tabs are shown.
    int underlinedTabs() const { return int(view->findAll("topicTabBar").size()); }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
    TopicChatViewModel *vm = nullptr;
};

TEST_F(ForumScreenTest, ShowsTheTabsPinnedLineAndPosts)
{
    // Created before the page so that warnings raised while it loads are counted too; the list is
    // checked at the very end.
    QmlWarningGuard warnings;
    QQuickItem *page = showFeed();
    ASSERT_TRUE(page);
    EXPECT_EQ(tabLabels(), (QStringList{"All", "General", "Help", "Releases"}));
    EXPECT_EQ(underlinedTabs(), 1);
    EXPECT_EQ(view->find("topicChatSubtitle")->property("text").toString(), "3 topics");
    EXPECT_TRUE(view->find("topicPinnedLine", true));
    EXPECT_FALSE(view->findAll("topicPostRow_" + QByteArray::number(vm->posts()->at(0).messageId)).isEmpty());
    view->shotBoth(kShots, QStringLiteral("feed-all-800x600"), *theme);

    // A tab: its posts, no pinned line, the list from the top.
    view->click(view->find("topicTab_3", true));
    // Both conditions are needed: loading is already false before the click takes effect, and the
    // selection alone does not say that the posts have arrived.
    ASSERT_TRUE(waitUntil([&] { return vm->selectedTopicId() != 0 && !vm->loading(); }));
    settle();
    // Tab 0 is All, so tab n stands for topic n - 1: topicTab_3 selects topics().at(2), Releases.
    EXPECT_EQ(vm->topics().at(2).id, vm->selectedTopicId());
    EXPECT_FALSE(view->find("topicPinnedLine", true));
    EXPECT_TRUE(view->find("topicPostFile", true));
    // Both indices count from zero, so 1_1 is the second button of the second row.
    EXPECT_TRUE(view->find("topicPostButton_1_1", true));
    view->shotBoth(kShots, QStringLiteral("feed-releases-800x600"), *theme);

    view->resize({1920, 1080});
    view->click(view->find("topicTab_1", true));
    ASSERT_TRUE(waitUntil([&] { return vm->selectedTopicId() == 1; }));
    // The tab would otherwise keep the six posts loaded for All. The refresh asks for up to forty
    // and brings General's 17: fifteen talk posts, the welcome and the photo.
    vm->refresh();
    ASSERT_TRUE(waitUntil([&] { return !vm->loading() && vm->posts()->count() == 17; }));
    settle();
    // The photo, scrolled into view.
    QMetaObject::invokeMethod(view->find("topicPostList"), "positionViewAtIndex",
                              Q_ARG(int, vm->posts()->indexOf(rowWith(QStringLiteral("Our meetup table"))->messageId)),
                              Q_ARG(int, 1));
    // A ListView builds rows only around its viewport, so the photo's items can be found only
    // after the list has laid itself out at the new position. The 1 passed above is
    // ListView.Center.
    settle();
    EXPECT_TRUE(view->find("topicPostImage", true));
    EXPECT_TRUE(view->find("topicPostChips", true));
    view->shotBoth(kShots, QStringLiteral("feed-general-1920x1080"), *theme);
    EXPECT_TRUE(QmlWarningGuard::list().isEmpty()) << warnings.text().toStdString();
}

TEST_F(ForumScreenTest, RowControlsReachTheirActions)
{
    QQuickItem *page = showFeed(2);
    ASSERT_TRUE(page);
    // The signal is declared in QML, so it is spied on by its signature, with a QVariant argument;
    // linkRequested is a C++ signal and can be named by pointer.
    auto share = quicktest::spyOn(page, "shareRequested(QVariant)");
    QSignalSpy links(vm, &TopicChatViewModel::linkRequested);
    view->click(view->find("topicPostButton_0_0", true));
    // The link arrives through a task and needs a wait, while shareRequested is checked straight
    // after its click.
    ASSERT_TRUE(waitUntil([&] { return links.size() == 1; }));
    view->click(view->find("topicPostShare", true));
    ASSERT_EQ(share->size(), 1);
    EXPECT_EQ(share->first().at(0).toLongLong(), vm->posts()->at(0).messageId);

    // A secondary click on the like control opens the menu; an emoji reacts.
    view->click(view->find("topicPostLike", true), Qt::RightButton);
    ASSERT_TRUE(waitUntil([&] { return view->find("topicReaction_1", true) != nullptr; }));
    view->shotBoth(kShots, QStringLiteral("reaction-menu-800x600"), *theme);
    view->click(view->find("topicReaction_1", true));
    // Waits for the request first, because first() on an empty list is invalid. The toast comes
    // later, once the reaction has been accepted, and so has its own wait.
    ASSERT_TRUE(waitUntil([&] { return !requestsOf("addMessageReaction").isEmpty(); }));
    EXPECT_EQ(at(requestsOf("addMessageReaction").first(), {"reaction_type", "emoji"}).toString(), "👍");
    ASSERT_TRUE(waitUntil([&] { return prompts.toasts == QStringList{"momentsLiked"}; }));
}

TEST_F(ForumScreenTest, TheCommentsSheetListsAndSends)
{
    QQuickItem *page = showFeed(1);
    ASSERT_TRUE(page);
    vm->refresh();
    ASSERT_TRUE(waitUntil([&] { return !vm->loading() && vm->posts()->count() == 17; }));
    settle();
    // Kept as an id because rows can be replaced when the list reloads; the row is looked up again
    // by its text after the reply.
    const qint64 welcome = rowWith(QStringLiteral("Welcome to the hub! Read the rules before posting."))->messageId;
    QQuickItem *list = view->find("topicPostList");
    ASSERT_TRUE(list);
    // The welcome post's comment control, once the list has laid its rows out around it.
    QQuickItem *comments = nullptr;
    // Run again by waitUntil until it succeeds. Each try scrolls the welcome row to the top, lets
    // the list settle and searches afresh, since row heights can still shift the position.
    const auto findComments = [&] {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, vm->posts()->indexOf(welcome)),
                                  Q_ARG(int, 0));
        settle();
        // Dropped on each try: an item found earlier may have been destroyed when the list rebuilt
        // its rows.
        comments = nullptr;
        for (QQuickItem *c : view->findAll("topicPostComments")) {
            // Every row has a control with the same name, so the parents are climbed to the row
            // whose name carries the message id; row ends null if there is none.
            QQuickItem *row = c;
            while (row && !row->objectName().startsWith(QStringLiteral("topicPostRow_")))
                row = row->parentItem();
            // A list can keep rows outside its viewport, and a click there would miss. In the 600
            // high window only centres from 1 to 599 pass.
            const QPoint at = quicktest::centreOf(c);
            if (row && row->objectName() == QStringLiteral("topicPostRow_%1").arg(welcome) && at.y() > 0
                && at.y() < view->window()->height())
                comments = c;
        }
        return comments != nullptr;
    };
    ASSERT_TRUE(waitUntil(findComments));
    view->click(comments);
    ASSERT_TRUE(waitUntil([&] { return view->findAll("topicComment").size() == 2; }));
    EXPECT_EQ(view->find("topicCommentsTitle", true)->property("text").toString(), "2 comments");
    EXPECT_FALSE(view->find("topicCommentSend", true)->isEnabled());
    view->shotBoth(kShots, QStringLiteral("comments-800x600"), *theme);

    QQuickItem *field = view->find("topicCommentField", true);
    ASSERT_TRUE(field);
    // Setting the property stands in for typing; Send becomes enabled through the model, hence the
    // wait.
    field->setProperty("text", QStringLiteral("See you there"));
    ASSERT_TRUE(waitUntil([&] { return view->find("topicCommentSend", true)->isEnabled(); }));
    view->click(view->find("topicCommentSend", true));
    ASSERT_TRUE(waitUntil([&] { return view->findAll("topicComment").size() == 3; }));
    // The post keeps its own count, which the sent reply takes to 1. The two replies the sheet
    // loaded are not added, so the sheet lists 3 at the same time.
    EXPECT_EQ(rowWith(QStringLiteral("Welcome to the hub! Read the rules before posting."))->commentCount, 1);
}

TEST_F(ForumScreenTest, AnEmptyForumAndTheConversationControl)
{
    // Scripted before the page is shown, because the feed asks for its topics as soon as it opens.
    fake.answer("getForumTopics", QJsonObject{{"@type", "forumTopics"}, {"total_count", 0}, {"topics", QJsonArray()}});
    QQuickItem *page = showFeed(0, {800, 600}, QString());
    ASSERT_TRUE(page);
    EXPECT_EQ(tabLabels(), QStringList{"All"});
    // With no topics the subtitle falls back to this text instead of counting "0 topics".
    EXPECT_EQ(view->find("topicChatSubtitle")->property("text").toString(), "Topic Group Chat");
    EXPECT_TRUE(view->find("topicChatEmpty", true));
    EXPECT_FALSE(view->find("topicPinnedLine", true));
    view->shotBoth(kShots, QStringLiteral("feed-empty-800x600"), *theme);

    auto conversation = quicktest::spyOn(page, "conversationRequested()");
    view->click(view->find("topicChatConversation", true));
    EXPECT_EQ(conversation->size(), 1);
    // The click also stores the choice, and ForumOpening::opensAsFeed then answers false for this
    // forum.
    EXPECT_EQ(prefs->getString("topicGroup.displayMode"), "chat");
}

} // namespace

namespace {

TEST_F(ForumScreenTest, TheSearchAndSettingsPagesShow)
{
    FakeClock clock(FakeClock::Mode::Fast);
    QQuickItem *search = view->show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/TopicSearchView.qml")),
                                    {{"chatId", kHubChat}}, {800, 600});
    ASSERT_TRUE(search);
    auto *model = qvariant_cast<TopicSearchModel *>(search->property("model"));
    ASSERT_TRUE(model);
    view->find("topicSearchField")->setProperty("text", QStringLiteral("the"));
    // Loading is also false before the search starts, so the wait asks for results as well.
    ASSERT_TRUE(waitUntil([&] { return !model->loading() && view->findAll("topicSearchResult").size() >= 2; }));
    EXPECT_TRUE(view->find("topicSearchClear", true));
    view->shotBoth(kShots, QStringLiteral("search-800x600"), *theme);
    view->click(view->find("topicSearchClear", true));
    ASSERT_TRUE(waitUntil([&] { return model->results().isEmpty(); }));
    EXPECT_FALSE(view->find("topicSearchSpinner", true));

    // The settings page has no feed of its own. It gets a pointer to the fixture's feed, opened at
    // topic 3, which has to stay alive as long as the page.
    openFeed(kHubChat, 3);
    QQuickItem *page = view->show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Channels/Forum/TopicSettingsView.qml")),
                                  {{"feed", QVariant::fromValue(feed.get())}}, {800, 600});
    ASSERT_TRUE(page);
    auto *settings = qvariant_cast<TopicSettingsModel *>(page->property("model"));
    ASSERT_TRUE(settings);
    settings->setPrompts(&prompts);
    ASSERT_TRUE(waitUntil([&] { return !settings->loading(); }));
    settle();
    EXPECT_TRUE(view->find("topicSettingsDelete", true));
    // The page shows one member row more than members() holds.
    EXPECT_EQ(view->findAll("topicSettingsMember").size(), settings->members().size() + 1);
    view->shotBoth(kShots, QStringLiteral("settings-800x600"), *theme);
    view->resize({1920, 1080});
    view->shotBoth(kShots, QStringLiteral("settings-1920x1080"), *theme);
    // The answer is queued before the click. Declining must leave the question as the only effect,
    // with no delete request sent.
    prompts.answers = {false};
    view->click(view->find("topicSettingsDelete", true));
    ASSERT_TRUE(waitUntil([&] { return prompts.questions == QStringList{"topicChatDeleteTopicForEveryone"}; }));
    EXPECT_TRUE(requestsOf("deleteForumTopic").isEmpty());
}

} // namespace
