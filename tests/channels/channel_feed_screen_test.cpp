// The feed screen offscreen over the scripted world: the banner and the posts, the filter
// button, the quick reply bar, a post's detail with its comments, the search and the
// composer pages; screenshots in both themes at two sizes.
#include "channels_fixture.h"

#include "components/client_context.h"
#include "support/qml_warning_guard.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QQuickItem>
#include <QTest>

using namespace world;

namespace {

const QString kShots = QStringLiteral("channels");

class FeedScreenTest : public ChannelsTest {
protected:
    void SetUp() override
    {
        ChannelsTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
    }
    void TearDown() override
    {
        EXPECT_TRUE(warnings.text().isEmpty()) << warnings.text().toStdString();
        view.reset();
        ChannelsTest::TearDown();
        display.reset();
        theme.reset();
    }
    QQuickItem *showFeed(QSize size)
    {
        QQuickItem *page = view->showQml("import QtQuick\nimport QtQuick.Controls\nimport Vesk.Channels\n"
                                         "StackView { id: nav; initialItem: ChannelFeedView { navigator: nav } }",
                                         {}, size);
        if (!page)
            return nullptr;
        navigator = qobject_cast<QQuickItem *>(page);
        feedView = view->find("channelFeedView");
        model = feedView ? qvariant_cast<ChannelFeedModel *>(feedView->property("model")) : nullptr;
        EXPECT_TRUE(model);
        shown = model;
        EXPECT_TRUE(waitUntil([&] {
            return model && !model->showsSpinner() && model->count() > 20 && model->canPost()
                && view->findAll("channelPostRow").size() >= 2;
        }));
        return page;
    }
    void tap(QQuickItem *item) { QTest::mouseClick(view->window(), Qt::LeftButton, {}, quicktest::centreOf(item)); }
    int depth() const { return navigator->property("depth").toInt(); }
    // The first shown item of the name whose middle lies in the feed's list, clear of the
    // header above it.
    QQuickItem *onScreen(const char *name) const
    {
        QQuickItem *list = view->find("channelFeedList");
        const QRectF area = list ? list->mapRectToScene(QRectF(0, 0, list->width(), list->height())) : QRectF();
        for (QQuickItem *item : view->findAll(name)) {
            if (area.adjusted(0, 10, 0, -10).contains(quicktest::centreOf(item)))
                return item;
        }
        return nullptr;
    }
    // Back to the feed through the top page's back button.
    void back()
    {
        QQuickItem *top = qvariant_cast<QQuickItem *>(navigator->property("currentItem"));
        ASSERT_TRUE(top);
        QQuickItem *button = quicktest::findIn(top, QStringLiteral("backButton"), true);
        ASSERT_TRUE(button);
        tap(button);
        ASSERT_TRUE(waitUntil([&] { return depth() == 1 && !navigator->property("busy").toBool(); }));
    }

    QmlWarningGuard warnings;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
    QQuickItem *navigator = nullptr;
    QQuickItem *feedView = nullptr;
    ChannelFeedModel *model = nullptr;
};

} // namespace

TEST_F(FeedScreenTest, ShowsTheBannerAndThePostsAndRepliesFromTheBar)
{
    ASSERT_TRUE(showFeed({800, 600}));
    EXPECT_TRUE(view->find("feedBanner", true));
    EXPECT_TRUE(view->find("feedComposerBox", true)) << "the admin of Photo of the Day may post";
    quicktest::shotBoth(view->window(), kShots, "feed-800x600", *theme);

    // The journal's welcome post has a thread: its pill opens the bar on it.
    ASSERT_TRUE(entry(kJournalChat, qint64(1) << 20));
    QQuickItem *list = view->find("channelFeedList");
    ASSERT_TRUE(list);
    // Older pages arrive while the list is near its end and move the row: it is looked up
    // each time, and tapped once no page is in flight.
    const auto showPill = [&] {
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, rowOf(entry(kJournalChat, qint64(1) << 20))),
                                  Q_ARG(int, 1));
        return model->showsSpinner() ? nullptr : onScreen("postReplyPill");
    };
    QQuickItem *pill = nullptr;
    for (int attempt = 0; attempt < 5 && !model->replying(); ++attempt) {
        ASSERT_TRUE(waitUntil([&] { return (pill = showPill()) != nullptr; }));
        waitUntil([] { return false; }, 200);
        if ((pill = showPill()))
            tap(pill);
        waitUntil([&] { return model->replying(); }, 500);
    }
    ASSERT_TRUE(waitUntil([&] { return view->find("feedReplyBar", true) != nullptr; }));
    // The answered row is moved behind the bar once the bar is up (quietly: any warning
    // fails the test).
    QObject *replyScroll = feedView->findChild<QObject *>(QStringLiteral("replyScrollTimer"));
    ASSERT_TRUE(replyScroll);
    ASSERT_TRUE(waitUntil([&] { return !replyScroll->property("running").toBool(); }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    quicktest::shotBoth(view->window(), kShots, "feed-reply-800x600", *theme);
    QQuickItem *close = view->find("feedReplyClose", true);
    ASSERT_TRUE(close);
    tap(close);
    EXPECT_TRUE(waitUntil([&] { return !model->replying(); }));

    // The filter button hides the muted channel.
    QQuickItem *filter = view->find("feedFilterButton", true);
    ASSERT_TRUE(filter);
    tap(filter);
    ASSERT_TRUE(waitUntil([&] { return model->nonMutedOnly() && !model->showsSpinner() && model->count() > 0; }));
    for (const ChannelPostPtr &p : model->posts())
        EXPECT_NE(p->chat->id, kNewsChat);
}

TEST_F(FeedScreenTest, OpensThePostDetailTheSearchAndTheComposer)
{
    ASSERT_TRUE(showFeed({1920, 1080}));
    quicktest::shotBoth(view->window(), kShots, "feed-1920x1080", *theme);
    const int summit = rowOf(entry(kJournalChat, qint64(9) << 20));
    ASSERT_GE(summit, 0);
    QMetaObject::invokeMethod(feedView, "openDetail", Q_ARG(QVariant, QVariant::fromValue(model->detailFor(summit))));
    ASSERT_TRUE(waitUntil([&] { return view->findAll("postDetailComment").size() == 3; }));
    EXPECT_TRUE(view->find("postDetailReplyBar", true));
    quicktest::shotBoth(view->window(), kShots, "detail-1920x1080", *theme);
    back();

    tap(view->find("feedSearchButton", true));
    ASSERT_TRUE(waitUntil([&] { return view->find("channelFeedSearchView", true) != nullptr; }));
    QQuickItem *search = view->find("channelFeedSearchView", true);
    auto *searchModel = qvariant_cast<ChannelFeedSearchModel *>(search->property("search"));
    ASSERT_TRUE(searchModel);
    searchModel->setQuery("lake");
    ASSERT_TRUE(
        waitUntil([&] { return !view->findAll("channelPostRow").isEmpty() && searchModel->bodyState() == "results"; }));
    quicktest::shotBoth(view->window(), kShots, "search-1920x1080", *theme);
    back();

    QMetaObject::invokeMethod(view->find("channelFeedList"), "positionViewAtBeginning");
    QQuickItem *box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = onScreen("feedComposerBox")) != nullptr; }));
    tap(box);
    ASSERT_TRUE(waitUntil([&] { return view->find("channelPostComposerView", true) != nullptr; }));
    quicktest::shotBoth(view->window(), kShots, "composer-1920x1080", *theme);
}
