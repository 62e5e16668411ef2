// The shared media screen in a window: the grid and the rows over the scripted world, taps
// that reach the screen's signals, the tab strip and the filter chips, light and dark.
#include "chat/shared_media/shared_media_model.h"

#include "components/client_context.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/quick_settle.h"
#include "support/quick_view.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "td_objects.h"
#include "tdlib/td_client.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kShots = QStringLiteral("chat/shared_media");

class SharedMediaScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        fake.world().load(standardWorld());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        // Stored before the ThemeController is built from the same preferences, so each test
        // starts from the light theme.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        // The client has to be in the engine's context before showMedia loads any QML that needs
        // it.
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        // The view goes first because its QML uses the model, the theme and the client. The client
        // is shut down last, when nothing on screen can still ask it for something.
        view.reset();
        display.reset();
        theme.reset();
        client->shutdown();
    }
    // Builds a small QML document around SharedMediaView, shows it and returns once the first tab
    // has left its loading state. It gives null when the QML could not be shown, so callers wrap
    // it in ASSERT_TRUE. Each call replaces page and model.
    QQuickItem *showMedia(qint64 chatId, int tab, bool hideTabs, QSize size)
    {
        page = view->showQml(
            QByteArray("import QtQuick\nimport Vesk.Chat.SharedMedia\nSharedMediaView { title: \"Dana\"; ")
                + "chatId: " + QByteArray::number(chatId) + "; initialTab: " + QByteArray::number(tab)
                + "; hideTabs: " + (hideTabs ? "true" : "false") + " }",
            {}, size);
        if (!page)
            return nullptr;
        model = qvariant_cast<SharedMediaModel *>(page->property("model"));
        EXPECT_TRUE(model);
        // The null check inside the condition matters: a failed cast is reported by the EXPECT
        // above, which does not stop the function, so model may still be null here.
        EXPECT_TRUE(waitUntil([&] { return model && model->bodyState() != "loading"; }));
        return page;
    }
    QQuickItem *find(const QString &name) const { return quicktest::findIn(view->root(), name, true); }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<TdClient> client;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
    // Both pointers are borrowed from the shown view. They must not be used after another
    // showMedia or after the view is reset.
    QQuickItem *page = nullptr;
    SharedMediaModel *model = nullptr;
};

} // namespace

// In the split pane of an 800 px window every tab's label shows whole; a narrower strip
// shrinks them all rather than cutting one.
TEST_F(SharedMediaScreenTest, TabLabelsFitThePane)
{
    for (int width : {440, 300}) {
        ASSERT_TRUE(showMedia(world::kDanaChat, SharedMediaModel::PhotosAndVideos, false, {width, 600}));
        // The widths are measured below, so the layout has to be at rest first.
        ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
        const QList<QQuickItem *> labels = quicktest::findAll(view->root(), "sharedMediaTabLabel");
        ASSERT_EQ(labels.size(), 6);
        qreal total = 0;
        for (QQuickItem *label : labels) {
            EXPECT_FALSE(label->property("truncated").toBool())
                << width << " " << label->property("text").toString().toStdString();
            // Adds up the widths of the tabs, not of the texts inside them. Six tabs have to sum
            // to 440 or 300, with one pixel allowed for rounding.
            total += label->parentItem()->width();
        }
        EXPECT_NEAR(total, width, 1) << "the tabs fill the strip";
    }
}

