// The image viewer over the scripted world: the chat's photos load around the tapped one,
// the pages download their files, the screen pages, zooms and closes, and saving writes
// numbered files into a temporary Downloads.
#include "chat/media/full_image_viewer_model.h"
#include "chat/media/media_save.h"
#include "chat/media/viewer_image.h"

#include "components/client_context.h"
#include "components/view_fixture.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/fake_td.h"
#include "support/scripted_client.h"
#include "support/test_wait.h"
#include "tdlib/td_client.h"
#include "tdlib/td_image_loader.h"
#include "world_builder.h"
#include "world_ids.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

// No dialog on this machine: saving goes into the test's Downloads.
class DownloadsOnly : public MediaSave::Services {
public:
    explicit DownloadsOnly(QString folder) : m_folder(std::move(folder)) {}
    bool hasSaveDialog() const override { return false; }
    // Required by the interface; it answers with no path, as if nothing had been chosen.
    QCoro::Task<std::optional<QString>> askSavePath(QString, QString, QStringList) override { co_return std::nullopt; }
    std::optional<QString> downloadsFolder() const override { return m_folder; }

private:
    QString m_folder;
};

// Runs a real TdClient against the scripted world. The file center refers to the client and the
// downloads refer to the center, so they are built in that order and taken down in reverse. The
// downloads and save services are also published through process-wide pointers that do not own
// them.
class FullImageViewerWorldTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Loaded before the client starts, so that its first requests already meet the scripted
        // data.
        fake.world().load(standardWorld());
        client = std::make_unique<TdClient>(scriptedClientOptions(prefs, dir.path()));
        awaitTask(client->start());
        // The end of start() is not taken as enough; the folder update must also have come through
        // before the tests send queries.
        ASSERT_TRUE(waitUntil([&] { return client->latestChatFoldersUpdate().has_value(); }));
        center = std::make_unique<TdFileCenter>(*client);
        downloads = std::make_unique<TdFileDownloads>(*center);
        QDir(dir.path()).mkpath(QStringLiteral("Downloads"));
        services = std::make_unique<DownloadsOnly>(dir.filePath(QStringLiteral("Downloads")));
        FileDownloads::setShared(downloads.get());
        MediaSave::setServices(services.get());
        // The QML test hands its viewer only a chat id and message ids, so the client has to be
        // installed on the engine before that component is created.
        ClientContext::install(*view->engine(), client.get());

        // The chat's photos, oldest first.
        const QJsonObject found
            = awaitTask(client->query({{"@type", "searchChatMessages"},
                                       {"chat_id", world::kDanaChat},
                                       {"query", ""},
                                       {"from_message_id", 0},
                                       {"offset", 0},
                                       {"limit", 100},
                                       {"filter", QJsonObject{{"@type", "searchMessagesFilterPhoto"}}}}));
        // The search answers newest first, so prepending each id yields the oldest-first order in
        // which the viewer lists its pages.
        for (const QJsonValue &m : found["messages"].toArray())
            photoIds.prepend(m["id"].toInteger());
        // The tests open photos 1 and 2 and page to their neighbours, which takes at least three.
        ASSERT_GE(photoIds.size(), 3);
    }
    void TearDown() override
    {
        // The view goes first because its items may still use the client and the downloads. The
        // shared pointers are cleared next, before the downloads they refer to are destroyed.
        view.reset();
        MediaSave::setServices(nullptr);
        FileDownloads::setShared(nullptr);
        downloads.reset();
        center.reset();
        // TearDown also runs after a SetUp that stopped early, when there may be no client yet.
        if (client)
            client->shutdown();
        ViewTest::TearDown();
    }

    QStringList saved() const
    {
        // Sorted by name, so expectations do not depend on the order of writing.
        return QDir(dir.filePath(QStringLiteral("Downloads"))).entryList(QDir::Files, QDir::Name);
    }

    FakeTdControl &fake = fakeTd();
    QTemporaryDir dir;
    std::unique_ptr<TdClient> client;
    std::unique_ptr<TdFileCenter> center;
    std::unique_ptr<TdFileDownloads> downloads;
    std::unique_ptr<DownloadsOnly> services;
    QList<qint64> photoIds;
};

} // namespace

