// The image viewer's state: the pages and counter, the keys, the dismiss drag, the zoom about
// the pointer, and the save toasts.
#include "chat/media/full_image_viewer_model.h"
#include "chat/media/viewer_image.h"

#include "fake_downloads.h"
#include "support/test_files.h"
#include "support/test_wait.h"

#include <QAbstractItemModelTester>
#include <QImageReader>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Image = FullImageViewerModel::Image;

// Page i gets message id 100 + i and file id 10 + i, so a test can tell which of the two was used:
// page 1 is message 101 and file 11.
QList<Image> images(int n)
{
    QList<Image> list;
    for (int i = 0; i < n; ++i)
        list << Image{100 + i, 10 + i, {}};
    return list;
}

class FullImageViewerTest : public testing::Test {
protected:
    // Builds a model without a client and opens it on n pages. Unless a saver is passed, the
    // default one notes the file id and answers with saveResult without suspending. Each call
    // replaces the tester, so only the newest model is checked.
    std::unique_ptr<FullImageViewerModel> viewer(int n, int index, ImageSaveAction::Saver saver = {})
    {
        if (!saver)
            saver = [this](qint64 id) -> QCoro::Task<std::optional<QString>> {
                savedIds << id;
                co_return saveResult;
            };
        auto model = std::make_unique<FullImageViewerModel>(nullptr, downloads, saver);
        // Attached before open(), so the row changes made by opening are checked too. Fatal mode
        // stops the run at the first broken model rule.
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->open(0, images(n), index);
        return model;
    }

    FakeDownloads downloads;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QList<qint64> savedIds;
    std::optional<QString> saveResult;
};

} // namespace

TEST_F(FullImageViewerTest, OpensOnTheClampedPageWithACounterFromTwoPages)
{
    // An index outside the pages lands on the nearest one: 9 of 5 opens page 4 and -3 opens page
    // 0. With no pages at all the index is 0, although no row 0 exists.
    const struct {
        int count, index, opened;
        QString counter;
    } cases[] = {
        {5, 2, 2, "3 / 5"}, {5, 9, 4, "5 / 5"}, {5, -3, 0, "1 / 5"}, {1, 0, 0, ""}, {0, 3, 0, ""},
    };
    for (const auto &c : cases) {
        // Folds both inputs into one number: five pages at index -3 show up as 497.
        SCOPED_TRACE(c.count * 100 + c.index);
        auto model = viewer(c.count, c.index);
        EXPECT_EQ(model->rowCount(), c.count);
        EXPECT_EQ(model->currentIndex(), c.opened);
        EXPECT_EQ(model->counterVisible(), c.count >= 2);
        EXPECT_EQ(model->counterText(), c.counter);
    }
}

TEST_F(FullImageViewerTest, ArrowKeysMoveWithinThePagesAndEscapeCloses)
{
    auto model = viewer(3, 0);
    QSignalSpy moves(model.get(), &FullImageViewerModel::pageRequested);
    QSignalSpy closed(model.get(), &FullImageViewerModel::closed);
    // At the first page the left arrow is handled and nothing moves.
    EXPECT_TRUE(model->handleKey(Qt::Key_Left));
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_TRUE(model->handleKey(Qt::Key_Right));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0][0].toInt(), 1);
    EXPECT_EQ(moves[0][1].toInt(), 220);
    // Setting the page directly sends no pageRequested: the spy still holds one entry after the
    // next right arrow, which has nowhere to go.
    model->setCurrentIndex(2);
    EXPECT_EQ(model->counterText(), "3 / 3");
    EXPECT_TRUE(model->handleKey(Qt::Key_Right));
    EXPECT_EQ(moves.size(), 1);
    EXPECT_FALSE(model->handleKey(Qt::Key_Space));

    // Magnified: arrows are not handled and the drag does nothing; Escape still closes.
    model->currentPage()->setViewport(400, 300);
    // The point is the middle of the 400 x 300 viewport, magnified twofold.
    model->currentPage()->zoomBy(200, 150, 2);
    EXPECT_TRUE(model->zoomed());
    EXPECT_FALSE(model->handleKey(Qt::Key_Left));
    model->dragBy(300);
    EXPECT_EQ(model->dragOffset(), 0);
    EXPECT_TRUE(model->handleKey(Qt::Key_Escape));
    EXPECT_EQ(closed.size(), 1);

    // One page: the arrows are handled, nothing moves.
    auto single = viewer(1, 0);
    QSignalSpy singleMoves(single.get(), &FullImageViewerModel::pageRequested);
    EXPECT_TRUE(single->handleKey(Qt::Key_Right));
    EXPECT_TRUE(single->handleKey(Qt::Key_Left));
    EXPECT_TRUE(singleMoves.isEmpty());
}

