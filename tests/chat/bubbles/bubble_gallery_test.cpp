/*
 * Shows message bubbles and albums in a live QML window and checks what reaches the screen: which
 * named items are visible, what they say, which signals taps raise and whether pixels are painted.
 * Fixture entries go into a list model, a ListView turns each row into a single bubble or an
 * album, and the tests then look items up by objectName or ask the row's model directly. Lookups
 * by entry name rely on row numbers matching positions in the entry list, so the model is filled
 * from that same list in one go. The fixture swaps in process-wide helpers before each test and
 * takes them out afterwards, and it also collects QML warnings, which fail the test at teardown.
 * Objects lent to the view have to outlive it, which is why several tests drop the view before
 * their locals go.
 */
#include "bubble_fixtures.h"
#include "chat/bubbles/bubble_metrics.h"
#include "chat/bubbles/map_thumbnail_model.h"
#include "chat/bubbles/telegram_rich_text_model.h"
#include "chat/media/document_file_row_state.h"
#include "chat/media/music_player_controller.h"
#include "chat/media/playback_card_state.h"
#include "chat/media/voice_player.h"
#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/custom_emoji_state.h"
#include "chat/stickers/sticker_frame_item.h"
#include "components/date_text.h"
#include "components/view_fixture.h"
#include "support/loopback_http_server.h"
#include "support/quick_settle.h"
#include "support/test_wait.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QPainter>
#include <QQmlContext>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <functional>

namespace {

// The import line is put in front by showGallery. The large cacheBuffer makes the list keep
// delegates well outside its viewport, so a row can be looked up even when the window doesn't
// reach it. With interactive off, a press or drag in a test cannot scroll the list. The inner
// components go through the Loader's id, since their own "bubble" or "width" would otherwise hide
// the row's.
const char *kGallery = R"(
ListView {
    id: list
    objectName: "gallery"
    model: bubbleRows
    interactive: false
    cacheBuffer: 20000
    delegate: Loader {
        id: row
        required property var bubble
        required property bool isAlbum
        required property var albumBubbles
        required property int index
        width: ListView.view.width
        sourceComponent: isAlbum ? album : single
        Component {
            id: single
            MessageBubble {
                bubble: row.bubble
                width: row.width
            }
        }
        Component {
            id: album
            AlbumMosaic {
                width: row.width
                bubbles: row.albumBubbles
                layout: bubbleRows.albumLayout(row.index, row.width)
            }
        }
    }
}
)";

// QML warnings from the bubble files (binding loops, reads of null and the like), kept
// while a gallery test runs; any of them fails it.
QStringList &bubbleWarnings()
{
    // A message handler is a plain function pointer and can carry no state, so the lines live in
    // static storage. They outlast a single test, which is why SetUp empties them.
    static QStringList lines;
    return lines;
}
// The handler that was active before the test; recordWarning passes messages on to it and TearDown
// puts it back.
QtMessageHandler previousHandler = nullptr;
// Matches on the message text, because the QML engine writes the source file's path into its
// warnings. Debug and info output is let through unrecorded, so logging from a bubble file fails
// nothing.
void recordWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("Vesk/Chat/Bubbles/")))
        bubbleWarnings().append(message);
    // Recorded messages are still handed on, so they also appear in the normal test output next to
    // the step that raised them.
    if (previousHandler)
        previousHandler(type, context, message);
}

// Common ground for the tests: it owns the model and the file source, and offers the helpers that
// show, photograph and search the scene. Its members are destroyed before those of the ViewTest
// base, so the inherited view would outlive them if TearDown did not drop it first.
class BubbleGalleryTest : public ViewTest {
protected:
    // The warning handler goes in before the base class builds its view, so warnings raised during
    // that setup count as well.
    void SetUp() override
    {
        bubbleWarnings().clear();
        previousHandler = qInstallMessageHandler(&recordWarning);
        ViewTest::SetUp();
        BubbleFixtures::registerFiles(files);
        // A bare pointer to a member is published here, so TearDown has to withdraw it before this
        // object is destroyed.
        ImageFileSource::setShared(&files);
        // The center is shared by the whole process; it is reset before the query is set so that a
        // test doesn't start from what an earlier one left there.
        CustomEmojiCenter::shared().reset();
        // Gives the same answer whatever is asked. The lambda captures nothing, which matters for
        // a coroutine: its frame refers to the closure rather than keeping a copy, so captures
        // could dangle after a suspension.
        CustomEmojiCenter::shared().setQuery(
            [](QJsonObject) -> QCoro::Task<QJsonObject> { co_return BubbleFixtures::customEmojiAnswer(); });
    }
    // Runs after a failed ASSERT too, so the shared objects are restored even when a test stops
    // halfway. Tests that have already dropped the view or the rows lose nothing, as resetting an
    // empty pointer does nothing.
    void TearDown() override
    {
        // The view goes before the rows its delegates show.
        view.reset();
        rows.reset();
        ImageFileSource::setShared(nullptr);
        CustomEmojiCenter::shared().setQuery({});
        CustomEmojiCenter::shared().reset();
        ViewTest::TearDown();
        // Objects released with deleteLater are destroyed now, while the handler is still in
        // place, so warnings from their destruction are counted. Without an explicit flush they
        // would wait for a later turn of an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The old handler returns before the check, so nothing logged from here on is recorded
        // against this test.
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(bubbleWarnings().isEmpty()) << bubbleWarnings().join(u'\n').toStdString();
    }

    // Loads the gallery over the given model and grows the window to fit. Returns the ListView, or
    // null when the QML did not load, which the callers assert on. The model is lent, not owned:
    // it has to stay alive as long as the view, or be dropped on purpose as one test does.
    QQuickItem *showGallery(BubbleListModel &model, int width = 720)
    {
        // Set before the QML is loaded, because the list binds its model to this name as soon as
        // it is created.
        view->rootContext()->setContextProperty(QStringLiteral("bubbleRows"), &model);
        QQuickItem *root = show(QStringLiteral("import Vesk.Chat.Bubbles\n") + QLatin1String(kGallery), {width, 800});
        if (!root)
            return nullptr;
        // Tall enough for every row, so one picture holds them all.
        for (int pass = 0; pass < 3; ++pass) {
            // A ListView estimates contentHeight from the delegates it has made so far. Growing
            // the window creates more of them and corrects the estimate, hence several rounds of
            // settling, measuring and resizing.
            EXPECT_TRUE(quicktest::waitUntilSettled(view.get()));
            const int height = int(root->property("contentHeight").toDouble()) + 10;
            // The 8000 cap bounds the size of the window. A content height of 3200 gives a window
            // of 3210, while 9500 would give 9510 and is cut to 8000; rows below that edge are
            // then missing from the picture.
            view->resize(width, std::min(height, 8000));
            root->setSize(QSizeF(width, std::min(height, 8000)));
        }
        return root;
    }

    // Writes the window to a PNG under VESK_TEST_OUTPUT, or the temp directory when that is unset,
    // and returns the same image so that a caller can measure the very pixels that were saved.
    // Nothing is compared with a reference picture; the file is there to be looked at.
    QImage save(const QString &name)
    {
        const QImage image = view->grabWindow();
        const QString dir
            = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/chat_bubbles");
        // Creates missing parent directories as well, and succeeds when the directory is already
        // there. A failure shows up in the save expectation that follows.
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png")));
        return image;
    }

