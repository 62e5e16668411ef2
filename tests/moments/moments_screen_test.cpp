// The Moments hub, the stories list, the story viewer and the read-later inbox offscreen over
// the scripted world: what they show, what taps and keys do, and screenshots in both themes
// at two sizes.
#include "chat/conversation/conversation_fixture.h"
#include "components/client_context.h"
#include "moments/moments_hub_model.h"
#include "moments/moments_view_model.h"
#include "moments/story_viewer_model.h"
#include "read_later/read_later_store.h"
#include "support/decoy_lock.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QScopeGuard>

namespace {

using namespace world;

const QString kShots = QStringLiteral("moments");
// The first size must stay the one show() opens with by default: shots() returns to it, and the
// clicks that follow run at that size.
const QList<QSize> kSizes{{800, 600}, {1920, 1080}};

QString sizeName(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// Runs each screen in its own QuickView over the conversation fixture's client and preferences.
// Tests load a screen with show(), read its model through the root item's property, and compare it
// with the scripted world.
class MomentsScreenTest : public ConversationTest {
protected:
    // The base comes first because it provides the preferences and the client used here. The light
    // mode is written before the theme controller is built on those preferences, so the controller
    // finds it in place.
    void SetUp() override
    {
        ConversationTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
    }
    // The view goes before the base: its engine was handed the raw client pointer, so no QML may
    // be left running when the client is torn down. The theme and display objects outlive the view
    // for the same reason.
    void TearDown() override
    {
        view.reset();
        ConversationTest::TearDown();
        display.reset();
        theme.reset();
    }
    // Callers pass just the root element, such as "MomentsView {}"; the imports are put in front
    // of it. The properties reach the root item, as the viewer's chatId and storyIds do.
    QQuickItem *show(const QByteArray &qml, QSize size = {800, 600}, const QVariantMap &properties = {})
    {
        return view->showQml("import QtQuick\nimport Vesk.Moments\nimport Vesk.ReadLater\n" + qml, properties, size);
    }
    // Names each shot by its size, such as "hub-800x600" and "hub-1920x1080", and ends at the
    // first size again so that a test can go on clicking where it left off.
    void shots(const QString &name)
    {
        for (QSize size : kSizes) {
            view->resize(size);
            view->shotBoth(kShots, name + u'-' + sizeName(size), *theme);
        }
        view->resize(kSizes.first());
    }
    // The unread channel posts of the world's main list and archive, counted independently.
    int worldUnreadChannelPosts() const
    {
        // Shared by both lists, so a channel that is in the main list and the archive is counted
        // once.
        QSet<qint64> seen;
        int count = 0;
        for (const QJsonObject &list :
             {QJsonObject{{"@type", "chatListMain"}}, QJsonObject{{"@type", "chatListArchive"}}}) {
            for (qint64 id : fake.world().chatIds(list)) {
                const QJsonObject chat = fake.world().chat(id);
                const QJsonObject type = chat.value("type").toObject();
                // In TDLib's JSON a channel is a supergroup with is_channel set; private chats,
                // basic groups and ordinary supergroups are passed over here.
                if (seen.contains(id) || type.value("@type") != "chatTypeSupergroup"
                    || !type.value("is_channel").toBool())
                    continue;
                seen.insert(id);
                const int unread = chat.value("unread_count").toInt();
                // The mark matters only when nothing is unread: 3 unread give 3 with or without
                // the mark, 0 unread give 1 when marked and 0 when not.
                count += unread > 0 ? unread : (chat.value("is_marked_as_unread").toBool() ? 1 : 0);
            }
        }
        return count;
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
};

} // namespace

TEST_F(MomentsScreenTest, TheHubShowsTheUnreadHintAndEachRowAsksForItsTarget)
{
    QQuickItem *hub = show("MomentsView {}");
    ASSERT_TRUE(hub);
    auto *model = qvariant_cast<MomentsHubModel *>(hub->property("model"));
    ASSERT_TRUE(model);
    const int expected = worldUnreadChannelPosts();
    // With an expected count of zero the wait below could succeed on a model that has loaded
    // nothing yet.
    ASSERT_GT(expected, 0);
    ASSERT_TRUE(waitUntil([&] { return model->newPostCount() == expected; }));
    settle();
    QQuickItem *hint = view->find("momentsHintText", true);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("%1 new posts").arg(expected));
    EXPECT_GE(model->hintAvatars().size(), 1);
    // The hint shows one or two avatars, however many channels have unread posts.
    EXPECT_LE(model->hintAvatars().size(), 2);
    EXPECT_FALSE(hint->property("truncated").toBool());
    EXPECT_TRUE(view->find("momentsHintAvatars", true)->isVisible());
    shots(QStringLiteral("hub"));
    // In the split's list pane of an 800 px window the count still shows whole; the avatars
    // give way to it.
    view->resize({320, 600});
    settle();
    EXPECT_FALSE(hint->property("truncated").toBool());
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("%1 new posts").arg(expected));
    view->resize(kSizes.first());
    settle();

