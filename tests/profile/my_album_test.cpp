/*
 * Checks how an album model turns a user's profile photos into one file per photo, and how a
 * full-image viewer pages through them. The static parser is tried on hand-built JSON first. The
 * fixture tests then load through a scripted client, wait for loading() to drop and read the
 * result.
 */
#include "auth/account_store_fixture.h"

#include "chat/media/full_image_viewer_model.h"
#include "profile/my_album_model.h"

#include <QJsonArray>
#include <QSignalSpy>

namespace {

// Takes a bare QJsonValue so that a test can also pass null or a malformed list as the sizes.
QJsonObject photo(QJsonValue sizes) { return {{"@type", "chatPhoto"}, {"id", "1"}, {"sizes", sizes}}; }

QJsonObject size(qint64 fileId)
{
    return {{"@type", "photoSize"}, {"type", "x"}, {"photo", QJsonObject{{"@type", "file"}, {"id", fileId}}}};
}

QList<qint64> idsOf(const QList<TdFileRef> &files)
{
    QList<qint64> ids;
    for (const TdFileRef &f : files)
        ids << f.id;
    return ids;
}

} // namespace

TEST(MyAlbumPhotos, TakesTheLastSizeAndSkipsPhotosWithoutOne)
{
    // Sizes 1 and 2 give 2, and the last photo gives 5. The fourth photo gives nothing although
    // size 4 is usable, because its last size has no file and the parser does not step back to an
    // earlier one.
    const QJsonArray photos{photo(QJsonArray{size(1), size(2)}), photo(QJsonValue()), photo(QJsonArray{"x", 3}),
                            photo(QJsonArray{size(4), QJsonObject{{"@type", "photoSize"}}}),
                            photo(QJsonArray{size(5)})};
    EXPECT_EQ(idsOf(MyAlbumModel::photosOf({{"photos", photos}})), (QList<qint64>{2, 5}));
    EXPECT_TRUE(MyAlbumModel::photosOf({}).isEmpty());
}

class MyAlbumTest : public AccountStoreTest {};

TEST_F(MyAlbumTest, LoadsAtMostAHundredAndPagesThemInTheViewer)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    QJsonArray photos;
    // The reply carries 150 photos although 100 are requested, so the model has to cut the list
    // itself. Photo 1 has no sizes, so the ids run 1000, 1002, 1003 and on.
    for (int i = 0; i < 150; ++i)
        photos.append(photo(i == 1 ? QJsonArray{} : QJsonArray{size(1000 + i)}));
    fake.answer("getUserProfilePhotos", {{"@type", "chatPhotos"}, {"total_count", 150}, {"photos", photos}});
    MyAlbumModel album(client.get());
    album.setUserId(100);
    // Loading is already reported before load() is called, so the wait below cannot end before a
    // reply.
    EXPECT_TRUE(album.loading());
    album.load();
    ASSERT_TRUE(waitUntil([&] { return !album.loading(); }));
    const QJsonObject sent = fake.requestsOf("getUserProfilePhotos").at(0).request;
    EXPECT_EQ(sent.value("user_id").toInteger(), 100);
    EXPECT_EQ(sent.value("offset").toInteger(), 0);
    EXPECT_EQ(sent.value("limit").toInteger(), 100);
    ASSERT_EQ(album.count(), 100);
    // The photo without sizes is left out; indices count the shown ones.
    EXPECT_EQ(album.files().at(1).id, 1002);

    // The viewer pages the album from the tapped photo.
    FullImageViewerModel viewer;
    QVariantList noMessages;
    for (int i = 0; i < album.count(); ++i)
        noMessages << 0;
    viewer.open(0, noMessages, 1, album.photos());
    EXPECT_EQ(viewer.count(), 100);
    EXPECT_EQ(viewer.currentIndex(), 1);
    EXPECT_EQ(viewer.currentPage()->fileId(), 1002);
    QSignalSpy paged(&viewer, &FullImageViewerModel::pageRequested);
    // The key press is seen as a request for page 2; the test then sets that index itself.
    viewer.handleKey(Qt::Key_Right);
    ASSERT_EQ(paged.count(), 1);
    EXPECT_EQ(paged.at(0).at(0).toInt(), 2);
    viewer.setCurrentIndex(2);
    EXPECT_EQ(viewer.currentPage()->fileId(), 1003);
}

TEST_F(MyAlbumTest, AFailedLoadEndsWithAnEmptyAlbum)
{
    startWith({0}, 0, {{0, user(100, "Ann")}});
    fake.answer("getUserProfilePhotos", error(400, "USER_ID_INVALID"));
    MyAlbumModel album(client.get());
    album.load();
    ASSERT_TRUE(waitUntil([&] { return !album.loading(); }));
    EXPECT_EQ(album.count(), 0);
}
