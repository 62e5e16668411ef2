/*
 * Checks how files picked, dropped or pasted in the composer are classified, collected and made
 * ready to send. A path is first given a kind by name or content; a photo to be sent compressed is
 * then rewritten as a smaller JPEG in the composer's own folder, and anything else keeps its
 * original path. The last tests cover that folder: its permissions, which files may be deleted
 * from it, and how long they stay. MediaFiles points the folder into a test directory, so it must
 * exist before anything is written.
 */
#include "media_files.h"

#include "chat/composer/composer_temp_files.h"
#include "chat/composer/local_image_provider.h"
#include "chat/composer/local_media.h"
#include "support/await_task.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using K = LocalMediaKind;

namespace {

// Gives the size stored in the file, without decoding the pixels and without applying an
// orientation tag. A turned photo therefore passes only if the rotation went into the pixels
// themselves.
QSize sizeOf(const QString &path)
{
    QImageReader reader(path);
    return reader.size();
}

} // namespace

TEST(LocalMedia, KindsByName)
{
    // The name alone decides here, and none of these files has to exist. Case does not matter, the
    // last suffix counts, a dot in a folder name is no suffix, and a bare ".gif" is taken as one.
    // The flag matters for a name without a known type: README becomes a photo instead of a
    // document.
    const struct {
        const char *path;
        bool unknownAsPhoto;
        K kind;
    } cases[] = {
        {"/m/Clip.GIF", false, K::animation}, {"/m/a.MKV", false, K::video},
        {"/m/scan.tiff", false, K::photo},    {"/m/archive.tar.gz", false, K::document},
        {"/m/README", false, K::document},    {"/m/README", true, K::photo},
        {"/m/.gif", false, K::animation},     {"/m/notes.v2/README", false, K::document},
        {"C:\\m\\a.mp4", false, K::video},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalMedia::kindForName(c.path, c.unknownAsPhoto), c.kind) << c.path;
    // The extension keeps its dot and is the last one only, so ".gz" and not ".tar.gz".
    EXPECT_EQ(LocalMedia::extensionOf("/m/archive.tar.gz"), ".gz");
    EXPECT_EQ(LocalMedia::extensionOf("/m.d/README"), "");
}

TEST(LocalMedia, ContentDecidesWhereItNamesAType)
{
    MediaFiles files;
    const QByteArray png = MediaFiles::encoded({8, 8}, "PNG");
    const QByteArray gif = MediaFiles::gif();
    const QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << >>\n%%EOF\n";
    // Names and contents disagree on purpose, and the contents win where they identify a type. The
    // pasted bytes carry an explicit length of 7 because they contain a zero byte, at which a
    // plain string constructor would stop.
    const struct {
        const char *name;
        QByteArray data;
        bool unknownAsPhoto;
        K kind;
    } cases[] = {
        {"report.jpg", pdf, false, K::document}, // an image that lies about its type
        {"scan.dat", png, false, K::photo},
        {"moving.png", gif, false, K::animation},
        {"notes.mp4", "just some words\n", false, K::document},
        {"pasted", QByteArray("\x01\x02\x03\xfe\xff\x00\x10", 7), true, K::photo}, // unknown bytes: the flag holds
        {"real.png", png, false, K::photo},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalMedia::classify(files.bytes(c.name, c.data), c.unknownAsPhoto), c.kind) << c.name;
}

