/*
 * Follows pictures from a file id to pixels on screen: size rules, decoding, the picture shared
 * between avatars, the state objects that request files, and the QML items on top of them. The
 * fixture installs a fake as the shared ImageFileSource, and a test scripts for an id whether it
 * answers with a path, with nothing, or not in time. Setting a file id then leads to a request, a
 * path and a decoded picture, and the tests count requests, play progress events by hand and read
 * pixels back from screenshots. The last test swaps the fake for the TDLib source over a scripted
 * client, and has to swap it back before its local objects go away.
 */
#include "components/clipped_image.h"
#include "components/image_file_source.h"
#include "components/photo_avatar.h"
#include "components/shared_images.h"
#include "components/td_file_image_source.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_td.h"
#include "support/qml_warning_guard.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "tdlib/td_file_ref.h"
#include "tdlib/td_image_loader.h"
#include "view_fixture.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A scripted download centre: each requested file answers with its path after a turn
// of the event loop, or never.
class FakeImageSource : public ImageFileSource {
public:
    int slot = 0;
    // An id without an entry here answers with no path, like a failed download.
    QHash<qint64, QString> paths;
    // Read at the moment of the request, so clearing it later does not wake a request that is
    // already hanging.
    QSet<qint64> never;
    QList<qint64> requests;
    // One handler for a file id; a later subscription to the same id replaces it. Tests call the
    // stored handler directly to play a progress event.
    QHash<qint64, ProgressHandler> listeners;
    int cancelled = 0;

    int activeSlot() const override { return slot; }
    // The id is recorded before anything is awaited, so a test can check the requests straight
    // after load() without running the event loop.
    QCoro::Task<std::optional<QString>> path(qint64 fileId) override
    {
        requests.append(fileId);
        // Answers come from a copy, so a late answer never touches a fake that is gone.
        return answer(never.contains(fileId), paths.value(fileId));
    }
    // Static and given its arguments by value, so the suspended coroutine holds no pointer to the
    // fake.
    static QCoro::Task<std::optional<QString>> answer(bool hang, QString path)
    {
        QTimer turn;
        turn.setSingleShot(true);
        // One millisecond is enough to make the answer arrive from the event loop and not inside
        // the call. A hanging request waits a minute and then still gives nothing.
        turn.start(hang ? 60000 : 1);
        co_await turn;
        if (hang || path.isEmpty())
            co_return std::nullopt;
        co_return path;
    }
    // The callback handed to the subscription drops the handler and counts the cancellation. It
    // captures this, so the fake has to outlive the subscriptions it gives out.
    std::unique_ptr<ImageProgressSubscription> subscribeProgress(qint64 fileId, ProgressHandler handler) override
    {
        listeners.insert(fileId, std::move(handler));
        return std::make_unique<ImageProgressSubscription>([this, fileId] {
            listeners.remove(fileId);
            ++cancelled;
        });
    }
    void switchSlot(int next)
    {
        // The slot changes before the signal goes out, so whoever reacts by calling activeSlot()
        // sees the new account.
        slot = next;
        emit activeSlotChanged();
    }
};

// One flat, opaque colour keeps pixel checks independent of scaling. The image format follows from
// the suffix of the name, and writing to a used name replaces the file, which the sharing test
// relies on.
QString writePicture(const QTemporaryDir &dir, const QString &name, QColor colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

// Items that hold a picture of their own: images and painted items.
int imageItemsUnder(QQuickItem *item)
{
    // The check goes by class name and covers derived classes too. It counts the item itself and
    // then its children at any depth, whether visible or not.
    int count = item->inherits("QQuickImageBase") || item->inherits("QQuickPaintedItem") ? 1 : 0;
    for (QQuickItem *child : item->childItems())
        count += imageItemsUnder(child);
    return count;
}

// Makes the fake the shared source for the length of one test. The states under test find it there
// by themselves, without being handed a source.
class ImageLoadingTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        ImageFileSource::setShared(&source);
    }
    void TearDown() override
    {
        // Cleared before the fixture's members are destroyed, so the shared pointer never outlives
        // the fake it points to.
        ImageFileSource::setShared(nullptr);
        ViewTest::TearDown();
    }
    FakeImageSource source;
    QTemporaryDir dir;
};