    const struct {
        const char *row;
        const char *signal;
    } rows[] = {{"momentsFeedRow", "openFeed()"},
                {"momentsStoriesRow", "openStories()"},
                {"momentsMusicRow", "openMusic()"},
                {"momentsVideosRow", "openVideos()"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        // A new spy for each row, attached before the click, so the count of one belongs to this
        // row alone.
        auto spy = quicktest::spyOn(hub, r.signal);
        view->click(view->find(r.row, true));
        EXPECT_EQ(spy->count(), 1);
    }

    // Reading a channel elsewhere takes its posts off the hint.
    fake.world().pushReadElsewhere(kNewsChat);
    const int after = worldUnreadChannelPosts();
    // The world's count has to drop first; were it unchanged, the wait below would pass on the old
    // value without the model having followed the read.
    ASSERT_LT(after, expected);
    ASSERT_TRUE(waitUntil([&] { return model->newPostCount() == after; }));
}

TEST_F(MomentsScreenTest, TheStoriesListShowsEachChatWithItsRingAndOpensTheViewer)
{
    QQuickItem *list = show("StoriesView {}");
    ASSERT_TRUE(list);
    auto *model = qvariant_cast<MomentsViewModel *>(list->property("model"));
    // The count alone is not enough: the list may hold its rows while it is still loading.
    ASSERT_TRUE(waitUntil([&] { return model->count() == 3 && !model->loading(); }));
    settle();
    QQuickItem *dana = view->find(qPrintable(QStringLiteral("storyRow_%1").arg(kDanaChat)), true);
    QQuickItem *eli = view->find(qPrintable(QStringLiteral("storyRow_%1").arg(kEliChat)), true);
    ASSERT_TRUE(dana && eli);
    EXPECT_TRUE(quicktest::findIn(dana, "storyRing", true)->property("filled").toBool());
    EXPECT_FALSE(quicktest::findIn(eli, "storyRing", true)->property("filled").toBool());
    shots(QStringLiteral("stories"));

    // Parameters declared as var in a QML signal arrive as QVariant, so the signature has to be
    // spelled this way for the spy to find it.
    auto opened = quicktest::spyOn(list, "openViewer(QVariant,QVariant)");
    view->click(dana);
    ASSERT_EQ(opened->count(), 1);
    EXPECT_EQ(opened->at(0).at(0).toLongLong(), kDanaChat);
    EXPECT_EQ(opened->at(0).at(1).toList(), (QVariantList{5, 7}));
}

TEST_F(MomentsScreenTest, TheStoriesListSaysSoWhenThereAreNone)
{
    // The answer is scripted before the screen is shown, so the first load already meets it. TDLib
    // uses a 404 here to say there is nothing more to load, and the screen must show its empty
    // text and not the list.
    fake.answer("loadActiveStories", {{"@type", "error"}, {"code", 404}, {"message", "Not Found"}});
    QQuickItem *list = show("StoriesView {}");
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return view->find("storiesEmpty", true) != nullptr; }));
    EXPECT_FALSE(view->find("storiesList", true));
}

TEST_F(MomentsScreenTest, TheViewerMovesWithKeysAndSwipesAndClosesWithEscape)
{
    QQuickItem *viewer
        = show("StoryViewerView {}", {800, 600}, {{"chatId", kDanaChat}, {"storyIds", QVariantList{5, 7}}});
    ASSERT_TRUE(viewer);
    auto *model = qvariant_cast<StoryViewerModel *>(viewer->property("model"));
    ASSERT_TRUE(waitUntil([&] { return model->state() == StoryViewerModel::Ready; }));
    // Ties the picture on screen to the model's current story, which a Ready state alone would not
    // prove.
    EXPECT_EQ(view->find("storyImage", true)->property("fileId").toLongLong(), model->imageFileId());
    settle();
    EXPECT_EQ(view->find("storyCaption", true)->property("text").toString(), "Morning at the lake");
    shots(QStringLiteral("viewer-photo"));

    auto closed = quicktest::spyOn(viewer, "closed()");
    view->key(Qt::Key_Right);
    // The index moves with the key press itself, while the content may still have to load, so
    // Ready is waited for separately. Index 1 is story 7, the last of the two.
    EXPECT_EQ(model->index(), 1);
    ASSERT_TRUE(waitUntil([&] { return model->state() == StoryViewerModel::Ready; }));
    settle();
    EXPECT_TRUE(view->find("storyPlayBadge", true));
    shots(QStringLiteral("viewer-video"));

    // A fast drag leftwards on the last story closes the viewer.
    QQuickItem *area = view->find("storyGestureArea", true);
    ASSERT_TRUE(area);
    const QPoint from = quicktest::centreOf(area);
    QQuickWindow *window = area->window();
    // The press starts at the centre and goes left in six moves of 40 px, 5 ms apart, so the
    // gesture sees a quick drag of 240 px and not a single jump. The release is at the last move's
    // point and adds no distance.
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) {
        QTest::mouseMove(window, from - QPoint(40 * i, 0), 5);
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(240, 0), 5);
    ASSERT_TRUE(waitUntil([&] { return closed->count() == 1; }));

    // The viewer only signals that it wants to close, and nothing here acts on that, so it still
    // takes keys: Left returns from index 1 to 0, and Escape raises the same count to 2.
    view->key(Qt::Key_Left);
    EXPECT_EQ(model->index(), 0);
    view->key(Qt::Key_Escape);
    EXPECT_EQ(closed->count(), 2);
}

