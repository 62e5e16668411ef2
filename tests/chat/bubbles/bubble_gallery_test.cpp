#include "bubble_fixtures.h"
#include "chat/bubbles/bubble_metrics.h"
#include "chat/stickers/custom_emoji_center.h"
#include "chat/stickers/custom_emoji_state.h"
#include "chat/stickers/sticker_frame_item.h"
#include "components/view_fixture.h"

#include <QAbstractItemModelTester>
#include <QQmlContext>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QSignalSpy>

namespace {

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

class BubbleGalleryTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        BubbleFixtures::registerFiles(files);
        ImageFileSource::setShared(&files);
        delete CustomEmojiImages::create(view->engine(), nullptr);
        CustomEmojiCenter::shared().reset();
        CustomEmojiCenter::shared().setQuery([](QJsonObject) -> QCoro::Task<QJsonObject> {
            co_return BubbleFixtures::customEmojiAnswer();
        });
    }
    void TearDown() override
    {
        // The view goes before the rows its delegates show.
        view.reset();
        rows.reset();
        ImageFileSource::setShared(nullptr);
        CustomEmojiCenter::shared().setQuery({});
        CustomEmojiCenter::shared().reset();
        ViewTest::TearDown();
    }

    QQuickItem *showGallery(BubbleListModel &model, int width = 720)
    {
        view->rootContext()->setContextProperty(QStringLiteral("bubbleRows"), &model);
        QQuickItem *root = show(QStringLiteral("import Vesk.Chat.Bubbles\n") + QLatin1String(kGallery), {width, 800});
        if (!root)
            return nullptr;
        // Tall enough for every row, so one picture holds them all.
        for (int pass = 0; pass < 3; ++pass) {
            QTest::qWait(30);
            const int height = int(root->property("contentHeight").toDouble()) + 10;
            view->resize(width, std::min(height, 8000));
            root->setSize(QSizeF(width, std::min(height, 8000)));
        }
        return root;
    }

    QImage save(const QString &name)
    {
        const QImage image = view->grabWindow();
        const QString dir = qEnvironmentVariable("VESK_TEST_OUTPUT", QDir::tempPath()) + QStringLiteral("/chat_bubbles");
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + u'/' + name + QStringLiteral(".png")));
        return image;
    }

    QList<QQuickItem *> all(const char *name) const
    {
        QList<QQuickItem *> found;
        collect(view->contentItem(), QString::fromLatin1(name), found);
        return found;
    }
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
        const QRect r = QRectF(sceneRect.topLeft() * dpr, sceneRect.size() * dpr).toAlignedRect().intersected(shot.rect());
        if (r.isEmpty())
            return 0;
        const QColor corner = shot.pixelColor(r.topLeft());
        int differing = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.red() - corner.red()) + std::abs(c.green() - corner.green()) + std::abs(c.blue() - corner.blue()) > 40)
                    ++differing;
            }
        }
        return double(differing) / double(r.width() * r.height());
    }
    QRectF sceneRect(QQuickItem *item, QRectF local = {}) const
    {
        if (local.isNull())
            local = QRectF(0, 0, item->width(), item->height());
        return item->mapRectToScene(local);
    }

    FixtureFiles files;
    std::unique_ptr<BubbleListModel> rows = std::make_unique<BubbleListModel>();
};

} // namespace

