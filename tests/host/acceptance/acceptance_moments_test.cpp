// The Moments tab in the real window (split layout): the channel feed in the empty pane, a
// post taking the feed's place, the feed's search, quick reply and post composer, the hub's
// stories, music and videos, and the read-later inbox from the profile drawer.
#include "acceptance_fixture.h"

#include "app/shell/main_tab_view_model.h"
#include "tdlib/chat_summary.h"

#include <algorithm>
#include <cmath>

#include <QJsonArray>
#include <QJsonObject>

using namespace acceptance;

namespace {

// The Trail Journal's photo whose discussion holds comments.
const QString kSummitText = QStringLiteral("Lake view from the summit");
constexpr qint64 kSummitPost = qint64(9) << 20;

class Moments : public Acceptance {
public:
    static void SetUpTestSuite() { launch(VESK_ACCEPTANCE_GROUP); }
    static void TearDownTestSuite() { finish(); }

protected:
    // The hub in the sidebar, from the tab bar.
    static QQuickItem *openHub()
    {
        backToStart();
        if (QQuickItem *hub = shown(QStringLiteral("momentsHub")))
            return hub;
        tapNamed(QStringLiteral("tabItem%1").arg(int(MainTabViewModel::Moments)));
        backToStart();
        return waitShown(QStringLiteral("momentsHub"));
    }
    static QObject *momentsNavigator()
    {
        return quicktest::findIn(window->contentItem(),
                                 QStringLiteral("tabNavigator%1").arg(int(MainTabViewModel::Moments)));
    }
    static int depth() { return momentsNavigator() ? momentsNavigator()->property("depth").toInt() : -1; }
    // The channels that the hub handed to the feed.
    static int handedChannels(QQuickItem *feed)
    {
        QObject *model = qvariant_cast<QObject *>(feed->property("model"));
        return model ? int(qvariant_cast<QList<ChatSummaryPtr>>(model->property("initialChannels")).size()) : 0;
    }
    // The Moments navigator's top page once it is of that name and no transition runs.
    static QQuickItem *topPage(const QString &name)
    {
        QQuickItem *page = nullptr;
        waitUntil([&] {
            QObject *navigator = momentsNavigator();
            page = navigator ? qvariant_cast<QQuickItem *>(navigator->property("currentItem")) : nullptr;
            return page && page->objectName() == name && !navigator->property("busy").toBool();
        });
        return page && page->objectName() == name ? page : nullptr;
    }
    // The shown feed (the pane's unless given) once its posts are in.
    static QQuickItem *loadedFeed(QQuickItem *feed = nullptr)
    {
        if (!feed)
            feed = waitShown(QStringLiteral("channelFeedView"));
        if (!feed)
            return nullptr;
        const bool loaded = waitUntil([&] { return allShown(QStringLiteral("channelPostRow"), feed).size() >= 2; });
        return loaded ? feed : nullptr;
    }
    // Hides the muted channel (whose many posts come first) with the header's filter.
    static bool filterMuted(QQuickItem *feed)
    {
        QObject *model = qvariant_cast<QObject *>(feed->property("model"));
        if (!model)
            return false;
        if (!model->property("nonMutedOnly").toBool())
            tapNamed(QStringLiteral("feedFilterButton"), feed);
        return waitUntil([&] {
            return model->property("nonMutedOnly").toBool() && !model->property("showsSpinner").toBool()
                && allShown(QStringLiteral("channelPostRow"), feed).size() >= 2;
        });
    }
    // The message id of the post that a detail page shows.
    static qint64 postOf(QQuickItem *detail)
    {
        QObject *model = detail ? qvariant_cast<QObject *>(detail->property("model")) : nullptr;
        return model ? model->property("messageId").toString().toLongLong() : 0;
    }
    // The shown post row whose text holds the words.
    static QQuickItem *rowWith(const QString &words, QQuickItem *under)
    {
        for (QQuickItem *row : allShown(QStringLiteral("channelPostRow"), under)) {
            if (row->property("postText").toString().contains(words))
                return row;
        }
        return nullptr;
    }
    // Turns the wheel over the feed's list, one notch at a time, until the item that find
    // gives shows in the list's view (wholly, unless it is taller). Posts of channels that
    // load late and hydrated rows move the rows, and rows are reused as the list moves: the
    // item is looked up again at every notch. Null when it never shows.
    static QQuickItem *inView(QQuickItem *feed, const std::function<QQuickItem *()> &find)
    {
        QQuickItem *list = shown(QStringLiteral("channelFeedList"), feed);
        if (!list)
            return nullptr;
        for (int notch = 0; notch < 150; ++notch) {
            (void)quicktest::waitUntilSettled(window, 5000);
            const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            QQuickItem *item = find();
            const QRectF rect = item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
            if (item && area.contains(rect.center()) && (rect.height() > area.height() || area.contains(rect)))
                return item;
            // A notch moves the list about 72 points: up to three at once while the item is far
            // (or not made yet); more make the list fly past many rows, each costly to draw.
            const double distance = item ? rect.center().y() - area.center().y() : area.height();
            const int notches = std::clamp(int(std::abs(distance) / 150), 1, 3);
            wheelAt(area.center(), distance > 0 ? -120 * notches : 120 * notches);
        }
        return nullptr;
    }
    // Taps the named part of the feed's row with the words once it is in view, again while
    // the tap did not lead to done (the row moved under the pointer).
    static bool tapInRow(QQuickItem *feed, const QString &words, const QString &part, const std::function<bool()> &done)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QQuickItem *item = inView(feed, [&]() -> QQuickItem * {
                QQuickItem *row = rowWith(words, feed);
                return row ? shown(part, row) : nullptr;
            });
            if (!item)
                continue;
            // At once: the list has just settled with the part in view.
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, quicktest::centreOf(item));
            if (waitUntil(done, 3000))
                return true;
        }
        return false;
    }
    // The text of the last request of that type, from its input message content.
    static QString lastSentText(int before)
    {
        const QList<FakeTdRequest> sent = fakeTd().requestsOf(QStringLiteral("sendMessage"));
        if (sent.size() <= before)
            return {};
        return sent.last()
            .request.value(QStringLiteral("input_message_content"))
            .toObject()
            .value(QStringLiteral("text"))
            .toObject()
            .value(QStringLiteral("text"))
            .toString();
    }
    static int sentCount(const char *type) { return int(fakeTd().requestsOf(QString::fromLatin1(type)).size()); }
};

} // namespace