    // Finds items by objectName anywhere in the window, hidden ones included. Callers that mean
    // "on screen" must test isVisible themselves or use shownUnder.
    QList<QQuickItem *> all(const char *name) const
    {
        QList<QQuickItem *> found;
        collect(view->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
    // Walks depth first and adds an item before its children, so results follow the order of the
    // item tree. A match does not stop the descent: an item nested in another of the same name is
    // found too.
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
    {
        if (!item)
            return;
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collect(child, name, found);
    }

    // The share of a scene rectangle's pixels that differ from its top-left corner: about
    // 0 for a blank (background only) box, well above for a drawn picture.
    static double drawnShare(const QImage &shot, const QRectF &sceneRect, double dpr)
    {
        // Scene coordinates are logical while the grabbed image is in device pixels, so the box is
        // scaled first: at a ratio of 2, a 14 x 14 box at (10, 20) becomes 28 x 28 at (20, 40).
        // Clipping to the picture keeps pixelColor within its valid range.
        const QRect r
            = QRectF(sceneRect.topLeft() * dpr, sceneRect.size() * dpr).toAlignedRect().intersected(shot.rect());
        // A box wholly outside the picture counts as blank, so the checks for a minimum share fail
        // on it instead of dividing by zero.
        if (r.isEmpty())
            return 0;
        const QColor corner = shot.pixelColor(r.topLeft());
        int differing = 0;
        // QRect's bottom() and right() name the last row and column inside the rectangle, so both
        // loops include them.
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Sums the differences of the three channels. Offsets of 10, 15 and 15 make 40 and
                // still count as background; one more step in any channel counts as drawn. This
                // keeps faint shading from passing for a picture.
                if (std::abs(c.red() - corner.red()) + std::abs(c.green() - corner.green())
                        + std::abs(c.blue() - corner.blue())
                    > 40)
                    ++differing;
            }
        }
        // For a 28 x 28 box there are 784 pixels, so a share above 0.1 takes at least 79 differing
        // ones.
        return double(differing) / double(r.width() * r.height());
    }
    // Without a rectangle the whole item is meant: a default QRectF is null, having neither width
    // nor height.
    QRectF sceneRect(QQuickItem *item, QRectF local = {}) const
    {
        if (local.isNull())
            local = QRectF(0, 0, item->width(), item->height());
        return item->mapRectToScene(local);
    }

    // Serves file paths to the bubbles through the shared ImageFileSource pointer while a test
    // runs.
    FixtureFiles files;
    // Held by pointer so that it can be destroyed at a chosen moment: after the view in TearDown,
    // or under a standing view in the test for dropped lists.
    std::unique_ptr<BubbleListModel> rows = std::make_unique<BubbleListModel>();
};

} // namespace

// Shows the whole gallery at once, waits for the parts that load or animate by themselves, and
// only then measures pixels and takes pictures.
TEST_F(BubbleGalleryTest, EveryKindTogetherLightAndDark)
{
    BubbleListModel &model = *rows;
    BubbleFixtures::fill(model, BubbleFixtures::gallery());
    // Attached after the fill, so it checks the populated model and then watches the changes and
    // reads that follow.
    QAbstractItemModelTester tester(&model);
    QQuickItem *root = showGallery(model);
    ASSERT_TRUE(root);

    // Every kind of bubble is drawn.
    int serviceRows = 0;
    // The expected number of pills is taken from the model rather than written down, so service
    // messages can be added to the gallery without touching this test.
    for (int row = 0; row < model.rowCount(); ++row)
        serviceRows += model.bubbleAt(row)->isService() ? 1 : 0;
    // Without this, a gallery that has lost its service messages would pass by comparing zero with
    // zero.
    ASSERT_GT(serviceRows, 0);
    const auto pills = all("servicePill");
    EXPECT_EQ(pills.size(), serviceRows);
    EXPECT_TRUE(
        std::all_of(pills.begin(), pills.end(), [](QQuickItem *p) { return p->isVisible() && p->height() > 0; }));
    EXPECT_FALSE(all("preBlock").isEmpty());
    EXPECT_EQ(all("quoteBlock").size(), 2);
    EXPECT_FALSE(all("uploadOverlay").isEmpty());
    EXPECT_FALSE(all("translationBlock").isEmpty());
    EXPECT_FALSE(all("reactionChip").isEmpty());
    auto animated = all("animatedSticker");
    ASSERT_FALSE(animated.isEmpty());
    // The lookup returns hidden stickers too, so the first visible one is chosen as the one whose
    // frames are awaited.
    auto player = std::find_if(animated.begin(), animated.end(), [](QQuickItem *a) { return a->isVisible(); });
    ASSERT_NE(player, animated.end());
    auto *sticker = qobject_cast<StickerFrameItem *>(*player);
    // The 20 seconds are an upper bound for slow machines; the wait ends as soon as a frame has
    // been shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sticker->framesShown() > 0; }, 20000));
    // The video sticker plays too before the first picture is taken.
    const auto videos = all("videoSticker");
    ASSERT_EQ(videos.size(), 1);
    auto *video = qobject_cast<StickerFrameItem *>(videos.first());
    ASSERT_TRUE(video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->framesShown() > 0; }, 20000));
    // Pictures and the custom emoji image arrive off the UI thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up again on each poll, so the check never holds on to an item that was
            // replaced while events were being processed.
            const auto pictures = all("mediaPicture");
            return std::any_of(pictures.begin(), pictures.end(),
                               [](auto *p) { return p->isVisible() && p->property("ready").toBool(); });
        },
        20000));
    EXPECT_TRUE(CustomEmojiCenter::shared().get(BubbleFixtures::kCustomEmojiId).has_value());
    // Every bubble's shadow is the one pre-blurred image, at 12 %, 2 below the bubble.
    const auto shadows = all("bubbleShadow");
    ASSERT_FALSE(shadows.isEmpty());
    for (QQuickItem *shadow : shadows) {
        EXPECT_DOUBLE_EQ(shadow->opacity(), 0.12);
        // Status 1 is Image.Ready in Qt Quick.
        EXPECT_EQ(shadow->property("status").toInt(), 1) << "the shadow image did not load";
        // The shadow reaches beyond the bubble by an equal margin at the left and the top, so
        // subtracting x from y cancels the margin and leaves the downward offset. With x at -12
        // and y at -10 the result is 2.
        EXPECT_EQ(shadow->y() - shadow->x(), 2);
    }

    // The static sticker (WEBP) and the custom emoji in text are drawn, not left blank.
    QQuickItem *still = nullptr;
    for (QQuickItem *p : all("mediaPicture")) {
        const QQuickItem *sticker = p->parentItem();
        // The picture's parent tells whose it is: a sticker view that is not a player shows a
        // still image. Photos and animated stickers use other parents or set isPlayer, and are
        // passed over.
        if (p->isVisible() && sticker->objectName() == u"stickerView" && !sticker->property("isPlayer").toBool())
            still = p;
    }
    ASSERT_NE(still, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return still->property("ready").toBool(); }, 20000));
    QQuickItem *emojiRun = nullptr;
    for (QQuickItem *run : all("textRun")) {
        // The run is recognised by the image address in its markup, so this finds the text that
        // refers to the emoji; whether the image is actually painted is measured below.
        if (run->property("text").toString().contains(QStringLiteral("image://customemoji/")))
            emojiRun = run;
    }
    ASSERT_NE(emojiRun, nullptr);
    QRectF emojiRect;
    // Asks the text item where the cursor stands at position 7, which has to be the place just
    // before the emoji. Changing the words in front of it in the fixture means changing this
    // number.
    QMetaObject::invokeMethod(emojiRun, "positionToRectangle", Q_RETURN_ARG(QRectF, emojiRect), Q_ARG(int, 7));
    const double dpr = view->effectiveDevicePixelRatio();
    // The emoji image sits right of the cursor rectangle before it, one line high.
    const QRectF emojiBox
        = sceneRect(emojiRun, QRectF(emojiRect.x() + 2, emojiRect.y() + 2, 14, std::max(10.0, emojiRect.height() - 4)));
    // A fresh picture is taken for each poll, because the text can be repainted with the image
    // some time after the emoji itself has been resolved.
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawnShare(view->grabWindow(), emojiBox, dpr) > 0.1; }, 20000))
        << "custom emoji blank at " << emojiBox.x() << "," << emojiBox.y();
    const QImage light = save(QStringLiteral("gallery-light"));
    // Inset by 8 on each side, so that the corner pixel used as reference and the counted pixels
    // lie within the sticker's box and not on its edge.
    const QRectF stillBox = sceneRect(still).adjusted(8, 8, -8, -8);
    EXPECT_GT(drawnShare(light, stillBox, dpr), 0.1) << "static sticker blank";
    // Ten further frames show that the animation keeps running and did not stop after its first
    // picture. If 3 frames had been shown, the wait would end at the 14th.
    const int firstFrame = sticker->framesShown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sticker->framesShown() > firstFrame + 10; }, 20000));
    save(QStringLiteral("gallery-light-later-frame"));
    theme->setMode(AppearanceMode::Dark);
    // The list paints no background of its own, so the window colour is changed by hand along with
    // the theme.
    view->setColor(QColor(0x1C, 0x1C, 0x1E));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("gallery-dark"));
    theme->setMode(AppearanceMode::Light);
    // Dropped while the local model tester still exists, so the model is also watched as its
    // delegates go away.
    view.reset();
}