TEST_F(FullImageViewerWorldTest, LoadsTheChatsPhotosAroundTheTappedOneAndSavesNumbered)
{
    FullImageViewerModel viewer(client.get(), *downloads,
                                [this](qint64 id) { return MediaSave::saveImageToDevice(*downloads, *services, id); });
    QAbstractItemModelTester tester(&viewer, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The conversation hands over the one photo it has loaded.
    const qint64 tapped = photoIds.at(1);
    QSignalSpy loaded(&viewer, &FullImageViewerModel::photosLoaded);
    // The file id is handed over as 0, so the download further down can only work if the search
    // filled in the real one.
    viewer.open(world::kDanaChat, {{tapped, 0, {}}}, 0);
    ASSERT_TRUE(loaded.size() == 1 || loaded.wait());
    ASSERT_EQ(viewer.count(), photoIds.size());
    // The photo was opened at index 0 and moves to 1 because an older one was put in front of it;
    // the page itself must stay the same.
    EXPECT_EQ(viewer.currentIndex(), 1);
    EXPECT_EQ(viewer.currentPage()->messageId(), tapped);
    for (int i = 0; i < viewer.count(); ++i)
        EXPECT_EQ(viewer.index(i).data(FullImageViewerModel::MessageIdRole).toLongLong(), photoIds.at(i));
    const QList<FakeTdRequest> searches = fake.requestsOf("searchChatMessages");
    ASSERT_FALSE(searches.isEmpty());
    // The search starts from the tapped message instead of the newest one, so its neighbours are
    // found however old it is.
    EXPECT_EQ(searches.last().request["from_message_id"].toInteger(), tapped);
    EXPECT_EQ(searches.last().request["filter"]["@type"].toString(), "searchMessagesFilterPhoto");

    // The page on screen brings its file; the next one only when it comes into view.
    viewer.loadPage(viewer.currentIndex());
    ASSERT_TRUE(waitUntil([&] { return !viewer.currentPage()->path().isEmpty(); }));
    EXPECT_TRUE(QFileInfo(viewer.currentPage()->path()).isFile());
    QSignalSpy saves(viewer.findChild<ImageSaveAction *>(), &ImageSaveAction::finished);
    // The same photo is saved three times. Waiting for each result lets the next save find the
    // earlier file in place and choose another number.
    for (int i = 0; i < 3; ++i) {
        viewer.saveCurrent();
        ASSERT_TRUE(waitUntil([&] { return saves.size() == i + 1; }));
        EXPECT_EQ(saves.last().at(1).toString(), "Image saved");
    }
    const QString name = QFileInfo(viewer.currentPage()->path()).fileName();
    const QString stem = MediaSave::stem(name);
    const QString ext = MediaSave::extension(name);
    // The plain name was written first but sorts last, because the space in " (1)" comes before
    // the dot of the extension.
    EXPECT_EQ(saved(), (QStringList{stem + " (1)." + ext, stem + " (2)." + ext, name}));
}

TEST_F(FullImageViewerWorldTest, ReachingTheFirstOrLastPageLoadsThePhotosBeyondIt)
{
    FullImageViewerModel viewer(client.get(), *downloads, {});
    QAbstractItemModelTester tester(&viewer, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // One photo on each side of the tapped one: photos 1, 2 and 3 are loaded at first, which
    // leaves photo 0 to be reached by paging.
    viewer.setSearchWindow(1);
    const qint64 tapped = photoIds.at(2);
    viewer.open(world::kDanaChat, {{tapped, 0, {}}}, 0);
    ASSERT_TRUE(waitUntil([&] { return !viewer.loadingPhotos(); }));
    ASSERT_EQ(viewer.count(), 3);
    // Paging to the first page brings the older photos, one window at a time; the page on
    // screen stays the same photo.
    while (viewer.currentIndex() != 0 || viewer.loadingPhotos()) {
        // Older photos are put in front, which moves the current index up from 0 again. The loop
        // thus goes on until a load at the first page adds nothing and the index stays at 0.
        if (!viewer.loadingPhotos())
            viewer.setCurrentIndex(0);
        ASSERT_TRUE(waitUntil([&] { return !viewer.loadingPhotos(); }));
    }
    EXPECT_EQ(viewer.currentPage()->messageId(), photoIds.first());
    viewer.setCurrentIndex(viewer.count() - 1);
    // Waits for the full count as well, since having no load under way does not prove that the
    // newer photos came.
    ASSERT_TRUE(waitUntil([&] { return !viewer.loadingPhotos() && viewer.count() == photoIds.size(); }));
    QList<qint64> shown;
    for (int i = 0; i < viewer.count(); ++i)
        shown << viewer.index(i).data(FullImageViewerModel::MessageIdRole).toLongLong();
    EXPECT_EQ(shown, photoIds);
    // Once an end gave nothing more, visiting it again asks nothing.
    ASSERT_TRUE(waitUntil([&] { return !viewer.loadingPhotos(); }));
    viewer.setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return !viewer.loadingPhotos(); }));
    viewer.setCurrentIndex(viewer.count() - 1);
    ASSERT_TRUE(waitUntil([&] { return !viewer.loadingPhotos(); }));
    // Counted only after both ends were visited and settled, so a further search would have to
    // come from the two visits below.
    const qsizetype searches = fake.requestsOf("searchChatMessages").size();
    viewer.setCurrentIndex(0);
    viewer.setCurrentIndex(viewer.count() - 1);
    EXPECT_FALSE(viewer.loadingPhotos());
    EXPECT_EQ(fake.requestsOf("searchChatMessages").size(), searches);
}