// The split window's Moments pane shows the feed before anything is opened; a post opened
// from it takes its place in the pane, and Escape brings the feed back.
TEST_F(Moments, TheEmptyPaneIsTheFeedAndAPostTakesItsPlace)
{
    ASSERT_TRUE(openHub());
    QQuickItem *feed = loadedFeed();
    ASSERT_TRUE(feed) << "the Moments pane shows no feed";
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(feed->property("title").toString(), QStringLiteral("tabFriendMoments"));
    EXPECT_FALSE(shown(QStringLiteral("backButton"), feed)) << "the pane's feed has nothing to go back to";
    EXPECT_TRUE(waitUntil([&] { return handedChannels(feed) >= 3; })) << "the hub's channels did not reach the feed";
    shot(QStringLiteral("pane-feed"));

    ASSERT_TRUE(filterMuted(feed));
    QQuickItem *detail = nullptr;
    ASSERT_TRUE(tapInRow(feed, kSummitText, QStringLiteral("postChannelTitle"),
                         [&] { return (detail = shown(QStringLiteral("channelPostDetailView"))) != nullptr; }));
    EXPECT_TRUE(waitReached(OpenerRegistry::ChannelPost));
    EXPECT_EQ(postOf(detail), kSummitPost);
    EXPECT_TRUE(waitUntil([] { return !shown(QStringLiteral("channelFeedView")); }))
        << "the post shows beside the feed, not in its place";
    EXPECT_EQ(depth(), 2);
    EXPECT_FALSE(shown(QStringLiteral("backButton"), detail));
    ASSERT_TRUE(waitUntil([&] { return allShown(QStringLiteral("postDetailComment"), detail).size() >= 3; }));
    shot(QStringLiteral("post-in-pane"));

    // A comment on the post goes into its discussion thread.
    const int before = sentCount("sendMessage");
    typeInto(waitShown(QStringLiteral("postDetailReplyField"), detail), QStringLiteral("Lovely lake"));
    tapNamed(QStringLiteral("postDetailSend"), detail);
    ASSERT_TRUE(waitUntil([&] { return lastSentText(before) == QStringLiteral("Lovely lake"); }))
        << "the comment did not go out";
    EXPECT_EQ(
        fakeTd().requestsOf(QStringLiteral("sendMessage")).last().request.value(QStringLiteral("chat_id")).toInteger(),
        world::kTrailTalkChat);

    press(Qt::Key_Escape);
    EXPECT_TRUE(waitShown(QStringLiteral("channelFeedView")));
    EXPECT_EQ(depth(), 1);
}