namespace {

// The visible items of that name under an item.
QList<QQuickItem *> shownUnder(QQuickItem *item, const QString &name)
{
    // In Qt Quick isVisible is already false when an ancestor is hidden, so a whole branch can be
    // skipped at its first hidden item. Null gives an empty list, which lets callers pass on the
    // result of a failed lookup. Items that are merely transparent still count as shown.
    QList<QQuickItem *> found;
    if (!item || !item->isVisible())
        return found;
    if (item->objectName() == name)
        found.append(item);
    for (QQuickItem *child : item->childItems())
        found += shownUnder(child, name);
    return found;
}

// The glyphs drawn under an item, left to right.
QStringList glyphsUnder(QQuickItem *item)
{
    // Collects the icon names in the order a reader sees them, whatever the order of the items in
    // the tree.
    QList<QQuickItem *> icons;
    // A std::function rather than auto, because the lambda has to call itself by name.
    std::function<void(QQuickItem *)> walk = [&](QQuickItem *i) {
        if (!i->isVisible())
            return;
        // The type check matters: some controls have a grouped "icon" property that is an object,
        // and those must not be taken for glyph names.
        if (i->metaObject()->indexOfProperty("icon") >= 0 && i->property("icon").typeId() == QMetaType::QString)
            icons.append(i);
        for (QQuickItem *child : i->childItems())
            walk(child);
    };
    walk(item);
    // Compares positions in the scene, since the glyphs may have different parents and their own x
    // values would not be comparable.
    std::sort(icons.begin(), icons.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->mapToScene({}).x() < b->mapToScene({}).x(); });
    QStringList names;
    for (QQuickItem *icon : icons)
        names.append(icon->property("icon").toString());
    return names;
}

} // namespace

// The frame makes only what a message has: avatar, name line, badge, views, edited mark and
// the ticks of its state.
TEST_F(BubbleGalleryTest, FramePartsFollowTheMessage)
{
    // The list is kept beside the model so that a case can find its row by the entry's name.
    const auto entries = BubbleFixtures::gallery();
    BubbleFixtures::fill(*rows, entries);
    QQuickItem *list = showGallery(*rows);
    ASSERT_TRUE(list);
    // Each flag stands for exactly one visible item or none. An empty ticks list means that the
    // ticks item is absent altogether, not that it is there without glyphs.
    struct Case {
        const char *entry;
        bool avatar, nameLine, badge, views, edited;
        QStringList ticks;
    };
    const QList<Case> cases{
        {"text", true, false, false, false, false, {}},
        {"outgoing read", true, false, false, false, false, {"check", "check"}},
        {"emoji only", true, false, false, false, false, {"check"}},
        {"failed, repeat tail", true, false, true, false, false, {"alert"}},
        {"uploading photo", true, false, false, false, false, {"clock"}},
        {"channel post", false, false, false, true, true, {}},
        {"group with name line", true, true, false, false, false, {}},
    };
    for (const Case &c : cases) {
        int row = -1;
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].name == QLatin1String(c.entry))
                row = i;
        }
        // A renamed or removed entry stops the test here with the case's name, instead of a check
        // on the wrong row.
        ASSERT_GE(row, 0) << c.entry;
        QQuickItem *item = nullptr;
        // The list answers null for a row whose delegate does not exist at the moment; the grown
        // window and the cache buffer are what make the rows available.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        ASSERT_TRUE(item) << c.entry;
        EXPECT_EQ(shownUnder(item, QStringLiteral("bubbleAvatar")).size(), c.avatar ? 1 : 0) << c.entry;
        EXPECT_EQ(shownUnder(item, QStringLiteral("nameLine")).size(), c.nameLine ? 1 : 0) << c.entry;
        EXPECT_EQ(shownUnder(item, QStringLiteral("repeatBadge")).size(), c.badge ? 1 : 0) << c.entry;
        EXPECT_EQ(shownUnder(item, QStringLiteral("metaViews")).size(), c.views ? 1 : 0) << c.entry;
        EXPECT_EQ(shownUnder(item, QStringLiteral("metaEdited")).size(), c.edited ? 1 : 0) << c.entry;
        // The pointer has not been moved over a bubble in this test, so no hover pill may be up in
        // any case.
        EXPECT_TRUE(shownUnder(item, QStringLiteral("hoverPill")).isEmpty()) << c.entry;
        const auto ticks = shownUnder(item, QStringLiteral("metaTicks"));
        // Asserted rather than expected, because the next step reads the first element.
        ASSERT_EQ(ticks.size(), c.ticks.isEmpty() ? 0 : 1) << c.entry;
        if (!c.ticks.isEmpty()) {
            // Joined to one string, so that a failure prints both sequences in full, and "check
            // check" is told apart from a single "check".
            EXPECT_EQ(glyphsUnder(ticks.first()).join(u' ').toStdString(), c.ticks.join(u' ').toStdString()) << c.entry;
        }
        if (c.nameLine) {
            EXPECT_EQ(shownUnder(item, QStringLiteral("roleLabel")).size(), 1) << c.entry;
        }
    }
}