TEST(LocalMedia, NamesSizesAndMimeExtensions)
{
    // The unit is picked before rounding, so 1048575, one byte short of a megabyte, reads "1024
    // KB". Kilobytes lose their decimal from 10 KB on: 10239 bytes are 9.999 KB and round to "10.0
    // KB", while 10240 gives "10 KB". Megabytes keep theirs, as 50.0 shows.
    const std::pair<qint64, const char *> sizes[]
        = {{1023, "1023 B"},     {1024, "1.0 KB"},    {10239, "10.0 KB"}, {10240, "10 KB"},
           {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {-5, "-5 B"},       {52428800, "50.0 MB"}};
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(LocalMedia::formatByteSize(bytes), text) << bytes;
    EXPECT_EQ(LocalMedia::fileNameOf("C:\\Users\\me\\Pictures\\cat.png"), "cat.png");
    EXPECT_EQ(LocalMedia::fileNameOf("/home/me/dir/"), "");
    EXPECT_EQ(LocalMedia::extensionForImageMime("IMAGE/JPEG"), "jpg");
    // An image type without an entry of its own falls back to png. Unlike extensionOf, these
    // results have no leading dot.
    EXPECT_EQ(LocalMedia::extensionForImageMime("image/tiff"), "png");
    EXPECT_EQ(LocalMedia::extensionForImageMime("image/gif"), "gif");
    EXPECT_TRUE(LocalMedia::isGifMime("Image/GIF"));
    EXPECT_FALSE(LocalMedia::isGifMime("image/png"));
}

TEST(LocalMedia, CollectKeepsRealFilesTrimmedAndSkipsTheRest)
{
    MediaFiles files;
    const QString photo = files.image("a.jpg", {4, 4}, "JPEG");
    const QString empty = files.bytes("empty.pdf", {});
    QDir(files.dir.path()).mkdir("folder.png");
    // The padded path is trimmed before the lookup. A folder, a missing file and a file of zero
    // bytes are reported as skipped in the order given, whereas the empty string is dropped
    // without being reported.
    const LocalMedia::Collected out = LocalMedia::collect(
        {"  " + photo + " ", files.path("folder.png"), files.path("gone.jpg"), empty, "", photo}, false);
    ASSERT_EQ(out.items.size(), 2);
    EXPECT_EQ(out.items[0], (MediaSendItem{photo, K::photo, {}}));
    EXPECT_EQ(out.items[1].path, photo); // given twice, two items
    EXPECT_EQ(out.skipped, QStringList({files.path("folder.png"), files.path("gone.jpg"), empty}));
}

TEST(LocalMedia, CompressedSizes)
{
    // The longer side is limited to 1280 and the other follows: 4000x3000 is scaled by 0.32 to
    // 1280x960. A side never shrinks to nothing, so 10000x1 keeps a height of 1 where 0.128 would
    // round to 0. Smaller pictures are not enlarged, and an empty source gives an invalid size.
    const std::pair<QSize, QSize> cases[] = {{{4000, 3000}, {1280, 960}},
                                             {{3000, 4000}, {960, 1280}},
                                             {{800, 600}, {800, 600}},
                                             {{10000, 1}, {1280, 1}},
                                             {{1281, 3}, {1280, 3}},
                                             {{1280, 1280}, {1280, 1280}},
                                             {{0, 10}, {}}};
    for (const auto &[source, target] : cases)
        EXPECT_EQ(LocalMedia::compressedSize(source), target) << source.width() << "x" << source.height();
}

TEST(LocalMedia, CompressedPhotosAreScaledJpegsInThePrivateFolder)
{
    MediaFiles files;
    const struct {
        QString path;
        QSize sent;
    } cases[] = {
        {files.image("wide.jpg", {4000, 3000}, "JPEG"), {1280, 960}},
        {files.image("small.png", {800, 600}, "PNG"), {800, 600}},
        {files.image("strip.png", {10000, 1}, "PNG"), {1280, 1}},
        // Stored landscape, shown portrait: the orientation is applied before encoding.
        {files.image("turned.jpg", {400, 200}, "JPEG", Qt::blue, QImageIOHandler::TransformationRotate90), {200, 400}},
    };
    for (const auto &c : cases) {
        const QString sent
            = awaitTask(LocalMedia::prepareLocalMediaPath(c.path, K::photo, MediaSendQuality::compressed, false));
        // Getting the source path back is how a failed compression shows, so this must hold before
        // the file is examined.
        ASSERT_NE(sent, c.path) << c.path.toStdString();
        EXPECT_TRUE(QFileInfo(sent).fileName().startsWith("vesk_send_"));
        EXPECT_TRUE(sent.endsWith(".jpg"));
        EXPECT_TRUE(ComposerTempFiles::owns(sent));
        QImageReader reader(sent);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(sizeOf(sent), c.sent) << c.path.toStdString();
    }
}

TEST(LocalMedia, TransparentAreasBecomeWhiteNotBlack)
{
    MediaFiles files;
    // JPEG has no alpha channel, so transparent pixels must be laid over a colour before encoding.
    // The check allows a lightness a little below 255, since JPEG is lossy.
    const QString clear = files.image("clear.png", {64, 64}, "PNG", Qt::transparent);
    const QString sent = LocalMedia::writeCompressedPhoto(clear);
    ASSERT_FALSE(sent.isEmpty());
    const QColor pixel = QImage(sent).pixelColor(32, 32);
    EXPECT_GT(pixel.lightness(), 240);
}

TEST(LocalMedia, AHugePngIsDecodedScaledNeverInFull)
{
    MediaFiles files;
    const QString huge = files.hugePng("huge.png", 20000);
    EXPECT_EQ(sizeOf(huge), QSize(20000, 20000));
    // The full picture would need 1.6 GB; with this limit only a scaled decode can succeed.
    const int limit = QImageReader::allocationLimit();
    // The limit is in megabytes and holds for the whole process. The scaled pictures fit easily:
    // 1600x1600 at four bytes a pixel is about 10 MB.
    QImageReader::setAllocationLimit(64);
    const QString sent = LocalMedia::writeCompressedPhoto(huge);
    // The send sheet's preview goes the same way.
    LocalImageProvider provider;
    // An image provider receives its id without the slash that starts the URL path, so it is cut
    // off here.
    const QString id = LocalImageProvider::urlFor(huge).path().mid(1);
    QSize shown;
    // A height of 0 leaves that side to the aspect ratio, which makes a square picture 1600x1600.
    const QImage preview = provider.requestImage(id, &shown, QSize(1600, 0));
    // Restored before the first ASSERT, because a failing one leaves the test at once and later
    // tests would run with the small limit.
    QImageReader::setAllocationLimit(limit);
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sizeOf(sent), QSize(1280, 1280));
    EXPECT_EQ(shown, QSize(1600, 1600));
    EXPECT_EQ(preview.pixelColor(800, 800).red(), 0x80);
}