// The hub's feed row opens the feed in the pane too; its quick reply answers a post's thread.
TEST_F(Moments, TheFeedRowOpensTheFeedWhoseQuickReplyAnswersAPost)
{
    ASSERT_TRUE(openHub());
    tapNamed(QStringLiteral("momentsFeedRow"));
    ASSERT_TRUE(waitReached(OpenerRegistry::ChannelFeed));
    QQuickItem *feed = loadedFeed(topPage(QStringLiteral("channelFeedView")));
    ASSERT_TRUE(feed);
    EXPECT_EQ(depth(), 2);
    EXPECT_FALSE(shown(QStringLiteral("backButton"), feed));
    EXPECT_EQ(feed->property("title").toString(), QStringLiteral("tabFriendMoments"));
    EXPECT_GE(handedChannels(feed), 3);

    ASSERT_TRUE(filterMuted(feed));
    QObject *model = qvariant_cast<QObject *>(feed->property("model"));
    ASSERT_TRUE(tapInRow(feed, kSummitText, QStringLiteral("postReplyPill"),
                         [&] { return model->property("replying").toBool(); }));
    QQuickItem *field = waitShown(QStringLiteral("feedReplyField"), feed);
    ASSERT_TRUE(field);
    const int before = sentCount("sendMessage");
    typeInto(field, QStringLiteral("See you up there"));
    shot(QStringLiteral("feed-quick-reply"));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return lastSentText(before) == QStringLiteral("See you up there"); }))
        << "the quick reply did not go out";
    EXPECT_TRUE(waitUntil([&] { return field->property("text").toString().isEmpty(); }));
    tapNamed(QStringLiteral("feedReplyClose"), feed);
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("feedReplyBar"), feed); }));

    // A post of a feed opened from the hub also takes the feed's place.
    ASSERT_TRUE(tapInRow(feed, kSummitText, QStringLiteral("postChannelTitle"),
                         [] { return shown(QStringLiteral("channelPostDetailView")) != nullptr; }));
    EXPECT_TRUE(waitReached(OpenerRegistry::ChannelPost));
    QQuickItem *detail = topPage(QStringLiteral("channelPostDetailView"));
    EXPECT_EQ(postOf(detail), kSummitPost);
    EXPECT_EQ(depth(), 2);
    EXPECT_FALSE(shown(QStringLiteral("backButton"), detail));
}

// The search finds posts as typed; a hit's like button likes it, and a hit opens its post
// over the search.
TEST_F(Moments, TheSearchFindsLikesAndOpensPosts)
{
    ASSERT_TRUE(openHub());
    QQuickItem *feed = loadedFeed();
    ASSERT_TRUE(feed);
    tapNamed(QStringLiteral("feedSearchButton"), feed);
    QQuickItem *search = waitShown(QStringLiteral("channelFeedSearchView"));
    ASSERT_TRUE(search);
    QObject *model = qvariant_cast<QObject *>(search->property("search"));
    ASSERT_TRUE(model);
    // The field has the keys as the page opens.
    typeText(QStringLiteral("lake"));
    EXPECT_TRUE(waitUntil([&] { return model->property("query").toString() == u"lake"; }))
        << "the first keys typed are lost: " << model->property("query").toString().toStdString();
    QQuickItem *hit = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (hit = rowWith(QStringLiteral("Lake view"), search)) != nullptr; }));
    shot(QStringLiteral("search-hits"));

    const int likes = sentCount("addMessageReaction");
    tapNamed(QStringLiteral("postLikeButton"), hit);
    ASSERT_TRUE(waitUntil([&] { return sentCount("addMessageReaction") == likes + 1; })) << "the like did not go out";
    const QJsonObject like = fakeTd().requestsOf(QStringLiteral("addMessageReaction")).last().request;
    EXPECT_EQ(like.value(QStringLiteral("chat_id")).toInteger(), world::kJournalChat);
    EXPECT_EQ(like.value(QStringLiteral("message_id")).toInteger(), hit->property("messageId").toLongLong());
    EXPECT_TRUE(waitUntil([&] { return toastTexts().contains(AppStrings::t(QStringLiteral("momentsLiked"))); }));

    const int before = depth();
    tapNamed(QStringLiteral("postChannelTitle"), hit);
    ASSERT_TRUE(waitReached(OpenerRegistry::ChannelPost));
    QQuickItem *detail = waitShown(QStringLiteral("channelPostDetailView"));
    ASSERT_TRUE(detail);
    EXPECT_EQ(depth(), before + 1);
    EXPECT_TRUE(waitShown(QStringLiteral("backButton"), detail)) << "a hit's post leads back to the search";
    press(Qt::Key_Escape);
    EXPECT_TRUE(waitShown(QStringLiteral("channelFeedSearchView")));
}