TEST_F(FullImageViewerWorldTest, TheScreenPagesZoomsSavesAndCloses)
{
    auto *component = new QQmlComponent(view->engine());
    // A small host for the viewer: its required properties are filled from the map given to
    // showIn(), and closedCount turns the finished signal into a number that C++ can read. It
    // starts with a single message id, so index 0 is the tapped photo.
    component->setData(R"(
import QtQuick
import Vesk.Chat.Media
Item {
    id: page
    required property var ids
    required property real chatId
    property int closedCount: 0
    FullImageViewer {
        objectName: "viewer"
        anchors.fill: parent
        chatId: page.chatId
        messageIds: page.ids
        startIndex: 0
        onFinished: page.closedCount++
    }
}
)",
                       QUrl(QStringLiteral("qrc:/test/Viewer.qml")));
    QQuickItem *root = quicktest::showIn(
        view.get(), component, {{"ids", QVariantList{photoIds.at(1)}}, {"chatId", world::kDanaChat}}, {800, 600});
    ASSERT_TRUE(root);
    auto *viewer = find("viewer")->property("viewer").value<FullImageViewerModel *>();
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(waitUntil([&] { return viewer->count() == photoIds.size(); }));
    EXPECT_EQ(viewer->currentIndex(), 1);
    // Several pages can have a picture item at the same time. The one on screen is found by its
    // centre in scene coordinates, and the result is null while no centre lies within the window,
    // so callers check it first.
    auto picture = [&] {
        for (QQuickItem *item : quicktest::findAll(view->contentItem(), "imageViewerPicture")) {
            auto *image = qobject_cast<ViewerImage *>(item);
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            if (image && centre.x() > 0 && centre.x() < view->width())
                return image;
        }
        return static_cast<ViewerImage *>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return picture() && picture()->status() == ViewerImage::Ready; }));
    EXPECT_EQ(find("imageViewerCounter")->property("visible").toBool(), true);
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("image-viewer-800"), *theme);

    // A short vertical drag moves the page and springs back on release.
    const QPoint start = quicktest::centreOf(picture());
    QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
    // Moves in steps, as a hand would, and stops at 60 px, well below the 110 px past which a
    // release closes the viewer.
    for (int dy = 10; dy <= 60; dy += 10)
        QTest::mouseMove(view.get(), start + QPoint(0, dy));
    // Asks for more than 20 instead of the full 60, since part of the movement may be used up
    // before the drag is recognised.
    EXPECT_TRUE(waitUntil([&] { return viewer->dragOffset() > 20; }));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start + QPoint(0, 60));
    EXPECT_TRUE(waitUntil([&] { return viewer->dragOffset() == 0; }));
    EXPECT_EQ(root->property("closedCount").toInt(), 0);

    // The right arrow moves one page on.
    QTest::keyClick(view.get(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return viewer->currentIndex() == 2; }));
    // The wheel position below is taken from this picture, so the new page must have arrived and
    // be decoded.
    ASSERT_TRUE(waitUntil([&] { return picture() && picture()->status() == ViewerImage::Ready; }));

    // A wheel step up over the picture magnifies it; the arrows then do nothing.
    const QPoint at = quicktest::centreOf(picture());
    // An angle of 120 is one notch of an ordinary wheel. The event is built by hand and sent
    // straight to the window.
    QWheelEvent wheel(at, view->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    ASSERT_TRUE(waitUntil([&] { return viewer->zoomed(); }));
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->currentIndex(), 2);

    view->resize(1920, 1080);
    // The larger window may call for a new decode, so the screenshot waits until the picture is
    // ready again.
    ASSERT_TRUE(waitUntil([&] { return picture() && picture()->status() == ViewerImage::Ready; }));
    quicktest::shotBoth(view.get(), QStringLiteral("chat_media"), QStringLiteral("image-viewer-1920-zoomed"), *theme);

    // The save button writes the page's photo into Downloads.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, quicktest::centreOf(find("imageViewerSave")));
    // The click only starts the save, so the folder is polled until the file appears.
    ASSERT_TRUE(waitUntil([&] { return saved().size() == 1; }));

    // Escape closes, zoomed or not.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    // The page is still magnified here, so this covers Escape in the zoomed state; the count of
    // one also rules out a second finished signal.
    EXPECT_TRUE(waitUntil([&] { return root->property("closedCount").toInt() == 1; }));
}