// The sides are capped at 1920 one by one, without keeping the aspect ratio: 2000 by 1200 becomes
// 1920 by 1200, and 4000 by 3000 becomes 1920 by 1920. A zero side counts as not given.
TEST(ImageSizing, DecodeSizeTable)
{
    using ImageSizing::boundedImageCacheSize;
    EXPECT_EQ(boundedImageCacheSize(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(boundedImageCacheSize(2000, 1200), (DecodedImageSize{1920, 1200}));
    EXPECT_EQ(boundedImageCacheSize(4000, 3000), (DecodedImageSize{1920, 1920}));
    EXPECT_EQ(boundedImageCacheSize(0, 300), (DecodedImageSize{std::nullopt, 300}));
    // Logical sizes are multiplied by the pixel ratio and rounded up: 40.2 times 2 is 80.4, which
    // gives 81. Infinite, NaN and zero constraints give no size at all.
    EXPECT_EQ(ImageSizing::cacheSizePx(40.2, 2), 81);
    EXPECT_EQ(ImageSizing::cacheSizePxFromConstraint(std::numeric_limits<double>::infinity(), 2), std::nullopt);
    EXPECT_EQ(ImageSizing::cacheSizePxFromConstraint(std::nan(""), 2), std::nullopt);
    EXPECT_EQ(ImageSizing::cacheSizePxFromConstraint(0, 2), std::nullopt);
    TdImageState state;
    EXPECT_EQ(state.decodeSize(0, 0, std::numeric_limits<double>::infinity(), 0, 1), QSize(0, 0)) << "natural size";
    // An explicit size of 4000 by 3000 wins over the 100 by 100 box and is then capped. Without
    // one, as in the next line, the box counts: 100 by 50 at ratio 2 gives 200 by 100.
    EXPECT_EQ(state.decodeSize(4000, 3000, 100, 100, 1), QSize(1920, 1920));
    EXPECT_EQ(state.decodeSize(0, 0, 100, 50, 2), QSize(200, 100));
}

// Pictures decode whatever their name says: the first bytes pick PNG and JPEG, other formats
// go by their suffix or content as before, and a broken or missing file gives no picture.
TEST(ClippedImageDecode, FormatsByContentAndName)
{
    QTemporaryDir dir;
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The format is passed to save() explicitly, so that the name of a file can disagree with its
    // content.
    const auto write = [&](const QString &name, const char *format) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path, format)) << name.toStdString();
        return path;
    };
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Twelve bytes hold the eight byte PNG signature and little more, so the file is recognised as
    // PNG by its first bytes but has no picture to decode.
    broken.write(png.left(12));
    broken.close();

    // An empty requested size means the natural 40 by 20. Asking for 20 by 0 leaves the height to
    // follow from the ratio, which makes 10. A null image reports 0 by 0, so that stands for a
    // failed decode.
    const struct {
        QUrl source;
        QSize requested;
        QSize expected;
    } cases[] = {
        {QUrl::fromLocalFile(write(QStringLiteral("a.png"), "PNG")), {}, {40, 20}},
        {QUrl::fromLocalFile(write(QStringLiteral("png-named.jpg"), "PNG")), {}, {40, 20}},
        {QUrl::fromLocalFile(write(QStringLiteral("jpeg-without-suffix"), "JPEG")), {}, {40, 20}},
        {QUrl::fromLocalFile(write(QStringLiteral("b.bmp"), "BMP")), {}, {40, 20}},
        {QUrl::fromLocalFile(write(QStringLiteral("c.png"), "PNG")), {20, 0}, {20, 10}},
        {QUrl(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64())), {}, {40, 20}},
        {QUrl::fromLocalFile(broken.fileName()), {}, {0, 0}},
        {QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))), {}, {0, 0}},
    };
    for (const auto &c : cases) {
        const QImage decoded = ClippedImage::decode(c.source, c.requested);
        EXPECT_EQ(decoded.size(), c.expected) << c.source.toString().left(80).toStdString();
        if (!c.expected.isEmpty()) {
            // A threshold and not an exact colour, because JPEG is lossy and does not give pure
            // red back.
            EXPECT_GT(decoded.pixelColor(c.expected.width() / 2, c.expected.height() / 2).red(), 200)
                << c.source.toString().left(80).toStdString();
        }
    }
}