// The composer takes the typed text, offers the rich-text composer, and posts.
TEST_F(Moments, TheComposerTakesTheTextOpensRichTextAndPosts)
{
    ASSERT_TRUE(openHub());
    QQuickItem *feed = loadedFeed();
    ASSERT_TRUE(feed);
    QQuickItem *box = inView(feed, [&] { return shown(QStringLiteral("feedComposerBox"), feed); });
    ASSERT_TRUE(box) << "the banner offers no composer";
    tap(box);
    QQuickItem *page = waitShown(QStringLiteral("channelPostComposerView"));
    ASSERT_TRUE(page);
    QObject *composer = qvariant_cast<QObject *>(page->property("composer"));
    ASSERT_TRUE(composer);
    EXPECT_FALSE(composer->property("canSend").toBool());
    typeInto(waitShown(QStringLiteral("composerText"), page), QStringLiteral("Fresh snow on the ridge"));
    EXPECT_EQ(composer->property("text").toString(), QStringLiteral("Fresh snow on the ridge"));
    EXPECT_TRUE(composer->property("canSend").toBool());
    shot(QStringLiteral("composer"));

    // The rich-text composer takes the text over; Done brings what was typed there back.
    tapNamed(QStringLiteral("composerRichText"), page);
    QQuickItem *sheet = waitShown(QStringLiteral("richSheet"));
    ASSERT_TRUE(sheet) << "the rich-text composer did not open";
    typeInto(waitShown(QStringLiteral("richTextBlock"), sheet), QStringLiteral(" at dawn"));
    shot(QStringLiteral("composer-rich-text"));
    tapNamed(QStringLiteral("richSubmit"), sheet);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("richSheet")); }));
    const QString text = composer->property("text").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Fresh snow on the ridge")) && text.contains(QStringLiteral("at dawn")))
        << text.toStdString();

    const int before = sentCount("sendMessage");
    tapNamed(QStringLiteral("composerPost"), page);
    ASSERT_TRUE(waitUntil([&] { return lastSentText(before) == text.trimmed(); })) << "the post did not go out";
    EXPECT_EQ(
        fakeTd().requestsOf(QStringLiteral("sendMessage")).last().request.value(QStringLiteral("chat_id")).toInteger(),
        world::kPhotoChannelChat);
    EXPECT_TRUE(waitUntil([&] { return !shown(QStringLiteral("channelPostComposerView")); }));
}

// Stories open the viewer; music and videos open the media across all chats.
TEST_F(Moments, TheHubOpensStoriesMusicAndVideos)
{
    ASSERT_TRUE(openHub());
    tapNamed(QStringLiteral("momentsStoriesRow"));
    QQuickItem *stories = waitShown(QStringLiteral("storiesView"));
    ASSERT_TRUE(stories);
    const QString dana = QStringLiteral("storyRow_%1").arg(world::kDanaChat);
    ASSERT_TRUE(waitShown(dana, stories));
    shot(QStringLiteral("stories"));
    tapNamed(dana, stories);
    ASSERT_TRUE(waitReached(OpenerRegistry::Stories));
    ASSERT_TRUE(waitShown(QStringLiteral("storyViewer")));
    shot(QStringLiteral("story-viewer"));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("storyViewer")); }));

    // Opened again, the list still holds the stories the account loaded the first time.
    ASSERT_TRUE(openHub());
    ASSERT_TRUE(waitUntil([] { return !shown(QStringLiteral("storiesView")); })) << "the list stayed open";
    tapNamed(QStringLiteral("momentsStoriesRow"));
    stories = waitShown(QStringLiteral("storiesView"));
    ASSERT_TRUE(stories);
    EXPECT_TRUE(waitShown(dana, stories)) << "the stories are gone the second time";
    EXPECT_FALSE(shown(QStringLiteral("storiesEmpty"), stories));
    shot(QStringLiteral("stories-again"));

    const struct {
        const char *row;
        int tab;
    } media[] = {{"momentsMusicRow", 5}, {"momentsVideosRow", 4}};
    for (const auto &m : media) {
        SCOPED_TRACE(m.row);
        openHub();
        tapNamed(QString::fromLatin1(m.row));
        ASSERT_TRUE(waitReached(OpenerRegistry::SharedMedia));
        QQuickItem *page = waitShown(QStringLiteral("sharedMediaView"));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->property("initialTab").toInt(), m.tab);
        EXPECT_EQ(depth(), 2);
        shot(QString::fromLatin1(m.row));
        checkClean();
    }
}

// The profile drawer's read-later entry opens the inbox.
TEST_F(Moments, TheDrawerOpensTheReadLaterInbox)
{
    backToStart();
    tapNamed(QStringLiteral("tabItem%1").arg(int(MainTabViewModel::Messages)));
    tapNamed(QStringLiteral("myAvatar"));
    tapNamed(QStringLiteral("moduleReadLater"));
    ASSERT_TRUE(waitReached(OpenerRegistry::ReadLaterInbox));
    ASSERT_TRUE(waitShown(QStringLiteral("readLaterInbox")));
    shot(QStringLiteral("read-later"));
}