TEST_F(BubbleGalleryTest, EveryKindTogetherLightAndDark)
{
    BubbleListModel &model = *rows;
    BubbleFixtures::fill(model, BubbleFixtures::gallery());
    QAbstractItemModelTester tester(&model);
    QQuickItem *root = showGallery(model);
    ASSERT_TRUE(root);

    // Every kind of bubble is drawn.
    EXPECT_EQ(all("servicePill").size(), model.rowCount());
    const auto pills = all("servicePill");
    EXPECT_TRUE(std::any_of(pills.begin(), pills.end(), [](QQuickItem *p) { return p->isVisible(); }));
    EXPECT_FALSE(all("preBlock").isEmpty());
    EXPECT_EQ(all("quoteBlock").size(), 2);
    EXPECT_FALSE(all("uploadOverlay").isEmpty());
    EXPECT_FALSE(all("translationBlock").isEmpty());
    EXPECT_FALSE(all("reactionChip").isEmpty());
    auto animated = all("animatedSticker");
    ASSERT_FALSE(animated.isEmpty());
    auto player = std::find_if(animated.begin(), animated.end(), [](QQuickItem *a) { return a->isVisible(); });
    ASSERT_NE(player, animated.end());
    auto *sticker = qobject_cast<StickerFrameItem *>(*player);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sticker->framesShown() > 0; }, 20000));
    // Pictures and the custom emoji image arrive off the UI thread.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto pictures = all("mediaPicture");
        return std::any_of(pictures.begin(), pictures.end(), [](auto *p) { return p->isVisible() && p->property("ready").toBool(); });
    }, 20000));
    EXPECT_TRUE(CustomEmojiCenter::shared().get(BubbleFixtures::kCustomEmojiId).has_value());

    // The static sticker (WEBP) and the custom emoji in text are drawn, not left blank.
    QQuickItem *still = nullptr;
    for (QQuickItem *p : all("mediaPicture")) {
        if (p->isVisible() && p->parentItem()->property("kind").toString() == u"staticSticker")
            still = p;
    }
    ASSERT_NE(still, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return still->property("ready").toBool(); }, 20000));
    QQuickItem *emojiRun = nullptr;
    for (QQuickItem *run : all("textRun")) {
        if (run->property("text").toString().contains(QStringLiteral("image://customemoji/")))
            emojiRun = run;
    }
    ASSERT_NE(emojiRun, nullptr);
    QRectF emojiRect;
    QMetaObject::invokeMethod(emojiRun, "positionToRectangle", Q_RETURN_ARG(QRectF, emojiRect), Q_ARG(int, 7));
    const double dpr = view->effectiveDevicePixelRatio();
    // The emoji image sits right of the cursor rectangle before it, one line high.
    const QRectF emojiBox = sceneRect(emojiRun, QRectF(emojiRect.x() + 2, emojiRect.y() + 2, 14, std::max(10.0, emojiRect.height() - 4)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawnShare(view->grabWindow(), emojiBox, dpr) > 0.1; }, 20000))
        << "custom emoji blank at " << emojiBox.x() << "," << emojiBox.y();
    const QImage light = save(QStringLiteral("gallery-light"));
    const QRectF stillBox = sceneRect(still).adjusted(8, 8, -8, -8);
    EXPECT_GT(drawnShare(light, stillBox, dpr), 0.1) << "static sticker blank";
    const int firstFrame = sticker->framesShown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sticker->framesShown() > firstFrame + 10; }, 20000));
    save(QStringLiteral("gallery-light-later-frame"));
    theme->setMode(AppearanceMode::Dark);
    view->setColor(QColor(0x1C, 0x1C, 0x1E));
    QTest::qWait(50);
    save(QStringLiteral("gallery-dark"));
    theme->setMode(AppearanceMode::Light);
}

TEST_F(BubbleGalleryTest, AlbumsOfEachLayoutCase)
{
    BubbleListModel &model = *rows;
    BubbleFixtures::fill(model, BubbleFixtures::albums());
    ASSERT_TRUE(showGallery(model));
    // Cells as the layout gives them, in item order.
    const auto cells = all("albumCell");
    EXPECT_EQ(cells.size(), 2 + 2 + 3 + 4 + 3 + 5 + 10);
    const BubbleAlbumLayout four = model.albumLayout(3, 720);
    EXPECT_NEAR(four.height, 2 * ((chatMediaMaxWidth(720) - 8 - 4) / 2) + 4, 0.01);
    save(QStringLiteral("albums-light"));
    theme->setMode(AppearanceMode::Dark);
    view->setColor(QColor(0x1C, 0x1C, 0x1E));
    QTest::qWait(50);
    save(QStringLiteral("albums-dark"));
    theme->setMode(AppearanceMode::Light);
}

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
    ASSERT_TRUE(hidden.contains(QStringLiteral("vesk-tap:spoiler/0/12%3A30")));
    QSignalSpy changed(spoiler, &MessageBubbleModel::textChanged);
    spoiler->activate(QStringLiteral("vesk-tap:spoiler/0/12%3A30"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(spoiler->blockHtml(false, 0, Qt::black, Qt::blue, Qt::gray).contains(QStringLiteral("spoiler")));
    // Revealing cannot be undone.
    spoiler->activate(QStringLiteral("vesk-tap:spoiler/0/12%3A30"));
    EXPECT_EQ(changed.count(), 1);

    MessageBubbleModel *quote = model.bubbleAt(quoteRow);
    const auto collapsed = quote->textBlocks().first().value<BubbleTextItem>();
    EXPECT_FALSE(collapsed.expanded);
    quote->toggleQuote(collapsed.key);
    EXPECT_TRUE(quote->textBlocks().first().value<BubbleTextItem>().expanded);
    QTest::qWait(30);
    save(QStringLiteral("text-after-taps"));
    quote->toggleQuote(collapsed.key);
    EXPECT_FALSE(quote->textBlocks().first().value<BubbleTextItem>().expanded);
}