TEST_F(FullImageViewerTest, ADismissDragClosesPastItsDistanceEitherWay)
{
    // The limit itself does not close: 110 springs back and 110.5 closes, with the sign making no
    // difference.
    const struct {
        double distance;
        bool closes;
    } cases[] = {{110, false}, {110.5, true}, {-110, false}, {-110.5, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.distance);
        auto model = viewer(2, 0);
        QSignalSpy closed(model.get(), &FullImageViewerModel::closed);
        // Two halves show that offsets add up: 55.25 + 55.25 = 110.5.
        model->dragBy(c.distance / 2);
        model->dragBy(c.distance / 2);
        EXPECT_DOUBLE_EQ(model->dragOffset(), c.distance);
        model->endDrag();
        EXPECT_EQ(closed.size(), c.closes ? 1 : 0);
        if (!c.closes)
            EXPECT_EQ(model->dragOffset(), 0);
    }
    // The fade: background to 15 % and the bar gone at 260 px; the bar stops taking input
    // past 85 % of it.
    auto model = viewer(2, 0);
    model->dragBy(130);
    // 130 is half of the 260 px fade: 1 - 0.85 * 0.5 = 0.575 for the background and 1 - 0.5 for
    // the bar.
    EXPECT_DOUBLE_EQ(model->backgroundOpacity(), 1 - 0.85 * 0.5);
    EXPECT_DOUBLE_EQ(model->barOpacity(), 0.5);
    EXPECT_TRUE(model->barInteractive());
    // The offset is now 530. Without a stop at 260 the background would come to about -0.73
    // instead of 0.15.
    model->dragBy(400);
    EXPECT_DOUBLE_EQ(model->backgroundOpacity(), 0.15);
    EXPECT_FALSE(model->barInteractive());
}

TEST(ImageViewerPage, ZoomKeepsThePointUnderThePointerWithinItsLimits)
{
    ImageViewerPage page(1, 2, {});
    page.setViewport(800, 600);
    QSignalSpy zoomed(&page, &ImageViewerPage::zoomedChanged);
    // The page point under (200, 150) stays there.
    auto pageAt = [&](double x, double y) {
        // Inverts screen = page * scale + pan. At scale 1.1 the pan must become (-20, -15) to hold
        // the point, since (200 + 20) / 1.1 = 200 and (150 + 15) / 1.1 = 150.
        return QPointF((x - page.panX()) / page.scale(), (y - page.panY()) / page.scale());
    };
    const QPointF before = pageAt(200, 150);
    page.scrollAt(200, 150, 120);
    EXPECT_DOUBLE_EQ(page.scale(), 1.1);
    EXPECT_NEAR(pageAt(200, 150).x(), before.x(), 1e-9);
    EXPECT_NEAR(pageAt(200, 150).y(), before.y(), 1e-9);
    // Only the step that leaves scale 1 is reported, carrying the new zoomed state.
    ASSERT_EQ(zoomed.size(), 1);
    EXPECT_TRUE(zoomed[0][0].toBool());

    // Up to 5 and no further; a step up at 5 changes nothing.
    for (int i = 0; i < 40; ++i)
        page.scrollAt(200, 150, 120);
    // Forty more steps would overshoot the limit, so an exact 5 shows the clamp at work.
    EXPECT_DOUBLE_EQ(page.scale(), 5);
    // Created once the limit is reached, so it counts only the refused step.
    QSignalSpy changes(&page, &ImageViewerPage::transformChanged);
    page.scrollAt(200, 150, 120);
    EXPECT_TRUE(changes.isEmpty());
    // A pan stays inside the magnified page.
    page.panBy(-10000, 10000);
    // At scale 5 the page is 4000 wide in an 800 viewport, so the horizontal pan runs from 800 -
    // 4000 = -3200 to 0. The downward pan stops at 0, where the top edges meet.
    EXPECT_DOUBLE_EQ(page.panX(), 800 * (1 - 5));
    EXPECT_DOUBLE_EQ(page.panY(), 0);

    // Down to 1 without a pan; a step down at 1 changes nothing.
    for (int i = 0; i < 40; ++i)
        page.scrollAt(600, 400, -120);
    EXPECT_DOUBLE_EQ(page.scale(), 1);
    // At scale 1 the page fills the viewport exactly, so a leftover pan would show a gap at an
    // edge.
    EXPECT_EQ(QPointF(page.panX(), page.panY()), QPointF(0, 0));
    EXPECT_FALSE(page.zoomed());
    changes.clear();
    page.scrollAt(600, 400, -120);
    EXPECT_TRUE(changes.isEmpty());
    // A horizontal-only scroll zooms in.
    page.scrollAt(600, 400, 0);
    EXPECT_DOUBLE_EQ(page.scale(), 1.1);
}