TEST_F(MomentsScreenTest, TheInboxShowsItsCardsOrItsEmptyText)
{
    // The store is shared by the whole process, so it is tied to this test's preferences here and
    // released from them at the end, before the fixture is torn down.
    ReadLaterStore::shared().initialize(prefs);
    QQuickItem *inbox = view->showQml("import QtQuick\nimport Vesk.ReadLater\nReadLaterInboxView {}", {}, {800, 600});
    ASSERT_TRUE(inbox);
    EXPECT_TRUE(view->find("readLaterEmpty", true));
    shots(QStringLiteral("inbox-empty"));

    ReadLaterStore::shared().add(
        {kDanaChat, 1, "Dana Park", "Let's meet at the lake on Saturday, bring the map", 1700000000, 2, false});
    // An empty title and a time one hour after the first record's, to test the fallback title and
    // the order below.
    ReadLaterStore::shared().add({kNewsChat, 2, "", "", 1700003600, 3, true});
    ASSERT_TRUE(waitUntil([&] { return view->findAll("readLaterUnreadDot").size() == 1; }));
    EXPECT_FALSE(view->find("readLaterEmpty", true));
    QStringList titles;
    for (QQuickItem *t : view->findAll("readLaterTitle"))
        titles << t->property("text").toString();
    // The later record comes first, and its empty title is shown as "Chat".
    EXPECT_EQ(titles, (QStringList{"Chat", "Dana Park"}));
    shots(QStringLiteral("inbox"));
    ReadLaterStore::shared().initialize(nullptr);
}

// Opened with the decoy PIN the hub counts no posts and the inbox has no cards; both come
// back when the state ends.
TEST_F(MomentsScreenTest, TheDecoyStateEmptiesTheHubsHintAndTheInbox)
{
    FakeDecoyState decoy;
    DecoyState::install(&decoy);
    // Declared after the decoy object, so it runs before that object is destroyed, also when a
    // failed ASSERT leaves the test early. The shared state then never points at a dead object.
    const auto uninstall = qScopeGuard([] { DecoyState::install(nullptr); });
    QQuickItem *hub = show("MomentsView {}");
    ASSERT_TRUE(hub);
    auto *model = qvariant_cast<MomentsHubModel *>(hub->property("model"));
    ASSERT_TRUE(model);
    const int expected = worldUnreadChannelPosts();
    ASSERT_TRUE(waitUntil([&] { return model->newPostCount() == expected; }));
    // Looks the item up on each call and gives an empty text when it is not found, so the waits
    // below hold whether the hint is cleared or removed.
    const auto shownHint = [&] {
        QQuickItem *hint = view->find("momentsHintText", true);
        return hint ? hint->property("text").toString() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return shownHint() == QStringLiteral("%1 new posts").arg(expected); }));
    decoy.set(true);
    // The model is checked without a wait: it must be empty as soon as the state is set. Only the
    // text on screen is given time to follow.
    EXPECT_EQ(model->newPostCount(), 0);
    EXPECT_TRUE(model->channels().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return shownHint().isEmpty(); })) << shownHint().toStdString();
    decoy.set(false);
    EXPECT_TRUE(waitUntil([&] { return shownHint() == QStringLiteral("%1 new posts").arg(expected); }));

    ReadLaterStore::shared().initialize(prefs);
    const auto closeStore = qScopeGuard([] { ReadLaterStore::shared().initialize(nullptr); });
    // Saved before the state is set, so there is a card to hide when the inbox opens.
    ReadLaterStore::shared().add({kDanaChat, 1, "Dana Park", "Saturday at the lake", 1700000000, 2, false});
    decoy.set(true);
    QQuickItem *inbox = view->showQml("import QtQuick\nimport Vesk.ReadLater\nReadLaterInboxView {}", {}, {800, 600});
    ASSERT_TRUE(inbox);
    settle();
    EXPECT_TRUE(view->find("readLaterEmpty", true));
    EXPECT_TRUE(view->findAll("readLaterTitle").isEmpty());
    // A saved message arriving meanwhile stays hidden too.
    ReadLaterStore::shared().add({kNewsChat, 2, "News", "", 1700003600, 3, true});
    // A missing card cannot be waited for, since the check would pass at once; settling first
    // gives the inbox time to show the new record if it were going to.
    settle();
    EXPECT_TRUE(view->findAll("readLaterTitle").isEmpty());
    decoy.set(false);
    // Two cards: the one saved before the state and the one saved during it. The state hides
    // records from view but the store keeps taking them.
    ASSERT_TRUE(waitUntil([&] { return view->findAll("readLaterTitle").size() == 2; }));
    EXPECT_FALSE(view->find("readLaterEmpty", true));
}