// The hover pill comes while the pointer is over a bubble, not while messages are selected;
// its buttons and the badge reach the bubble's signals.
TEST_F(BubbleGalleryTest, HoverPillAndBadge)
{
    const auto entries = BubbleFixtures::gallery();
    BubbleFixtures::fill(*rows, entries);
    QQuickItem *list = showGallery(*rows);
    ASSERT_TRUE(list);
    // Returns the item holding the named entry's first visible bubble, or null when there is no
    // such entry or it shows no bubble.
    auto bubbleAt = [&](const char *name) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].name == QLatin1String(name)) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                const auto bubbles = shownUnder(item, QStringLiteral("bubbleArea"));
                return bubbles.isEmpty() ? nullptr : bubbles.first()->parentItem();
            }
        }
        // The cast gives this return the same type as the one above; with a bare nullptr the
        // lambda's return type could not be deduced.
        return static_cast<QQuickItem *>(nullptr);
    };
    QQuickItem *plain = bubbleAt("text");
    ASSERT_TRUE(plain);
    QQuickItem *frame = plain;
    // Climbs to the nearest item that declares the signal, so the test doesn't depend on how
    // deeply the bubble is nested. The signature must match exactly, with a QML "var" argument
    // appearing as QVariant; a mismatch ends the climb at null.
    while (frame && frame->metaObject()->indexOfSignal("showActions(QVariant,QString)") < 0)
        frame = frame->parentItem();
    ASSERT_TRUE(frame);
    QQuickItem *area = shownUnder(frame, QStringLiteral("bubbleArea")).first();
    // The signals are declared in QML and have no C++ member pointer, so the spies are given the
    // QMetaMethod looked up by signature.
    QSignalSpy actions(
        frame, frame->metaObject()->method(frame->metaObject()->indexOfSignal("showActions(QVariant,QString)")));
    QSignalSpy replies(frame, frame->metaObject()->method(frame->metaObject()->indexOfSignal("reply()")));

    // Moving the pointer creates the hover that the pill depends on. The wait that follows gives
    // it time to appear, and its buttons can only be looked up after that.
    QTest::mouseMove(view.get(), quicktest::centreOf(area));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownUnder(frame, QStringLiteral("hoverPill")).size() == 1; }, 5000));
    QQuickItem *more = shownUnder(frame, QStringLiteral("hoverMore")).value(0);
    QQuickItem *reply = shownUnder(frame, QStringLiteral("hoverReply")).value(0);
    ASSERT_TRUE(more && reply);
    // At the top corner that faces the middle: beyond the right edge of an incoming bubble.
    EXPECT_NEAR(shownUnder(frame, QStringLiteral("hoverPill")).first()->mapToItem(area, QPointF(0, 0)).y(), -4, 0.5);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(reply));
    EXPECT_EQ(replies.count(), 1);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(more));
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions[0][1].toString(), u"normal");
    // The anchor handed to the menu is the bubble's own rectangle in scene coordinates, not that
    // of the button that was clicked.
    const QRectF anchor = actions[0][0].value<QRectF>();
    EXPECT_NEAR(anchor.width(), area->width(), 0.5);
    EXPECT_NEAR(anchor.x(), area->mapToScene(QPointF(0, 0)).x(), 0.5);

    // Away and back while selecting: no pill.
    QTest::mouseMove(view.get(), QPoint(2, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownUnder(frame, QStringLiteral("hoverPill")).isEmpty(); }, 5000));
    frame->setProperty("actionsEnabled", false);
    QTest::mouseMove(view.get(), quicktest::centreOf(area));
    // An absence cannot be polled for, as it is true from the start. Waiting until the scene is at
    // rest gives a pill that wrongly appears the time to do so.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_TRUE(shownUnder(frame, QStringLiteral("hoverPill")).isEmpty());
    // The pointer has not moved since, so the pill's return shows that the bubble still knows it
    // is hovered and only held the pill back.
    frame->setProperty("actionsEnabled", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownUnder(frame, QStringLiteral("hoverPill")).size() == 1; }, 5000));

    // The "+1" badge repeats the message.
    QQuickItem *tail = bubbleAt("failed, repeat tail");
    ASSERT_TRUE(tail);
    QQuickItem *tailFrame = tail;
    // The badge belongs to another bubble, so its frame is found by climbing from there to the
    // item that declares repeat().
    while (tailFrame && tailFrame->metaObject()->indexOfSignal("repeat()") < 0)
        tailFrame = tailFrame->parentItem();
    ASSERT_TRUE(tailFrame);
    QSignalSpy repeats(tailFrame, tailFrame->metaObject()->method(tailFrame->metaObject()->indexOfSignal("repeat()")));
    QQuickItem *badge = shownUnder(tailFrame, QStringLiteral("repeatBadge")).value(0);
    ASSERT_TRUE(badge);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(badge));
    EXPECT_EQ(repeats.count(), 1);
}

// A shown list emptied at once, then dropped while its view still stands: the delegates
// let go of their bubbles without reading through a bubble that is gone.
TEST_F(BubbleGalleryTest, ClearingOrDroppingAShownListWarnsNothing)
{
    // The check the test is named for happens in TearDown, which fails on recorded warnings. The
    // expectations here only confirm that the list did empty and fill again.
    BubbleFixtures::fill(*rows, BubbleFixtures::gallery());
    BubbleFixtures::fill(*rows, BubbleFixtures::blocksAndCards());
    QQuickItem *root = showGallery(*rows);
    ASSERT_TRUE(root);
    // Removes the rows while their delegates are on screen, so the bindings are evaluated at the
    // moment their bubbles disappear.
    rows->clear();
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_EQ(root->property("count").toInt(), 0);
    // Filled again after the clear, to show that the view still follows the model and that other
    // kinds of row can take the place of the old ones.
    BubbleFixtures::fill(*rows, BubbleFixtures::filesAndPlayers());
    BubbleFixtures::fill(*rows, BubbleFixtures::albums());
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_GT(root->property("count").toInt(), 0);
    // The context property and the list still refer to the model when it is destroyed, the reverse
    // of the usual order in TearDown.
    rows.reset();
    // Lets pending binding updates and deletions run, so that a warning they cause is recorded
    // before the test ends.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
}

// Compares the number of cells on screen with the albums' sizes, and one computed layout with its
// height worked out by hand.
TEST_F(BubbleGalleryTest, AlbumsOfEachLayoutCase)
{
    BubbleListModel &model = *rows;
    BubbleFixtures::fill(model, BubbleFixtures::albums());
    ASSERT_TRUE(showGallery(model));
    // Cells as the layout gives them, in item order.
    const auto cells = all("albumCell");
    // One term per album, in the order of the fixtures, 29 cells in total. Adding an album there
    // means adding a term here.
    EXPECT_EQ(cells.size(), 2 + 2 + 3 + 4 + 3 + 5 + 10);
    // Index 3 is the fourth album, the one with four items, and 720 is the default width of
    // showGallery, so this is the layout that was drawn.
    const BubbleAlbumLayout four = model.albumLayout(3, 720);
    // Two rows of square cells with a gap of 4 between them. With a maximum media width of 480, a
    // cell would be (480 - 8 - 4) / 2 = 234 and the album 2 * 234 + 4 = 472 high.
    EXPECT_NEAR(four.height, 2 * ((chatMediaMaxWidth(720) - 8 - 4) / 2) + 4, 0.01);
    save(QStringLiteral("albums-light"));
    theme->setMode(AppearanceMode::Dark);
    view->setColor(QColor(0x1C, 0x1C, 0x1E));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("albums-dark"));
    theme->setMode(AppearanceMode::Light);
    view.reset();
}