TEST(LocalMedia, OnlyCompressedPhotosAreTouchedAndFailuresSendTheOriginal)
{
    MediaFiles files;
    const QString photo = files.image("p.jpg", {2000, 100}, "JPEG");
    // It starts like a HEIC file but holds only filler after that. The literal is split because
    // the f of "ftypheic" would otherwise be read as another hex digit of \x18, and the length 12
    // is given because of the leading zero bytes.
    const QString unreadable = files.bytes("heic-like.heic",
                                           QByteArray("\0\0\0\x18"
                                                      "ftypheic",
                                                      12)
                                               + QByteArray(64, 'x'));
    // The first five rows are a readable photo that is excluded by its quality, the as-file flag
    // or its kind. The last two ask for compression that cannot succeed, and the original path
    // must come back all the same.
    const struct {
        QString path;
        K kind;
        MediaSendQuality quality;
        bool asFile;
    } untouched[] = {
        {photo, K::photo, MediaSendQuality::original, false},
        {photo, K::photo, MediaSendQuality::compressed, true},
        {photo, K::video, MediaSendQuality::compressed, false},
        {photo, K::animation, MediaSendQuality::compressed, false},
        {photo, K::document, MediaSendQuality::compressed, false},
        {unreadable, K::photo, MediaSendQuality::compressed, false},
        {files.path("gone.jpg"), K::photo, MediaSendQuality::compressed, false},
    };
    for (const auto &c : untouched)
        EXPECT_EQ(awaitTask(LocalMedia::prepareLocalMediaPath(c.path, c.kind, c.quality, c.asFile)), c.path);
    // A failed attempt must not leave a half-written file behind either.
    EXPECT_TRUE(QDir(ComposerTempFiles::directory()).isEmpty());
}

TEST(ComposerTempFilesTest, FilesArePrivateUnpredictableAndOnlyOwnOnesAreRemoved)
{
    MediaFiles files;
    // Same prefix, extension and content twice, so a difference in the paths can come only from
    // the generated part of the name.
    const auto a = ComposerTempFiles::write("vesk-paste-", "png", "abc");
    const auto b = ComposerTempFiles::write("vesk-paste-", "png", "abc");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(QFileInfo(*a).fileName().startsWith("vesk-paste-"));
    EXPECT_TRUE(a->endsWith(".png"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ComposerTempFiles::directory()).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner may enter the folder
    // and read and write its files, and nobody else may.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(*a).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A prefix cannot lead out of the folder.
    const auto sneaky = ComposerTempFiles::write("../../x", "../png", "abc");
    ASSERT_TRUE(sneaky);
    EXPECT_TRUE(ComposerTempFiles::owns(*sneaky));

    // A recorded voice note starts as an empty file of the same folder.
    const auto voice = ComposerTempFiles::create("voice_", "ogg");
    ASSERT_TRUE(voice);
    EXPECT_TRUE(ComposerTempFiles::owns(*voice));
    EXPECT_EQ(QFileInfo(*voice).size(), 0);

    const QString outside = files.bytes("mine.png", "keep");
    ComposerTempFiles::release(outside);
    // This path begins with the folder's name but leads to the same outside file, since the folder
    // lies inside the test directory. A plain prefix comparison would delete it.
    ComposerTempFiles::release(ComposerTempFiles::directory() + "/../mine.png");
    EXPECT_TRUE(QFileInfo::exists(outside));
    ComposerTempFiles::release(*a);
    EXPECT_FALSE(QFileInfo::exists(*a));
    EXPECT_TRUE(QFileInfo::exists(*b));
}

// A sent file outlives the run, since TDLib may resume its upload after a restart, and goes
// once it is old.
TEST(ComposerTempFilesTest, SentFilesStayUntilTheyAreOld)
{
    MediaFiles files;
    const auto fresh = ComposerTempFiles::write("vesk-paste-", "png", "abc");
    const auto old = ComposerTempFiles::write("vesk-paste-", "png", "abc");
    ASSERT_TRUE(fresh && old);
    // Changing the time needs an open file, and ReadWrite keeps the content. The file is set one
    // minute past the keeping time, so a slow run cannot bring it back under the limit.
    QFile aged(*old);
    ASSERT_TRUE(aged.open(QIODevice::ReadWrite));
    ASSERT_TRUE(aged.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ComposerTempFiles::kKeepSeconds - 60),
                                 QFileDevice::FileModificationTime));
    aged.close();
    ComposerTempFiles::sweep();
    EXPECT_FALSE(QFileInfo::exists(*old));
    EXPECT_TRUE(QFileInfo::exists(*fresh));
    // Quitting leaves it for the next run.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_TRUE(QFileInfo::exists(*fresh));
}