TEST_F(SharedMediaScreenTest, TheGridAndTheRowsLeadToTheirScreens)
{
    ASSERT_TRUE(showMedia(world::kDanaChat, SharedMediaModel::PhotosAndVideos, false, {800, 600}));
    QQuickItem *tile = nullptr;
    // The tile is assigned inside the condition, because delegates appear some time after the
    // model is ready. The same pattern recurs for each item looked up after a change.
    ASSERT_TRUE(waitUntil([&] { return (tile = find("sharedMediaTile0")) != nullptr; }));
    EXPECT_EQ(model->rowCount(), 6); // five photos and the clip
    view->shotBoth(kShots, QStringLiteral("grid-800"), *theme);

    // A photo opens the viewer over the photos; the clip opens the player.
    auto images = quicktest::spyOn(page, "openImages(QVariant)");
    auto videos = quicktest::spyOn(page, "playVideo(QVariant)");
    view->click(tile);
    ASSERT_EQ(images->count(), 1);
    // The second argument is the list the viewer pages through. It holds 5 entries for 6 tiles, as
    // the clip is left out.
    EXPECT_EQ(images->first().first().toList().at(1).toList().size(), 5);
    // Looks the clip up by role, so the test does not depend on where it stands in the grid. If no
    // row has a video, -1 remains and the ASSERT stops the test before the index is used.
    int clip = -1;
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->data(model->index(i), SharedMediaModel::HasVideoRole).toBool())
            clip = i;
    ASSERT_GE(clip, 0);
    QQuickItem *clipTile = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (clipTile = find(QStringLiteral("sharedMediaTile%1").arg(clip))) != nullptr; }));
    view->click(clipTile);
    ASSERT_EQ(videos->count(), 1);
    EXPECT_EQ(videos->first().first().toList().at(1).toLongLong(), model->shown()[clip]->id);

    // The tile menu opens the message in its chat.
    auto sources = quicktest::spyOn(page, "openSource(QVariant)");
    view->click(quicktest::findIn(tile, QStringLiteral("sharedMediaTileMore"), true));
    QQuickItem *open = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The search starts at the window's content item and not at the tile, because a popup menu
        // is not shown inside the item that opened it.
        return (open = quicktest::findIn(view->window()->contentItem(), "sharedMediaTileOpenOriginal", true))
            != nullptr;
    }));
    view->click(open);
    ASSERT_TRUE(waitUntil([&] { return sources->count() == 1; }));
    EXPECT_EQ(sources->first().first().toList().at(0).toLongLong(), world::kDanaChat);

    // Tabs: the files with their filter chips, then the links, whose tap opens the link shown.
    view->click(find("sharedMediaTab_1"));
    ASSERT_TRUE(waitUntil([&] { return find("sharedMediaRow0") != nullptr && find("sharedMediaFilters") != nullptr; }));
    // Chip 1 leaves no file, which swaps the rows for a message. Chip 0 brings the row back for
    // the screenshot.
    view->click(find("sharedMediaFilter_1"));
    ASSERT_TRUE(waitUntil([&] { return model->bodyState() == "noMatches"; }));
    EXPECT_TRUE(find("sharedMediaMessage"));
    view->click(find("sharedMediaFilter_0"));
    ASSERT_TRUE(waitUntil([&] { return find("sharedMediaRow0") != nullptr; }));
    view->shotBoth(kShots, QStringLiteral("files-800"), *theme);

    auto links = quicktest::spyOn(page, "openLink(QString)");
    view->click(find("sharedMediaTab_2"));
    QQuickItem *row = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (row = find("sharedMediaRow0")) != nullptr; }));
    view->click(row);
    ASSERT_TRUE(waitUntil([&] { return links->count() == 1; }));
    EXPECT_EQ(links->first().first().toString(), "https://example.org");
    view->shotBoth(kShots, QStringLiteral("links-800"), *theme);

    view->click(find("sharedMediaTab_3"));
    ASSERT_TRUE(waitUntil([&] { return find("sharedMediaRow0") != nullptr; }));
    view->click(find("sharedMediaTab_4"));
    ASSERT_TRUE(waitUntil([&] { return find("sharedMediaRow0") != nullptr; }));
    view->shotBoth(kShots, QStringLiteral("videos-800"), *theme);
}

TEST_F(SharedMediaScreenTest, AllChatsMusicWithoutTabs)
{
    // Chat id 0 stands for all chats. With the tab strip hidden the test has to switch tabs
    // through the model further down, as there is nothing to click.
    ASSERT_TRUE(showMedia(0, SharedMediaModel::Music, true, {1920, 1080}));
    EXPECT_FALSE(find("sharedMediaTabs"));
    EXPECT_FALSE(find("sharedMediaFilters"));
    ASSERT_TRUE(waitUntil([&] { return find("sharedMediaRow0") != nullptr; }));
    EXPECT_EQ(model->rowCount(), 3);
    view->shotBoth(kShots, QStringLiteral("music-1920"), *theme);
    QQuickItem *grid = nullptr;
    view->resize({1920, 1080});
    model->select(SharedMediaModel::PhotosAndVideos);
    ASSERT_TRUE(waitUntil([&] { return (grid = find("sharedMediaGrid")) != nullptr; }));
    // The same count that gridColumns gives for a width of 1920 in the model's own tests, here
    // read from the live grid.
    EXPECT_EQ(grid->property("columns").toInt(), 10);
    view->shotBoth(kShots, QStringLiteral("grid-1920"), *theme);
}