// An album carries its sender, reply quote, one caption and the last message's meta; its
// tiles open pictures and play videos, and its menu acts on the captioned message.
TEST_F(BubbleGalleryTest, AlbumsCarryTheirFrameAndReachTheirTargets)
{
    // Kept for the message ids: the signals carry ids, and idOf translates a row and a position in
    // its album into the one expected.
    const auto entries = BubbleFixtures::albumForms();
    BubbleFixtures::fill(*rows, entries);
    QQuickItem *list = showGallery(*rows);
    ASSERT_TRUE(list);
    auto rowItem = [&](int row) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, row));
        return item;
    };
    // An album's showActions has three arguments where a single bubble's has two, so the signature
    // also makes sure that an album was reached.
    auto albumOf = [](QQuickItem *item) {
        while (item && item->metaObject()->indexOfSignal("showActions(QVariant,QVariant,QString)") < 0)
            item = item->parentItem();
        return item;
    };
    auto idOf = [&](int row, int index) { return entries[row].messages[index]->id; };

    QQuickItem *twelve = rowItem(0);
    ASSERT_TRUE(twelve);
    const auto cells = shownUnder(twelve, QStringLiteral("albumCell"));
    // Twelve messages share ten cells; the cover on the last cell stands for the remaining 12 - 10
    // = 2.
    ASSERT_EQ(cells.size(), 10);
    const auto more = shownUnder(twelve, QStringLiteral("albumMoreCover"));
    ASSERT_EQ(more.size(), 1);
    // The cover has to be a child of the tenth cell, so that it lies over that picture and moves
    // with it.
    EXPECT_EQ(more.first()->parentItem(), cells.last());
    EXPECT_EQ(more.first()->childItems().first()->property("text").toString(), "+2");
    ASSERT_EQ(shownUnder(twelve, QStringLiteral("albumPlayBadge")).size(), 1);
    EXPECT_EQ(shownUnder(twelve, QStringLiteral("albumAvatar")).size(), 1);
    EXPECT_EQ(shownUnder(twelve, QStringLiteral("replyQuote")).size(), 1);
    const auto name = shownUnder(twelve, QStringLiteral("albumSenderName"));
    ASSERT_EQ(name.size(), 1);
    EXPECT_EQ(name.first()->property("text").toString(), "Dana Park");
    const auto captions = shownUnder(twelve, QStringLiteral("albumCaption"));
    ASSERT_EQ(captions.size(), 1);
    QString captionText;
    // A caption may be split over several text items, so their texts are joined before the search.
    for (QQuickItem *run : shownUnder(captions.first(), QStringLiteral("textRun")))
        captionText += run->property("text").toString();
    EXPECT_TRUE(captionText.contains("The second carries the caption")) << captionText.toStdString();
    // The pill tells the time of the twelfth message, not of the tenth.
    const auto pill = shownUnder(twelve, QStringLiteral("albumMetaPill"));
    ASSERT_EQ(pill.size(), 1);
    const auto times = shownUnder(pill.first(), QStringLiteral("metaTime"));
    ASSERT_EQ(times.size(), 1);
    // Formatted by the same DateText function that the expectation is about, so the result does
    // not depend on the time zone or locale of the machine.
    EXPECT_EQ(times.first()->property("text").toString(), DateText::bubbleLabelAt(entries[0].messages[11]->date));

    QQuickItem *album = albumOf(cells.first());
    ASSERT_TRUE(album);
    QSignalSpy images(album, SIGNAL(openImage(QVariant)));
    QSignalSpy videos(album, SIGNAL(playVideo(QVariant)));
    QSignalSpy menus(album, SIGNAL(showActions(QVariant, QVariant, QString)));
    // The first cell is a photo and the third the video, so one click on each must raise one
    // signal of each kind, carrying the id of the clicked message.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(cells.at(0)));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(cells.at(2)));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0][0].toLongLong(), idOf(0, 0));
    ASSERT_EQ(videos.size(), 1);
    EXPECT_EQ(videos[0][0].toLongLong(), idOf(0, 2));
    // The menu's kind follows the clicked cell, "normal" or "video", while a click on the first
    // cell still names the message at index 1, which holds the caption.
    QTest::mouseClick(view.get(), Qt::RightButton, {}, quicktest::centreOf(cells.at(0)));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, quicktest::centreOf(cells.at(2)));
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0][0].toLongLong(), idOf(0, 1)) << "the menu acts on the captioned message";
    EXPECT_EQ(menus[0][2].toString(), "normal");
    EXPECT_EQ(menus[1][2].toString(), "video");
    // The menu is anchored to the cell that was clicked, not to the whole album.
    EXPECT_NEAR(menus[1][1].value<QRectF>().width(), cells.at(2)->width(), 0.5);

    // Files and songs: a row each, the caption at the end.
    QQuickItem *files = rowItem(1);
    ASSERT_TRUE(files);
    EXPECT_EQ(shownUnder(files, QStringLiteral("albumFileGroup")).size(), 1);
    EXPECT_TRUE(shownUnder(files, QStringLiteral("albumCell")).isEmpty());
    const auto fileRows = shownUnder(files, QStringLiteral("albumFileRow"));
    ASSERT_EQ(fileRows.size(), 2);
    EXPECT_EQ(shownUnder(fileRows.at(0), QStringLiteral("documentFileRow")).size(), 1);
    const auto titles = shownUnder(fileRows.at(1), QStringLiteral("albumSongTitle"));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles.first()->property("text").toString(), "Campfire");
    EXPECT_EQ(shownUnder(fileRows.at(1), QStringLiteral("albumSongGlyph")).size(), 1);
    EXPECT_EQ(shownUnder(files, QStringLiteral("albumCaption")).size(), 1);
    QQuickItem *fileAlbum = albumOf(fileRows.at(1));
    ASSERT_TRUE(fileAlbum);
    QSignalSpy rowMenus(fileAlbum, SIGNAL(showActions(QVariant, QVariant, QString)));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, quicktest::centreOf(fileRows.at(1)));
    ASSERT_EQ(rowMenus.size(), 1);
    // Unlike the picture cells, a row in a file group speaks for itself: the id is that of the
    // song clicked, wherever the caption is.
    EXPECT_EQ(rowMenus[0][0].toLongLong(), idOf(1, 1)) << "a row's menu is its own message's";
    // A click on the song plays it in the app's one music player.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(fileRows.at(1)));
    EXPECT_TRUE(waitUntil([&] { return MusicPlayerController::shared().currentMessageId() == idOf(1, 1); }))
        << "the song is not the music player's track";
    // The player is shared by the process, so the track is closed here and does not carry over
    // into a later test.
    MusicPlayerController::shared().closePlayer();

    // Own albums sit on the right with the own avatar; no name line.
    QQuickItem *own = rowItem(2);
    ASSERT_TRUE(own);
    EXPECT_TRUE(shownUnder(own, QStringLiteral("albumSenderName")).isEmpty());
    const auto ownCells = shownUnder(own, QStringLiteral("albumCell"));
    ASSERT_EQ(ownCells.size(), 2);
    // The left edge of the last cell already lies beyond the middle of the list, which an album
    // aligned to the left would not reach.
    EXPECT_GT(ownCells.last()->mapToScene({}).x(), list->width() / 2);
    save(QStringLiteral("album-forms-light"));
    theme->setMode(AppearanceMode::Dark);
    view->setColor(QColor(0x1C, 0x1C, 0x1E));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("album-forms-dark"));
    theme->setMode(AppearanceMode::Light);
}

