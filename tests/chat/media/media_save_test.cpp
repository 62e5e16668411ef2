// Saving a photo: the names, the dialog, the Downloads fallback with " (n)" numbers, and the
// toasts of each result.
#include "chat/media/image_save_action.h"
#include "chat/media/media_save.h"

#include "fake_downloads.h"
#include "support/await_task.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The desktop as a test sets it: a dialog (or none) that answers a given path, and a
// Downloads folder (or none).
class FakeServices : public MediaSave::Services {
public:
    bool dialog = false;
    // Without a value the dialog counts as cancelled. It matters only while dialog is true.
    std::optional<QString> answer;
    std::optional<QString> downloads;
    struct Asked {
        QString title;
        QString suggested;
        QStringList extensions;
    };
    QList<Asked> asked;

    bool hasSaveDialog() const override { return dialog; }
    QCoro::Task<std::optional<QString>> askSavePath(QString title, QString suggested, QStringList extensions) override
    {
        // Recorded before the answer is given, so a cancelled dialog is counted too.
        asked << Asked{title, suggested, extensions};
        // A copy: co_return moves from what it is given.
        co_return std::optional<QString>(answer);
    }
    std::optional<QString> downloadsFolder() const override { return downloads; }
};

// Overwrites a file that exists and returns the path, so calls can be nested. The folder has to
// exist already, as QFile does not create it. The file is closed, and so flushed, when f goes out
// of scope.
QString write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // A missing file and an empty one both read as empty, so the tests compare with contents that
    // are not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class MediaSaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The cached originals are kept in their own folder, so that saved() lists only what a
        // save has put into Downloads.
        QDir(cache.path()).mkpath(QStringLiteral("d"));
        QDir(cache.path()).mkpath(QStringLiteral("Downloads"));
        services.downloads = cache.filePath(QStringLiteral("Downloads"));
    }
    // A TDLib file whose local copy is named name.
    qint64 file(const QString &name, const QByteArray &bytes = "image bytes")
    {
        // Ids count up from 1, well below the 98 and 99 that the failure test sets by hand.
        const qint64 id = ++lastId;
        downloads.paths.insert(id, write(QDir(cache.filePath(QStringLiteral("d"))).filePath(name), bytes));
        return id;
    }
    // No value means the image was saved; otherwise the text tells why it was not.
    std::optional<QString> save(qint64 id) { return awaitTask(MediaSave::saveImageToDevice(downloads, services, id)); }
    // Needs a Downloads folder to be set. The Hidden flag is there for names such as ".hidden",
    // which the listing would leave out on Unix.
    QStringList saved() const { return QDir(*services.downloads).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir cache;
    FakeDownloads downloads;
    FakeServices services;
    qint64 lastId = 0;
};

} // namespace