TEST(ImageSizing, InitialsAndProgressText)
{
    // The name is trimmed first, and a blank one falls back to a question mark. The initial is a
    // whole visible character, not one code unit: a flag keeps both of its code points, and an
    // accent written as a combining mark stays on the upper-cased letter.
    EXPECT_EQ(ImageSizing::initial(QStringLiteral("   ")), "?");
    EXPECT_EQ(ImageSizing::initial(QStringLiteral(" ann")), "A");
    EXPECT_EQ(ImageSizing::initial(QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 Tokyo")),
              QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"));
    EXPECT_EQ(ImageSizing::initial(QString::fromUtf8("e\xCC\x81mile")), QString::fromUtf8("E\xCC\x81"));
    // A running download shows neither 0 nor 100: 0.004 is lifted to 1% and 0.996 is held at 99%.
    // An unknown fraction and a finished one show no text.
    EXPECT_EQ(ImageSizing::progressText(0.004), "1%");
    EXPECT_EQ(ImageSizing::progressText(0.996), "99%");
    EXPECT_EQ(ImageSizing::progressText(0.5), "50%");
    EXPECT_EQ(ImageSizing::progressText(std::nullopt), "");
    EXPECT_EQ(ImageSizing::progressText(1.0), "");
    // The third number is the total. With a total of zero the fraction is unknown while the
    // download runs, but a completed file counts as 1.0 whatever its sizes say.
    ImageFileProgress none{100, 100, 0, true, false};
    EXPECT_EQ(none.fraction(), std::nullopt);
    ImageFileProgress done{0, 0, 0, false, true};
    EXPECT_EQ(done.fraction(), 1.0);
}

TEST_F(ImageLoadingTest, AvatarShowsTheInitialThenTheDownloadedPhoto)
{
    source.paths.insert(17, writePicture(dir, QStringLiteral("photo.png"), QColor(0x20, 0xC0, 0x40)));
    source.never.insert(17);
    QQuickItem *root = show(QStringLiteral(R"(
        Row {
            spacing: 12
            PhotoAvatar { objectName: "avatar"; name: "ann lee"; size: 64 }
            PhotoAvatar { name: "Bob"; size: 64; rounded: true; online: true }
            PhotoAvatar { name: "   "; size: 64 }
        })"),
                            {240, 80});
    ASSERT_TRUE(root);
    auto *avatar = find("avatar");
    ASSERT_TRUE(avatar);
    // The initial comes from the name "ann lee", upper-cased. No file id is set yet, so this is
    // what the avatar shows without a photo.
    EXPECT_EQ(find<QQuickItem>("avatarInitial")->property("text").toString(), "A");
    EXPECT_TRUE(find("avatarInitial")->isVisible());
    EXPECT_EQ(imageItemsUnder(root), 0) << "the letter placeholder needs no image";
    shot(QStringLiteral("avatar-initials"));

    source.never.clear();
    // Setting the property on the item is enough to start the load. The single request expected
    // below also shows that the three avatars do not ask twice or for missing ids.
    avatar->setProperty("fileId", 17);
    auto *state = avatar->property("avatarState").value<PhotoAvatarState *>();
    ASSERT_TRUE(waitUntil([&] { return !state->downloadedPath().isEmpty(); }));
    EXPECT_EQ(source.requests, QList<qint64>{17});
    // The path arrives before the picture is decoded, so readiness is a second wait.
    ASSERT_TRUE(waitUntil([&] { return avatar->property("pictureReady").toBool(); }));
    EXPECT_FALSE(find("avatarInitial")->isVisible());
    const QImage image = shot(QStringLiteral("avatar-photo"));
    // The avatar lies at the origin and is 64 wide, so (32, 32) is its centre. The pixel at (2, 2)
    // is about 42 away from there, outside the radius of 32.
    EXPECT_EQ(image.pixelColor(32, 32), QColor(0x20, 0xC0, 0x40)) << "the photo, clipped to a circle";
    EXPECT_NE(image.pixelColor(2, 2), QColor(0x20, 0xC0, 0x40)) << "corners outside the circle";
    EXPECT_EQ(imageItemsUnder(root), 1);

    // The same file again costs nothing; another account asks again.
    state->load();
    EXPECT_EQ(source.requests.size(), 1);
    // The account is part of what makes a load new: the same file id is requested a second time
    // after the switch.
    source.switchSlot(1);
    ASSERT_TRUE(waitUntil([&] { return source.requests.size() == 2; }));
}

TEST_F(ImageLoadingTest, AvatarsOfOneFileAndSizeShareOneDecodedPicture)
{
    const QString green = writePicture(dir, QStringLiteral("shared.png"), QColor(0x20, 0xC0, 0x40));
    source.paths.insert(50, green);
    // Qt logs the picture that could not be decoded.
    const QmlFaultAllowance allowance(QStringLiteral("Failed to get image from provider: image://vesk-avatar/"),
                                      "the avatar file that is not a picture");
    // A file with a picture's suffix but plain text inside. The download works and the decoding
    // fails, which is a different path from a missing file.
    QFile broken(dir.filePath(QStringLiteral("broken.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    source.paths.insert(51, broken.fileName());
    QQuickItem *root = show(QStringLiteral(R"(
        Row {
            PhotoAvatar { objectName: "first"; name: "Ann"; size: 40 }
            PhotoAvatar { objectName: "same"; name: "Ann"; size: 40 }
            PhotoAvatar { objectName: "larger"; name: "Ann"; size: 40.5 }
            PhotoAvatar { objectName: "broken"; name: "Bob"; size: 40 }
        })"),
                            {170, 42});
    ASSERT_TRUE(root);
    find("first")->setProperty("fileId", 50);
    find("broken")->setProperty("fileId", 51);
    ASSERT_TRUE(waitUntil([&] { return find("first")->property("pictureReady").toBool(); }));
    auto *picture = findIn(find("first"), QStringLiteral("avatarPicture"));
    ASSERT_TRUE(picture);
    // A size of 40 is decoded at 40 by 40 pixels, although the file holds 64 by 64. That pixel
    // size is what two avatars must have in common to share a picture.
    EXPECT_EQ(picture->property("sourceSize").toSize(), QSize(40, 40)) << "decoded at its pixel size";

    // The file changes under the cache: an avatar of the same size reuses the decoded
    // picture, one of another size decodes the file again.
    writePicture(dir, QStringLiteral("shared.png"), Qt::red);
    find("same")->setProperty("fileId", 50);
    find("larger")->setProperty("fileId", 50);
    ASSERT_TRUE(waitUntil([&] {
        return find("same")->property("pictureReady").toBool() && find("larger")->property("pictureReady").toBool();
    }));
    // The size 40.5 rounds up to 41 pixels, so this avatar does not match the picture held for 40.
    EXPECT_EQ(findIn(find("larger"), QStringLiteral("avatarPicture"))->property("sourceSize").toSize(), QSize(41, 41));
    const QImage image = shot(QStringLiteral("avatar-shared"));
    // In the row the first three avatars start at 0, 40 and 80, so x values of 20, 60 and 100 fall
    // near their centres. Green in the second one proves sharing, because the file itself is red
    // by now.
    EXPECT_EQ(image.pixelColor(20, 20), QColor(0x20, 0xC0, 0x40));
    EXPECT_EQ(image.pixelColor(60, 20), QColor(0x20, 0xC0, 0x40)) << "the shared picture";
    EXPECT_EQ(image.pixelColor(100, 20), QColor(Qt::red)) << "another size is decoded anew";

    // A file that cannot be read keeps the initial.
    auto *broken51 = find("broken")->property("avatarState").value<PhotoAvatarState *>();
    // Waiting for the path first shows that the file did arrive, so the error that follows comes
    // from decoding.
    ASSERT_TRUE(waitUntil([&] { return !broken51->downloadedPath().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] {
        // The picture item may not exist yet when the wait starts, hence the null check.
        QQuickItem *image = findIn(find("broken"), QStringLiteral("avatarPicture"));
        return image && image->property("status").toInt() == 3; // Image.Error
    }));
    EXPECT_FALSE(find("broken")->property("pictureReady").toBool());
    EXPECT_TRUE(findIn(find("broken"), QStringLiteral("avatarInitial"))->isVisible());
}

TEST(SharedImageDrawing, AvatarsAreClippedToTheirShape)
{
    QTemporaryDir dir;
    const QUrl green = QUrl::fromLocalFile(writePicture(dir, QStringLiteral("a.png"), QColor(0x20, 0xC0, 0x40)));
    const QImage circle = SharedImageDrawing::renderAvatar(green, {40, 40}, false);
    const QImage square = SharedImageDrawing::renderAvatar(green, {40, 40}, true);
    ASSERT_EQ(circle.size(), QSize(40, 40));
    EXPECT_EQ(circle.pixelColor(20, 20), QColor(0x20, 0xC0, 0x40));
    // The pixel at (4, 4) is about 22 from the centre, beyond the circle's radius of 20. With a 12
    // px corner it is about 11 from the corner's centre at (12, 12) and so inside, while (0, 0) is
    // about 16 away and stays transparent.
    EXPECT_EQ(circle.pixelColor(4, 4).alpha(), 0) << "outside the circle";
    EXPECT_EQ(square.pixelColor(4, 4), QColor(0x20, 0xC0, 0x40)) << "inside the 12 px corner";
    EXPECT_EQ(square.pixelColor(0, 0).alpha(), 0);
    const QImage large = SharedImageDrawing::renderAvatar(green, {128, 128}, false);
    EXPECT_EQ(large.size(), QSize(128, 128)) << "a small file still fills a larger box";

    // What cannot be read gives nothing, through the provider too.
    AvatarImageProvider provider;
    // The path of the address begins with a slash, which is cut off to get the id in the form the
    // provider is called with.
    const QString encoded = SharedImages::avatarAddress(green, false, 40).path().mid(1);
    EXPECT_EQ(provider.requestImage(encoded, nullptr, {40, 40}).size(), QSize(40, 40));
    // Ids with another first letter, an unusable or empty last part, or missing parts. The
    // provider must answer them with a null image.
    for (const QString &id : {QStringLiteral("x/40/abc"), QStringLiteral("c/40/%%%"), QStringLiteral("c/40/"),
                              QStringLiteral("c"), QStringLiteral("")})
        EXPECT_TRUE(provider.requestImage(id, nullptr, {40, 40}).isNull()) << id.toStdString();
    for (const QUrl &url :
         {QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.png"))),
          QUrl(QStringLiteral("https://example.org/a.png")), QUrl(QStringLiteral("data:image/png;base64,@@"))})
        EXPECT_TRUE(SharedImageDrawing::renderAvatar(url, {40, 40}, false).isNull()) << url.toString().toStdString();
}

// Uses the state object without a view, so load() is called by hand and requests can be counted
// after each call.
TEST_F(ImageLoadingTest, AvatarLoadRules)
{
    PhotoAvatarState state;
    state.setName(QStringLiteral("x"));
    state.load();
    EXPECT_TRUE(source.requests.isEmpty()) << "no photo, no request";

    source.never.insert(5);
    // The two bytes are the start of a JPEG. They serve as the mini thumbnail that the state
    // offers as a data URL until the file's path is known.
    TdFileRef photo{5, QByteArray("\xFF\xD8"), nullptr};
    state.setPhoto(&photo);
    state.load();
    EXPECT_EQ(source.requests, QList<qint64>{5});
    EXPECT_TRUE(state.source().toString().startsWith("data:image/jpeg;base64,")) << "mini thumbnail meanwhile";

    // A late answer for an older file is dropped.
    source.paths.insert(6, QStringLiteral("/tmp/six.png"));
    source.paths.insert(5, QStringLiteral("/tmp/five.png"));
    state.setFileId(6);
    state.load();
    ASSERT_TRUE(waitUntil([&] { return !state.downloadedPath().isEmpty(); }));
    // The path belongs to the id that was set last, although the request for 5 was made first and
    // is still open.
    EXPECT_EQ(state.downloadedPath(), "/tmp/six.png");
}

TEST_F(ImageLoadingTest, ImageLoadRulesAndProgress)
{
    // Repaint throttling is measured on this clock, so time passes only when the test advances it.
    FakeClock clock;
    TdImageState image;
    image.load();
    EXPECT_TRUE(source.requests.isEmpty());

    // A thumbnail with the file's own id is not requested.
    source.never.insert(9);
    image.setFileId(9);
    image.setThumbnailId(9);
    image.load();
    EXPECT_EQ(source.requests, QList<qint64>{9});
    image.load();
    EXPECT_EQ(source.requests.size(), 1) << "unchanged keys, no request";

    // Turning progress on is a new load that follows the flag.
    image.setShowProgress(true);
    image.load();
    EXPECT_EQ(source.requests.size(), 2);
    ASSERT_TRUE(source.listeners.contains(9));
    const int before = image.progressRepaints();
    source.listeners[9]({50, 50, 100, true, false});
    EXPECT_TRUE(image.progressVisible());
    EXPECT_EQ(image.progressText(), "50%");
    // The clock has not moved since the event before, so this 60 out of 100 causes no repaint.
    source.listeners[9]({60, 60, 100, true, false});
    EXPECT_EQ(image.progressRepaints(), before + 1) << "throttled within 120 ms";
    // Exactly 120 ms is enough to let the next event through, so the limit itself already counts
    // as elapsed.
    clock.advance(std::chrono::milliseconds(120));
    source.listeners[9]({70, 70, 100, true, false});
    EXPECT_EQ(image.progressRepaints(), before + 2);
    EXPECT_EQ(image.progressText(), "70%");
    // Half a second is well past the throttle, so the missing repaint is due to the completed flag
    // and not to timing.
    clock.advance(std::chrono::milliseconds(500));
    source.listeners[9]({100, 100, 100, false, true});
    EXPECT_EQ(image.progressRepaints(), before + 2) << "a completed event causes no repaint";
    source.listeners[9]({0, 0, 0, true, false});
    // A total of zero leaves the fraction unknown, which the state reports as -1.
    EXPECT_EQ(image.progressFraction(), -1) << "unknown sizes spin";
    // Turning the flag off is again a new load, and it drops the subscription: the handler for 9
    // is gone from the fake.
    image.setShowProgress(false);
    image.load();
    EXPECT_FALSE(source.listeners.contains(9));
    EXPECT_GE(source.cancelled, 1);

    // Thumbnail first, then the file.
    source.never.clear();
    source.paths.insert(30, writePicture(dir, QStringLiteral("full.png"), Qt::red));
    source.paths.insert(31, writePicture(dir, QStringLiteral("thumb.png"), Qt::blue));
    image.setFileId(30);
    image.setThumbnailId(31);
    image.load();
    // Both files answer at about the same time, so the wait is for the final source. It must be
    // the full picture, whichever answer came first.
    ASSERT_TRUE(waitUntil([&] { return image.source().toLocalFile().endsWith("full.png"); }));
    EXPECT_TRUE(source.requests.contains(31));
}

TEST_F(ImageLoadingTest, ImageViewShowsFillThenPictureWithRing)
{
    // The file never answers during the test, so the view stays in its loading state and the ring
    // can be checked.
    source.never.insert(40);
    QQuickItem *root = show(QStringLiteral(R"(
        Item {
            TDImage { objectName: "img"; x: 10; y: 10; width: 180; height: 120; borderRadius: 12; showProgress: true }
        })"),
                            {200, 140});
    ASSERT_TRUE(root);
    auto *img = find("img");
    EXPECT_TRUE(find("imageFill")->isVisible());
    img->setProperty("fileId", 40);
    auto *state = img->property("imageState").value<TdImageState *>();
    // The item subscribes on its own after the id is set. The wait is needed because operator[] on
    // a missing key would insert an empty handler and hand that back.
    ASSERT_TRUE(waitUntil([&] { return source.listeners.contains(40); }));
    // 300 of 1000 bytes gives the 30% that the label and the state must both show.
    source.listeners[40]({300, 300, 1000, true, false});
    EXPECT_TRUE(find("imageProgress")->isVisible());
    EXPECT_EQ(find("progressLabel")->property("text").toString(), "30%");
    shot(QStringLiteral("tdimage-progress"));
    EXPECT_EQ(state->progressText(), "30%");
}

} // namespace

// Runs the same avatar path through the real TDLib classes: the item asks the source, the source
// sends downloadFile, and the scripted reply supplies the path.
TEST_F(ImageLoadingTest, AvatarDownloadsThroughTheScriptedTdLib)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // The file center and the source are built on this client, so it is declared before them and
    // destroyed after them.
    TdClient client(scriptedClientOptions(prefs, dir.path()));
    awaitTask(client.start());
    TdFileCenter files(client);
    TdFileImageSource tdSource(client, files);
    // Replaces the fixture's fake before the avatar exists, so that its first request already goes
    // to the TDLib source.
    ImageFileSource::setShared(&tdSource);

    const QString picture = writePicture(dir, QStringLiteral("td-photo.png"), QColor(0xC0, 0x30, 0x30));
    // Scripted before the file id is set further down, because setting it triggers the request.
    // The reply is already marked as completed and names a real picture, so no later file update
    // is needed.
    fakeTd().answer("downloadFile",
                    QJsonObject{{"@type", "file"},
                                {"id", 21},
                                {"size", 100},
                                {"expected_size", 100},
                                {"local",
                                 QJsonObject{{"@type", "localFile"},
                                             {"path", picture},
                                             {"is_downloading_active", false},
                                             {"is_downloading_completed", true},
                                             {"downloaded_size", 100},
                                             {"downloaded_prefix_size", 100}}}});
    QQuickItem *root = show(QStringLiteral(R"(PhotoAvatar { objectName: "avatar"; name: "Td"; size: 64 })"), {64, 64});
    ASSERT_TRUE(root);
    find("avatar")->setProperty("fileId", 21);
    auto *state = find("avatar")->property("avatarState").value<PhotoAvatarState *>();
    ASSERT_TRUE(waitUntil([&] { return state->downloadedPath() == picture; }));
    EXPECT_EQ(fakeTd().requestsOf("downloadFile").at(0).request.value("file_id").toInt(), 21);
    // The source is a local object and dies at the end of the test, before TearDown() runs.
    // Putting the fake back keeps the shared pointer valid in between.
    ImageFileSource::setShared(&source);
    EXPECT_TRUE(client.shutdown());
}