namespace {

// Relative luminance of an sRGB colour: each channel is made linear first, then weighted by how
// bright it appears. Black gives 0 and white 1. Alpha is ignored, so a translucent colour has to
// go through over() first.
double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// Runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05). The order of
// the arguments doesn't matter.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// A translucent colour drawn over an opaque one.
QColor over(const QColor &top, const QColor &under)
{
    // The lower colour is taken as opaque, and the result is opaque too, ready for contrast().
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

} // namespace

// Roles at N % replace their alpha; lines are 1.35 x the font size apart; code takes the
// user's monospace font; the meta stays readable; a right click on a video offers its menu.
TEST_F(BubbleGalleryTest, TextMetricsColoursAndVideoMenu)
{
    // The font is chosen before the gallery is shown, so the first layout of the text already uses
    // it.
    theme->setMonospaceFontChoice(AppMonospaceFontChoice::Custom);
    theme->setCustomMonospaceFontFamily(QStringLiteral("DejaVu Sans Mono"));
    auto entries = BubbleFixtures::gallery();
    // Both lists are joined before the fill, so an entry's index in the joined list is also its
    // row.
    entries += BubbleFixtures::blocksAndCards();
    BubbleFixtures::fill(*rows, entries);
    QQuickItem *list = showGallery(*rows);
    ASSERT_TRUE(list);
    auto rowOf = [&](const char *name) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].name == QLatin1String(name)) {
                QQuickItem *item = nullptr;
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
                return item;
            }
        }
        return static_cast<QQuickItem *>(nullptr);
    };

    const auto quotes = shownUnder(rowOf("quote"), QStringLiteral("quoteBlock"));
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_NEAR(quotes.first()->property("color").value<QColor>().alphaF(), 0.65, 0.01);
    const auto previews = all("linkPreview");
    ASSERT_FALSE(previews.isEmpty());
    bool incomingPreview = false;
    // Own bubbles have previews in another colour, so the incoming one is picked out by its full
    // red channel. The limit of 0.5 is deliberately loose: a fill that has slipped to 0.7 is still
    // picked and then fails the exact check.
    for (QQuickItem *p : previews) {
        const QColor fill = p->property("color").value<QColor>();
        if (fill.red() == 255 && fill.alphaF() > 0.5) {
            incomingPreview = true;
            EXPECT_NEAR(fill.alphaF(), 0.85, 0.01);
        }
    }
    // Guards the loop above, which would check nothing if no preview had matched.
    EXPECT_TRUE(incomingPreview);

    // Ten lines of the quote at 14: 18.9 apart, not the font's own spacing times 1.35.
    QQuickItem *quoteText = nullptr;
    // Takes the first item in tree order with at least ten lines. Items without a lineCount
    // property read as 0 and are skipped.
    std::function<void(QQuickItem *)> findRun = [&](QQuickItem *i) {
        if (!quoteText && i->property("lineCount").toInt() >= 10)
            quoteText = i;
        for (QQuickItem *c : i->childItems())
            findRun(c);
    };
    findRun(rowOf("expandable quote"));
    ASSERT_TRUE(quoteText);
    const int lines = quoteText->property("lineCount").toInt();
    // 14 * 1.35 is 18.9, so ten lines should be about 189 high; the tolerance accepts an average
    // between 18.3 and 19.5.
    EXPECT_NEAR(quoteText->height() / lines, 14 * 1.35, 0.6) << quoteText->height() << " for " << lines << " lines";

    // The code span is drawn in the chosen monospace family.
    QQuickItem *codeRun = nullptr;
    for (QQuickItem *run : shownUnder(rowOf("entities"), QStringLiteral("textRun")))
        codeRun = run;
    ASSERT_TRUE(codeRun);
    // QML exposes the document through a QQuickTextDocument wrapper; the formats are read from the
    // QTextDocument inside it.
    QTextDocument *doc = codeRun->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    const QString plain = doc->toPlainText();
    const int code = int(plain.indexOf(QStringLiteral("code")));
    ASSERT_GE(code, 0);
    QTextCursor cursor(doc);
    // charFormat() describes the character before the cursor, so the position is one past the
    // start of the word. At the start itself it would report the text in front of the code span.
    cursor.setPosition(code + 1);
    // Looks at the families requested in the format, not at the font that was finally drawn, so
    // the check does not need the font to be installed.
    EXPECT_TRUE(cursor.charFormat().fontFamilies().toStringList().contains(QStringLiteral("DejaVu Sans Mono")))
        << cursor.charFormat().fontFamilies().toStringList().join(u',').toStdString();
    cursor.setPosition(int(plain.indexOf(QStringLiteral("bold"))) + 1);
    // The counterpart: ordinary bold text must not have picked up the monospace family.
    EXPECT_FALSE(cursor.charFormat().fontFamilies().toStringList().contains(QStringLiteral("DejaVu Sans Mono")));

    // Incoming times on the dark fill, and the time over a location's map, stay readable.
    theme->setMode(AppearanceMode::Dark);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    const auto incomingTimes = shownUnder(rowOf("text"), QStringLiteral("metaTime"));
    ASSERT_EQ(incomingTimes.size(), 1);
    // The translucent dark fill is flattened over black before measuring: 0x3A is 58, and 58 *
    // 0.78 gives about 45 per channel.
    const QColor darkFill = over(QColor::fromRgbF(0x3A / 255.0, 0x3A / 255.0, 0x3C / 255.0, 0.78), Qt::black);
    EXPECT_GE(contrast(incomingTimes.first()->property("color").value<QColor>(), darkFill), 4.5);
    theme->setMode(AppearanceMode::Light);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    const auto venueMeta = shownUnder(rowOf("venue"), QStringLiteral("floatingMeta"));
    ASSERT_EQ(venueMeta.size(), 1);
    const QColor pill = venueMeta.first()->property("color").value<QColor>();
    const auto venueTimes = shownUnder(venueMeta.first(), QStringLiteral("metaTime"));
    ASSERT_EQ(venueTimes.size(), 1);
    // A light grey plays the part of the map behind the translucent pill. The time is measured
    // against the mixture of both, since that is what surrounds the digits.
    EXPECT_GE(contrast(venueTimes.first()->property("color").value<QColor>(), over(pill, QColor(0xE0, 0xE0, 0xE0))),
              3.0);

    // A right click on a video opens the menu with its muted-playback source.
    QQuickItem *video = rowOf("video");
    ASSERT_TRUE(video);
    QQuickItem *frame = shownUnder(video, QStringLiteral("bubbleArea")).value(0);
    ASSERT_TRUE(frame);
    QQuickItem *bubble = frame;
    while (bubble && bubble->metaObject()->indexOfSignal("showActions(QVariant,QString)") < 0)
        bubble = bubble->parentItem();
    ASSERT_TRUE(bubble);
    QSignalSpy actions(bubble, SIGNAL(showActions(QVariant, QString)));
    // Clicks the middle of the bubble itself, so the event has to pass from the video to the
    // bubble that raises the menu.
    QTest::mouseClick(view.get(), Qt::RightButton, {}, quicktest::centreOf(frame));
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0][1].toString(), "video");
    save(QStringLiteral("text-metrics-light"));
}

// Works mainly on the row models, calling what a tap would call, and then checks that the text on
// screen follows.
TEST_F(BubbleGalleryTest, TextTapsRevealSpoilersAndToggleQuotes)
{
    BubbleListModel &model = *rows;
    const auto entries = BubbleFixtures::gallery();
    BubbleFixtures::fill(model, entries);
    ASSERT_TRUE(showGallery(model));
    int spoilerRow = -1, quoteRow = -1;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].name == u"spoiler")
            spoilerRow = i;
        if (entries[i].name == u"expandable quote")
            quoteRow = i;
    }
    MessageBubbleModel *spoiler = model.bubbleAt(spoilerRow);
    const QString hidden = spoiler->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray);
    // The link carries the key of the spoiler in percent-encoded form: the colon of 12:30 appears
    // as %3A. The same string is handed to activate() below.
    ASSERT_TRUE(hidden.contains(QStringLiteral("vesk-tap:spoiler/0/12%3A30")));
    QSignalSpy changed(spoiler, &MessageBubbleModel::textChanged);
    // Counts over the whole gallery, so it also shows that the other bubbles have no hidden
    // spoiler left in their text.
    auto shownSpoilers = [&] {
        const auto runs = all("textRun");
        return std::count_if(runs.begin(), runs.end(), [](QQuickItem *run) {
            return run->property("text").toString().contains(QStringLiteral("vesk-tap:spoiler/"));
        });
    };
    EXPECT_EQ(shownSpoilers(), 1);
    spoiler->activate(QStringLiteral("vesk-tap:spoiler/0/12%3A30"));
    // One signal for one reveal; the bubble redraws its text on it.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(spoiler->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray).contains(QStringLiteral("spoiler")));
    // The shown text is drawn again without it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownSpoilers() == 0; }, 5000));
    // Revealing cannot be undone.
    spoiler->activate(QStringLiteral("vesk-tap:spoiler/0/12%3A30"));
    // The count is still 1, so activating a revealed spoiler neither hides it nor causes another
    // redraw.
    EXPECT_EQ(changed.count(), 1);

    MessageBubbleModel *quote = model.bubbleAt(quoteRow);
    // A copy of the block as it was. Its key still names the quote after the toggle, while the
    // expanded state has to be read afresh each time.
    const auto collapsed = quote->textBlocks().first().value<BubbleTextItem>();
    EXPECT_FALSE(collapsed.expanded);
    quote->toggleQuote(collapsed.key);
    EXPECT_TRUE(quote->textBlocks().first().value<BubbleTextItem>().expanded);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("text-after-taps"));
    quote->toggleQuote(collapsed.key);
    EXPECT_FALSE(quote->textBlocks().first().value<BubbleTextItem>().expanded);
}

namespace {

// A map tile: a street grid in the tile's own tint, so that a wrong placement shows.
QByteArray tilePng(int index)
{
    // The tint depends on the order in which tiles are registered: index 1 has hue 47, and index 8
    // wraps round to 376 - 360 = 16.
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor::fromHsv((index * 47) % 360, 40, 235));
    QPainter painter(&tile);
    painter.setPen(QPen(QColor(255, 255, 255), 6));
    // Lines at 32, 96, 160 and 224 are 64 apart, also across a border, as the next tile's first
    // line lies at 256 + 32 = 288. Tiles placed correctly therefore form an even grid.
    for (int i = 32; i < 256; i += 64) {
        painter.drawLine(i, 0, i, 256);
        painter.drawLine(0, i, 256, i);
    }
    // Painting has to end before the image is encoded.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return png;
}

} // namespace