TEST(MediaSaveNames, NamesExtensionsAndStems)
{
    // A leading dot does not begin an extension, so ".hidden" is all stem, and only the last dot
    // counts in "archive.tar.GZ". The extension is lower-cased, but the suggested name keeps its
    // case. Only a name without any dot gets ".jpg" added: "name." stays as it is. Backslashes
    // separate folders as well.
    const struct {
        QString path, name, extension, stem, suggested;
    } cases[] = {
        {"/cache/photos/photo", "photo", "", "photo", "photo.jpg"},
        {"/cache/IMG.PNG", "IMG.PNG", "png", "IMG", "IMG.PNG"},
        {"/cache/.hidden", ".hidden", "", ".hidden", ".hidden"},
        {"a\\b\\c.jpg", "c.jpg", "jpg", "c", "c.jpg"},
        {"name.", "name.", "", "name", "name."},
        {"archive.tar.GZ", "archive.tar.GZ", "gz", "archive.tar", "archive.tar.GZ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString name = MediaSave::basename(c.path);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(MediaSave::extension(name), c.extension);
        EXPECT_EQ(MediaSave::stem(name), c.stem);
        EXPECT_EQ(MediaSave::suggestedName(name), c.suggested);
    }
    // With no known extension the dialog offers all five image types; with a known one, just that
    // type.
    EXPECT_EQ(MediaSave::allowedExtensions(""), (QStringList{"jpg", "jpeg", "png", "webp", "gif"}));
    EXPECT_EQ(MediaSave::allowedExtensions("png"), QStringList{"png"});
}

TEST_F(MediaSaveTest, WithoutADialogDownloadsTakesTheNextFreeNumber)
{
    const qint64 photo = file("photo");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(save(photo), std::nullopt);
    // The first save took the plain name and the next two took 1 and 2. The plain name is listed
    // last because a space sorts before a dot.
    EXPECT_EQ(saved(), (QStringList{"photo (1).jpg", "photo (2).jpg", "photo.jpg"}));
    EXPECT_EQ(read(*services.downloads + "/photo (2).jpg"), "image bytes");

    // The first try keeps the name's case; numbered names use the lower-case extension.
    write(*services.downloads + "/IMG.PNG", "older");
    // With IMG.PNG and IMG (1).png both taken, the next free name is IMG (2).png. The existing
    // files are not touched.
    write(*services.downloads + "/IMG (1).png", "older");
    EXPECT_EQ(save(file("IMG.PNG", "new")), std::nullopt);
    EXPECT_EQ(read(*services.downloads + "/IMG (2).png"), "new");
    EXPECT_EQ(read(*services.downloads + "/IMG.PNG"), "older");

    const qint64 hidden = file(".hidden");
    save(hidden);
    // The second save has no extension to put after the number, so it is added at the very end of
    // the name.
    save(hidden);
    EXPECT_TRUE(saved().contains(".hidden"));
    EXPECT_TRUE(saved().contains(".hidden (1)"));
    EXPECT_TRUE(services.asked.isEmpty());
}

TEST_F(MediaSaveTest, TheDialogChoosesThePlaceAndACancelSavesNothing)
{
    // No answer is set yet, so the first save meets a dialog that is cancelled. It must not fall
    // back to Downloads, although that folder is there.
    services.dialog = true;
    const qint64 photo = file("photo");
    // Cancelled: nothing anywhere, and the word that callers keep silent about.
    EXPECT_EQ(save(photo), MediaSave::kCancelled);
    EXPECT_TRUE(saved().isEmpty());
    ASSERT_EQ(services.asked.size(), 1);
    EXPECT_EQ(services.asked[0].title, "Save Image");
    EXPECT_EQ(services.asked[0].suggested, "photo.jpg");
    EXPECT_EQ(services.asked[0].extensions, (QStringList{"jpg", "jpeg", "png", "webp", "gif"}));

    QTemporaryDir elsewhere;
    services.answer = elsewhere.filePath("picked.jpg");
    EXPECT_EQ(save(photo), std::nullopt);
    EXPECT_EQ(read(elsewhere.filePath("picked.jpg")), "image bytes");
    // A chosen file that exists is kept; the copy takes the next free name beside it.
    EXPECT_EQ(save(file("other.jpg", "second")), std::nullopt);
    EXPECT_EQ(read(elsewhere.filePath("picked.jpg")), "image bytes");
    EXPECT_EQ(read(elsewhere.filePath("picked (1).jpg")), "second");
    // The types offered come from the source name other.jpg, not from the chosen path.
    EXPECT_EQ(services.asked.last().extensions, QStringList{"jpg"});
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(MediaSaveTest, FailuresAreWordsAndLeaveNoFile)
{
    // No file after the download.
    downloads.outcomes.insert(99, std::nullopt);
    EXPECT_EQ(save(99), MediaSave::kDownloadFailed);
    downloads.paths.insert(98, cache.filePath("gone.jpg"));
    EXPECT_EQ(save(98), MediaSave::kDownloadFailed);

    // No dialog and no Downloads folder.
    const qint64 photo = file("photo.jpg");
    // From here saved() must not be called, since it reads the folder without checking for a
    // value.
    services.downloads.reset();
    EXPECT_EQ(save(photo), MediaSave::kCancelled);

    // A place that cannot be written (a folder that is gone): the error's text, nothing saved.
    services.dialog = true;
    services.answer = cache.filePath("gone/picked.jpg");
    const std::optional<QString> result = save(photo);
    ASSERT_TRUE(result.has_value());
    EXPECT_NE(*result, MediaSave::kCancelled);
    EXPECT_NE(*result, MediaSave::kDownloadFailed);
    EXPECT_FALSE(result->isEmpty());
    // The missing parent folder must not be created as a side effect of the failed save.
    EXPECT_FALSE(QFileInfo::exists(cache.filePath("gone")));
}

TEST(ImageSaveAction, EachResultHasItsToast)
{
    // A cancel gives an empty toast, so that the screen stays quiet. Any other text is put after
    // "Couldn't save: " unchanged.
    const struct {
        std::optional<QString> result;
        QString toast;
    } cases[] = {
        {std::nullopt, "Image saved"},
        {MediaSave::kCancelled, ""},
        {MediaSave::kDownloadFailed, "Couldn't save: download_failed"},
        {QString("Permission denied"), "Couldn't save: Permission denied"},
    };
    for (const auto &c : cases) {
        // The callback refers to c, which is fine because the action lives only for this turn of
        // the loop.
        ImageSaveAction action([&](qint64) -> QCoro::Task<std::optional<QString>> { co_return c.result; });
        // The spy has to be connected before save, as the callback never suspends and finished may
        // be emitted during the call.
        QSignalSpy done(&action, &ImageSaveAction::finished);
        action.save(nullptr, 7);
        // Accepts a signal that has already come or waits for one. Waiting alone would time out if
        // it came during save.
        ASSERT_TRUE(done.size() == 1 || done.wait());
        EXPECT_EQ(done.first().at(1).toString(), c.toast);
    }
}