TEST_F(FullImageViewerTest, SavesThePageOnScreenAndToastsItsResult)
{
    // Without pages there is no file to save, and the saver must not be called.
    auto empty = viewer(0, 0);
    empty->saveCurrent();
    EXPECT_TRUE(savedIds.isEmpty());

    auto model = viewer(3, 1);
    // The spy has to exist before saveCurrent(): the default saver does not suspend, so the result
    // can arrive before that call returns. The check below therefore accepts a signal already
    // received as well as a later one.
    QSignalSpy finished(model->findChild<ImageSaveAction *>(), &ImageSaveAction::finished);
    saveResult = MediaSave::kDownloadFailed;
    model->saveCurrent();
    ASSERT_TRUE(finished.size() == 1 || finished.wait());
    // 11 is the file id of page 1, the page on screen; its message id would be 101.
    EXPECT_EQ(savedIds, QList<qint64>{11});
    EXPECT_EQ(finished[0][1].toString(), "Couldn't save: download_failed");
}

TEST_F(FullImageViewerTest, APageAsksForItsFileOnceAndALateAnswerIsDropped)
{
    auto model = viewer(2, 0);
    ImageViewerPage *first = model->currentPage();
    QSignalSpy pathed(first, &ImageViewerPage::pathChanged);
    model->loadPage(0);
    model->loadPage(0);
    // The second loadPage(0) comes while the first request is still pending and must not add
    // another.
    EXPECT_EQ(downloads.requested, QList<qint64>{10});
    downloads.finish(10, QStringLiteral("/cache/10.jpg"));
    EXPECT_TRUE(waitUntil([&] { return first->path() == "/cache/10.jpg"; }));
    EXPECT_EQ(pathed.size(), 1);
    // The second page's file arrives after the viewer is gone.
    model->loadPage(1);
    // The model goes while file 11 is still pending, so the answer below has no page left to
    // reach. The test passes if this causes neither a crash nor a new request.
    model.reset();
    tester.reset();
    downloads.finish(11, QStringLiteral("/cache/11.jpg"));
    EXPECT_EQ(downloads.requested, (QList<qint64>{10, 11}));
}

TEST(ViewerImage, LargePicturesDecodeScaledOrFailWithoutTakingTheProcessDown)
{
    TestFiles files;
    // The allocation limit is shared by the whole process, so the old value is kept and put back
    // for the tests that follow.
    const int limit = QImageReader::allocationLimit();
    // Far below what a full 20,000 x 20,000 decode needs.
    QImageReader::setAllocationLimit(64);
    const QImage bomb = ViewerImage::decodeFile(files.hugePng("bomb.png", 20000), {1920, 1080});
    const QImage photo = ViewerImage::decodeFile(files.image("wide.jpg", {4000, 3000}, "JPEG"), {1920, 1080});
    const QImage small = ViewerImage::decodeFile(files.image("small.png", {40, 30}, "PNG"), {1920, 1080});
    const QImage junk = ViewerImage::decodeFile(files.bytes("junk.jpg", QByteArray(64, 'x')), {1920, 1080});
    QImageReader::setAllocationLimit(limit);
    // Scaled to fit 1920 x 1080 with the proportions kept. Height decides in both cases: the
    // square becomes 1080 x 1080, and 4000 x 3000 shrinks by 1080 / 3000 = 0.36 to 1440 x 1080.
    EXPECT_EQ(bomb.size(), QSize(1080, 1080));
    EXPECT_EQ(photo.size(), QSize(1440, 1080));
    // Never enlarged.
    EXPECT_EQ(small.size(), QSize(40, 30));
    // Bytes that are no picture give a null image, which callers have to check for.
    EXPECT_TRUE(junk.isNull());
}