// Serves map tiles locally, checks that the blocks and cards are there, and then taps one of each
// kind to see the matching signal with its arguments.
TEST_F(BubbleGalleryTest, BlocksAndCardsLightAndDark)
{
    // Map tiles from a loopback tile server set in the preferences.
    LoopbackHttpServer tiles;
    const QString tileTemplate = tiles.baseUrl() + QStringLiteral("/{z}/{x}/{y}.png");
    const auto entries = BubbleFixtures::blocksAndCards();
    int served = 0;
    for (const auto &entry : entries) {
        const ChatMessagePtr &m = entry.messages.first();
        if (!m->location)
            continue;
        // The tiles are worked out with the function and sizes of the thumbnail model, so the
        // server has an answer ready for the paths the maps will request. Each gets a tint of its
        // own through the running count.
        for (const MapTileItem &tile : MapThumbnailModel::tilesFor(
                 tileTemplate, m->location->latitude, m->location->longitude, MapThumbnailModel::kZoom,
                 MapThumbnailModel::kWidth, MapThumbnailModel::kHeight))
            tiles.respond(QUrl(tile.url).path().toLatin1(), {200, tilePng(served++), "image/png"});
    }
    // Without a location among the entries, the map checks below would pass without testing
    // anything.
    ASSERT_GT(served, 0);
    prefs->setString(QStringLiteral("mapTileServer"), tileTemplate);
    // The preferences shared so far are kept, because the test's own are put in their place for
    // the maps and have to be taken out again at the end.
    const auto previous = Preferences::shared();
    Preferences::setShared(prefs);

    BubbleListModel &model = *rows;
    BubbleFixtures::fill(model, entries);
    QQuickItem *root = showGallery(model);
    ASSERT_TRUE(root);
    // Returns the row's model, not its item, since the following checks listen to signals of the
    // model.
    auto rowOf = [&](const char *name) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].name == QLatin1String(name))
                return model.bubbleAt(i);
        }
        return static_cast<MessageBubbleModel *>(nullptr);
    };

    auto shown = [&](const char *name) {
        const auto items = all(name);
        return std::count_if(items.begin(), items.end(), [](QQuickItem *item) { return item->isVisible(); });
    };
    EXPECT_EQ(shown("replyQuote"), 2);
    EXPECT_EQ(shown("forwardHeader"), 1);
    EXPECT_EQ(shown("linkPreview"), 2);
    EXPECT_EQ(shown("linkPreviewPlay"), 1);
    EXPECT_EQ(shown("mathBlock"), 1);
    EXPECT_EQ(shown("tableBlock"), 1);
    EXPECT_EQ(shown("inlineButton"), 3);
    EXPECT_EQ(shown("fileCard"), 3);
    EXPECT_EQ(shown("checklistCard"), 2);
    EXPECT_EQ(shown("locationCard"), 2);
    EXPECT_EQ(shown("callCard"), 3);
    EXPECT_EQ(shown("commentRow"), 1);
    EXPECT_EQ(shown("uploadGlyph"), 1);

    // Inline buttons of one row share its width; link buttons are in the accent colour.
    QList<QQuickItem *> buttons = all("inlineButton");
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_NEAR(buttons[0]->width(), buttons[1]->width(), 0.5);
    // The single button of the second row is as wide as the two above it together with their gap
    // of 6: two of 150 would mean one of 306.
    EXPECT_NEAR(buttons[2]->width(), buttons[0]->width() * 2 + 6, 0.5);
    const auto texts = all("inlineButtonText");
    // The first two buttons are of different kinds, so equal colours would mean that the link
    // button had lost its accent.
    EXPECT_NE(texts[0]->property("color").value<QColor>(), texts[1]->property("color").value<QColor>());

    // Both maps are drawn from the tile server, and their lower corners follow the card.
    for (QQuickItem *map : all("mapThumbnail")) {
        auto *state = map->property("model").value<MapThumbnailModel *>();
        ASSERT_TRUE(state);
        // The image stays null until the tiles have arrived and been put together, so each map is
        // awaited before its pixels are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->image().isNull(); }, 20000));
        const QImage &image = state->image();
        // The lower left corner is cut away to follow the card's rounding, while the upper left
        // one stays square and the middle is filled.
        EXPECT_EQ(image.pixelColor(0, image.height() - 1).alpha(), 0);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 255);
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
    }
    // As many requests as registered tiles: none was left out and none was fetched twice.
    EXPECT_EQ(tiles.requests().size(), served);
    for (const auto &request : tiles.requests())
        EXPECT_EQ(request.header("User-Agent"), "Vesk");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto pictures = all("mapPicture");
            return std::all_of(pictures.begin(), pictures.end(), [](QQuickItem *p) { return p->isVisible(); });
        },
        20000));

    // A tap on a task ticks it in place and reports it; the own untitled list does not react.
    MessageBubbleModel *checklist = rowOf("checklist");
    QSignalSpy toggled(checklist, &MessageBubbleModel::checklistTaskToggled);
    QQuickItem *task = nullptr;
    for (QQuickItem *t : all("checklistTask")) {
        if (!task && t->property("modelData").value<BubbleChecklistTaskItem>().text == u"Rain jacket")
            task = t;
    }
    ASSERT_TRUE(task);
    // Aims near the top left of the task, in scene coordinates, so the click lands on its row
    // however wide the text is.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, task->mapToScene(QPointF(10, 10)).toPoint());
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled[0][0].toLongLong(), 2);
    EXPECT_TRUE(toggled[0][1].toBool());
    // Ticking the task moves the counter from one done to two of three. The next check shows that
    // the message record was changed as well, not just the display.
    EXPECT_EQ(checklist->contentAs<BubbleChecklistPart>()->counter(), u"2/3");
    EXPECT_TRUE(checklist->message()->checklist->tasks[1].isCompleted);
    MessageBubbleModel *locked = rowOf("own checklist, untitled");
    EXPECT_EQ(locked->contentAs<BubbleChecklistPart>()->title(), u"[Checklist]");
    // Calls the model directly, so it is the model itself that refuses the change, whether or not
    // the view would have passed on a click.
    locked->toggleTask(1);
    EXPECT_EQ(locked->contentAs<BubbleChecklistPart>()->counter(), u"1/3");

    // A button press names its place; the bubble's other taps reach their signals.
    MessageBubbleModel *post = rowOf("channel post with buttons");
    QSignalSpy pressed(post, &MessageBubbleModel::buttonPressed);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(buttons[1]));
    ASSERT_EQ(pressed.count(), 1);
    // Row and column, both counted from zero: the second button of the first row is (0, 1).
    EXPECT_EQ(pressed[0][0].toInt(), 0);
    EXPECT_EQ(pressed[0][1].toInt(), 1);
    EXPECT_EQ(post->inlineButton(0, 1)->data, u"join");
    EXPECT_EQ(post->commentText(), u"5 comments");
    MessageBubbleModel *reply = rowOf("reply");
    QSignalSpy jumped(reply, &MessageBubbleModel::jumpRequested);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(all("replyQuote").first()));
    ASSERT_EQ(jumped.count(), 1);
    EXPECT_EQ(jumped[0][0].toLongLong(), 101);
    MessageBubbleModel *preview = rowOf("large photo preview");
    QSignalSpy opened(preview, &MessageBubbleModel::openLinkRequested);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(all("linkPreview").first()));
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), u"https://example.org/ridge");
    MessageBubbleModel *call = rowOf("video call");
    QSignalSpy called(call, &MessageBubbleModel::callRequested);
    // The last call card belongs to the video call, and the signal's argument tells a video call
    // from a voice call.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(all("callCard").last()));
    ASSERT_EQ(called.count(), 1);
    EXPECT_TRUE(called[0][0].toBool());

    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("blocks-cards-light"));
    theme->setMode(AppearanceMode::Dark);
    view->setColor(QColor(0x1C, 0x1C, 0x1E));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("blocks-cards-dark"));
    theme->setMode(AppearanceMode::Light);
    // The view goes first, because it uses the test's preferences and the local tile server, both
    // of which are withdrawn right after.
    view.reset();
    Preferences::setShared(previous);
}

// Checks what the file, voice and music cards take from their messages before anything is played
// or downloaded, and then who owns the players.
TEST_F(BubbleGalleryTest, FilesVoiceNotesAndMusicLightAndDark)
{
    BubbleListModel &model = *rows;
    BubbleFixtures::fill(model, BubbleFixtures::filesAndPlayers());
    ASSERT_TRUE(showGallery(model));
    auto shown = [&](const char *name) {
        const auto items = all(name);
        return std::count_if(items.begin(), items.end(), [](QQuickItem *item) { return item->isVisible(); });
    };
    EXPECT_EQ(shown("documentFileRow"), 2);
    EXPECT_EQ(shown("voiceNoteCard"), 2);
    EXPECT_EQ(shown("musicCard"), 2);
    EXPECT_EQ(shown("cardLabel"), 0) << "no card falls back to its label";

    // The document rows start from the record: size, downloaded or not, the next action.
    const auto fileRows = all("documentFileRow");
    ASSERT_EQ(fileRows.size(), 2);
    // Items come in tree order, so the first row is the document not yet downloaded and the second
    // the finished one.
    auto *idle = fileRows[0]->property("rowState").value<DocumentFileRowState *>();
    auto *done = fileRows[1]->property("rowState").value<DocumentFileRowState *>();
    ASSERT_TRUE(idle && done);
    EXPECT_EQ(idle->fileId(), 911);
    EXPECT_EQ(idle->fileSize(), 2400000);
    EXPECT_EQ(idle->phase(), DocumentFileRowState::Idle);
    EXPECT_EQ(done->fileName(), u"route.gpx");
    EXPECT_EQ(done->phase(), DocumentFileRowState::Done);
    EXPECT_NE(idle->actionText(), done->actionText());

    // Voice notes: the waveform's shape reaches the bars; none without one.
    const auto voices = all("voiceNoteCard");
    ASSERT_EQ(voices.size(), 2);
    // The playback state is a plain object owned by the card, not a visual item, so it is looked
    // up among the QObject children.
    auto *shaped = voices[0]->findChild<PlaybackCardState *>();
    auto *flat = voices[1]->findChild<PlaybackCardState *>();
    ASSERT_TRUE(shaped && flat);
    EXPECT_EQ(shaped->fileId(), 913);
    EXPECT_EQ(shaped->lengthSeconds(), 42);
    const QList<int> bars = shaped->bars();
    ASSERT_GE(bars.size(), 8);
    EXPECT_GT(*std::max_element(bars.begin(), bars.end()), *std::min_element(bars.begin(), bars.end()));
    // The fixture's waveform rises towards the middle. Comparing the first bar with the middle one
    // shows that its shape survived the conversion to bars, and not just that the bars differ.
    EXPECT_LT(bars.first(), bars[bars.size() / 2]);
    EXPECT_TRUE(flat->bars().isEmpty());

    // Every voice note has a player of its own, which goes with the bubble; music plays
    // through the app's one music player.
    QList<QPointer<VoicePlayer>> players;
    for (QQuickItem *card : all("voiceNoteCard"))
        players.append(card->property("player").value<VoicePlayer *>());
    ASSERT_EQ(players.size(), 2);
    ASSERT_TRUE(players[0] && players[1]);
    // With a common player, starting one voice note would also drive the other card.
    EXPECT_NE(players[0], players[1]);
    for (QQuickItem *card : all("musicCard"))
        EXPECT_EQ(card->property("player").value<VoicePlayer *>(), MusicPlayerController::shared().player());
    const auto music = all("musicCard");
    EXPECT_EQ(music[0]->property("title").toString(), u"Morning on the Ridge");
    EXPECT_EQ(music[0]->property("performer").toString(), u"The Trail Band");
    EXPECT_EQ(music[0]->property("lengthSeconds").toInt(), 245);
    // A cover id of 0 means that the song has no cover picture.
    EXPECT_EQ(music[1]->property("coverFileId").toLongLong(), 0);

    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("files-players-light"));
    theme->setMode(AppearanceMode::Dark);
    view->setColor(QColor(0x1C, 0x1C, 0x1E));
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("files-players-dark"));
    theme->setMode(AppearanceMode::Light);

    view.reset();
    // Players released with deleteLater would still exist at this point; the flush lets the weak
    // pointers below show whether they really went with the bubbles.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto &player : players)
        EXPECT_FALSE(player);
}

// Tests the rich text view on its own, with a hand-built text and entities and no message or
// bubble around it.
TEST_F(BubbleGalleryTest, RichTextOutsideBubbles)
{
    // Offsets count UTF-16 units, as QString indexes do, so positions from indexOf can be used
    // directly.
    auto entity = [](qint64 offset, qint64 length, const char *type) {
        MessageTextEntity e;
        e.offset = offset;
        e.length = length;
        e.type = QString::fromLatin1(type);
        return e;
    };
    const QString text = QStringLiteral("Bold and italic, code, a link to www.example.org and @trailclub here.\n"
                                        "The guide said: start early, carry water, turn back at two.\n"
                                        "Call +1 (555) 010-0 or write to desk@example.org.");
    // Gives -1 for a word that is not in the text, so the words looked up must be kept in step
    // with the sentence above.
    auto at = [&](const char *word) { return qint64(text.indexOf(QLatin1String(word))); };
    const qint64 quoteStart = at("The guide");
    // Finds the line break in front of "Call", so the quote ends before the break and does not
    // include it.
    const qint64 quoteEnd = at("\nCall");
    TelegramRichTextModel content;
    // The quote cuts the text into three slices: before it, the quote itself, and after it. That
    // is where the one box and three texts expected below come from. The web address and the @
    // name have no entity here.
    content.setContent(text,
                       {entity(0, 4, "textEntityTypeBold"), entity(at("italic"), 6, "textEntityTypeItalic"),
                        entity(at("code"), 4, "textEntityTypeCode"),
                        entity(quoteStart, quoteEnd - quoteStart, "textEntityTypeBlockQuote"),
                        entity(at("+1"), 14, "textEntityTypePhoneNumber"),
                        entity(at("desk@"), 16, "textEntityTypeEmailAddress")});
    view->rootContext()->setContextProperty(QStringLiteral("richContent"), &content);
    QQuickItem *root = show(QStringLiteral(R"(
import Vesk.Chat.Bubbles
Rectangle {
    color: AppColors.background
    TelegramRichText {
        objectName: "richView"
        x: 16
        y: 16
        width: parent.width - 32
        content: richContent
        quoteFillColor: ThemeController.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)
    }
}
)"),
                            {420, 260});
    ASSERT_TRUE(root);
    EXPECT_EQ(all("richQuoteBox").size(), 1);
    EXPECT_EQ(all("richText").size(), 3);
    // A line limit holds for every slice.
    QQuickItem *richView = findIn(root, QStringLiteral("richView"));
    ASSERT_TRUE(richView);
    QQuickItem *firstText = all("richText").first();
    // The last slice fits on one line, so its height is the measure for the limited slices.
    const double oneLine = all("richText").last()->height();
    const double full = richView->height();
    richView->setProperty("maxLines", 1);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    // The extra 1 allows for rounding of the line height between slices.
    EXPECT_LE(firstText->parentItem()->height(), oneLine + 1);
    EXPECT_LT(richView->height(), full);
    // Zero means no limit, so the view has to return to exactly the height it had before.
    richView->setProperty("maxLines", 0);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    EXPECT_DOUBLE_EQ(richView->height(), full);
    QSignalSpy links(&content, &TelegramRichTextModel::openLinkRequested);
    QQuickItem *first = firstText;
    // A tap on the link reaches the model as the link's target.
    const QString link = first->property("text").toString();
    ASSERT_TRUE(link.contains(QStringLiteral("www.example.org")));
    // Raises the text item's signal directly, because where the link lies in pixels depends on the
    // font and the wrapping. The target is encoded in the same way as in the markup.
    QMetaObject::invokeMethod(
        first, "linkActivated",
        Q_ARG(QString, BubbleText::encodeTap({BubbleTapTarget::OpenLink, QStringLiteral("www.example.org"), 0})));
    ASSERT_EQ(links.count(), 1);
    save(QStringLiteral("rich-text-light"));
    theme->setMode(AppearanceMode::Dark);
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    save(QStringLiteral("rich-text-dark"));
    theme->setMode(AppearanceMode::Light);
    // The content model is a local variable, and the view still refers to it; without this the
    // view would live on until TearDown, after the model is gone.
    view.reset();
}
