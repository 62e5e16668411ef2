// The image editor: the crop's rules, the marks and undo, turning, the written result (its
// size, format, place and mode, removed when nobody takes it) and pictures it cannot edit.
#include "chat/media/edited_image_files.h"
#include "chat/media/image_edit_model.h"

#include "platform/preferences.h"
#include "support/quick_view.h"
#include "support/test_files.h"
#include "support/test_wait.h"

#include "theme/theme_controller.h"
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using Drag = ImageEditModel::Drag;

// Gives each test its own output folder and helpers that hide the waiting: a model loads and
// writes in the background, so editorOf() and finish() return only once that work has ended.
class ImageEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(out.isValid());
        // Only named here, not created, so the folder and its mode that a test finds later are the
        // work of the code under test.
        folder = out.path() + QStringLiteral("/edited");
        EditedImageFiles::setDirectoryForTests(folder);
    }
    void TearDown() override
    {
        // A write still running in the pool could otherwise outlast the folder set for this test,
        // so the pool is drained before the setting is dropped.
        QThreadPool::globalInstance()->waitForDone();
        EditedImageFiles::setDirectoryForTests({});
    }

    // An editor over a picture of the size, laid out on a canvas of the same size (one screen
    // pixel per image pixel) unless told otherwise.
    std::unique_ptr<ImageEditModel> editor(QSize size, bool avatar, QSizeF canvas = {})
    {
        return editorOf(files.image(QStringLiteral("p%1x%2.png").arg(size.width()).arg(size.height()), size, "png"),
                        avatar, canvas.isEmpty() ? QSizeF(size) : canvas);
    }
    std::unique_ptr<ImageEditModel> editorOf(const QString &path, bool avatar, QSizeF canvas = {800, 600})
    {
        auto model = std::make_unique<ImageEditModel>();
        // Mode and canvas come before the path, because setting the path starts the load, and the
        // first crop depends on the mode.
        model->setAvatarMode(avatar);
        model->setViewport(canvas);
        model->setPath(path);
        // A failed load ends the wait too, so callers check for Ready or Failed themselves.
        EXPECT_TRUE(waitUntil([&] { return model->loadState() != ImageEditModel::Loading; }));
        return model;
    }
    // Returns the path of the written file, or an empty string if done() ended in an error. The
    // spy is set up before done(), so an immediate result is not missed.
    static QString finish(ImageEditModel &model)
    {
        QSignalSpy done(&model, &ImageEditModel::finished);
        model.done();
        // An error text counts only when nothing is being processed, so that a text shown during
        // the work does not end the wait early.
        EXPECT_TRUE(
            waitUntil([&] { return !done.isEmpty() || (!model.processing() && !model.errorText().isEmpty()); }));
        return done.isEmpty() ? QString() : done.first().first().toString();
    }
    // Also empty when the folder was never created.
    QStringList written() const { return QDir(folder).entryList(QDir::Files); }

    TestFiles files;
    QTemporaryDir out;
    QString folder;
};

} // namespace

TEST_F(ImageEditTest, AvatarModeStartsOnTheCentredSquareWithTheCropToolOnly)
{
    auto model = editor({400, 300}, true);
    ASSERT_EQ(model->loadState(), ImageEditModel::Ready);
    // The largest square has the picture's height, 300, and is centred: (400 - 300) / 2 = 50.
    EXPECT_EQ(model->crop(), QRectF(50, 0, 300, 300));
    model->setTool(ImageEditModel::Draw);
    // The request for another tool is ignored, not reported as an error.
    EXPECT_EQ(model->tool(), ImageEditModel::Crop);
    // A turn is refused: the picture and the crop stay.
    model->rotateRight();
    EXPECT_FALSE(model->processing());
    EXPECT_EQ(model->imageSize(), QSize(400, 300));
    EXPECT_EQ(ImageEditModel::defaultCrop({400, 300}, false), QRectF(0, 0, 400, 300));
}

TEST_F(ImageEditTest, CropDragsKeepTheLeastSizeAndStayInsideThePicture)
{
    // Each row makes one drag from a known crop. A free crop refuses a drag that makes it too
    // small: 100 - 20 = 80 wide and 100 - 15 = 85 high both leave it as it was. An edge of the
    // picture shortens the drag instead: a corner at 250 moved by 300 stops at 400, giving a width
    // of 350.
    const struct {
        const char *name;
        QSize image;
        bool avatar;
        QRectF start; // empty: the default crop
        // A move keeps the size and limits the position: x = 100 + 500 stops at 400 - 200 = 200,
        // and y = 100 - 500 stops at 0.
        Drag drag;
        // In avatar mode the larger of the two distances sets the side and the opposite corner
        // stays: (60, 100) turns 300 into 200 with the bottom right still at (350, 300). A drag of
        // 290 would leave a side of 10, so it stops at 90, with the top left at (260, 210).
        QPointF delta;
        // A picture of 80 x 60 is already below the least size, so its crop is expected back
        // unchanged; its avatar square is 60 wide and starts at (80 - 60) / 2 = 10.
        QRectF expected;
    } cases[] = {
        {"corner resizes", {400, 300}, false, {}, Drag::TopLeft, {30, 20}, {30, 20, 370, 280}},
        {"below the least width is dropped",
         {400, 300},
         false,
         {0, 0, 100, 300},
         Drag::BottomRight,
         {-20, 0},
         {0, 0, 100, 300}},
        {"below the least height is dropped",
         {400, 300},
         false,
         {0, 0, 400, 100},
         Drag::TopLeft,
         {0, 15},
         {0, 0, 400, 100}},
        {"corner past the edge is clamped",
         {400, 300},
         false,
         {50, 50, 200, 200},
         Drag::BottomRight,
         {300, 300},
         {50, 50, 350, 250}},
        {"move stops at the edge keeping its size",
         {400, 300},
         false,
         {100, 100, 200, 100},
         Drag::Move,
         {500, -500},
         {200, 0, 200, 100}},
        {"avatar square stays square, clamped", {400, 300}, true, {}, Drag::BottomRight, {40, 10}, {50, 0, 300, 300}},
        {"avatar top-left keeps the opposite corner",
         {400, 300},
         true,
         {},
         Drag::TopLeft,
         {60, 100},
         {150, 100, 200, 200}},
        {"avatar never below the least side", {400, 300}, true, {}, Drag::TopLeft, {290, 290}, {260, 210, 90, 90}},
        {"a small picture is never re-cropped", {80, 60}, false, {}, Drag::TopLeft, {5, 5}, {0, 0, 80, 60}},
        {"a small avatar keeps its square", {80, 60}, true, {}, Drag::BottomRight, {30, 30}, {10, 0, 60, 60}},
        {"a small picture cannot be moved out of shape", {80, 60}, false, {}, Drag::Move, {10, 10}, {0, 0, 80, 60}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto model = editor(c.image, c.avatar);
        ASSERT_EQ(model->loadState(), ImageEditModel::Ready);
        // Rows with a start of their own all use the free crop, since these two drags could not
        // produce any rectangle in avatar mode.
        if (!c.start.isEmpty()) {
            // Reach the start by a drag of the crop's bottom-right corner from the whole picture.
            model->updateCrop(Drag::BottomRight, c.start.bottomRight() - model->crop().bottomRight());
            // Done second, when the bottom-right corner is in place, so this drag fixes the final
            // size.
            model->updateCrop(Drag::TopLeft, c.start.topLeft() - model->crop().topLeft());
            // If one of the preparing drags were refused, the row would test something other than
            // its name says.
            ASSERT_EQ(model->crop(), c.start);
        }
        model->updateCrop(c.drag, c.delta);
        EXPECT_EQ(model->crop(), c.expected);
    }
}

TEST_F(ImageEditTest, GesturesFollowTheScreenMappingAndTheHandles)
{
    // 400 x 300 on an 800 x 800 canvas: drawn at 800 x 600 from y = 100, two screen pixels each.
    auto model = editor({400, 300}, false, {800, 800});
    EXPECT_EQ(model->imageRect(), QRectF(0, 100, 800, 600));
    // Image pixels per screen pixel, the inverse of the twofold enlargement.
    EXPECT_DOUBLE_EQ(model->displayFactor(), 0.5);
    // The offset of the drawn picture comes off first: (400 - 0) * 0.5 = 200 and (400 - 100) * 0.5
    // = 150.
    EXPECT_EQ(model->toImagePoint({400, 400}), QPointF(200, 150));
    // y = 50 lies in the empty band above the picture, which starts at 100, so there is no image
    // point to return.
    EXPECT_FALSE(model->toImagePoint({400, 50}));
    EXPECT_FALSE(model->toImagePoint({800, 400})) << "the right edge is outside";
    // A handle reaches beyond its exact corner: this point is 15 screen pixels from (0, 100) in
    // both directions and still takes hold of it, as the next one does at (800, 700).
    EXPECT_EQ(model->hitCrop({15, 115}), Drag::TopLeft);
    EXPECT_EQ(model->hitCrop({785, 685}), Drag::BottomRight);
    EXPECT_EQ(model->hitCrop({400, 400}), Drag::Move);

    // Dragging the top-left handle by 100 screen pixels moves the corner by 50 image pixels.
    model->panStart({10, 110});
    model->panUpdate({110, 210});
    model->panUpdate({110, 5}); // outside: ignored, the last point stays
    model->panEnd();
    // The corner moved inwards by 50 on both axes, so the size falls to 400 - 50 by 300 - 50.
    EXPECT_EQ(model->crop(), QRectF(50, 50, 350, 250));
    model->resetCrop();
    EXPECT_EQ(model->crop(), QRectF(0, 0, 400, 300));
}

TEST_F(ImageEditTest, MarksTextAndUndo)
{
    auto model = editor({400, 300}, false, {800, 800});
    QSignalSpy asked(model.get(), &ImageEditModel::textRequested);

    model->setTool(ImageEditModel::Draw);
    model->panStart({100, 200});
    model->panUpdate({120, 220});
    model->panEnd();
    ASSERT_EQ(model->strokes().size(), 1);
    EXPECT_EQ(model->strokes()[0].color, ImageEditModel::kDrawColor);
    EXPECT_DOUBLE_EQ(model->strokes()[0].width, 8 * 0.5) << "stored in image pixels";
    // The press at (100, 200) becomes (100 * 0.5, (200 - 100) * 0.5) = (50, 50), and the move to
    // (120, 220) becomes (60, 60).
    EXPECT_EQ(model->strokes()[0].points, (QList<QPointF>{{50, 50}, {60, 60}}));

    // A press outside the picture does nothing, with the text tool too.
    model->setTool(ImageEditModel::Text);
    model->panStart({400, 20});
    EXPECT_TRUE(asked.isEmpty());
    // The refused press left no place for a label, so a text that arrives anyway is dropped.
    model->addText(QStringLiteral("ignored"));
    EXPECT_TRUE(model->labels().isEmpty());
    // Blank text adds nothing; a text sits with its corner at the press.
    model->panStart({200, 300});
    model->addText(QStringLiteral("   "));
    EXPECT_TRUE(model->labels().isEmpty());
    model->panStart({200, 300});
    model->addText(QStringLiteral("  Hello  "));
    // Both presses inside the picture asked for a text, the one answered with blanks included; the
    // press outside did not.
    ASSERT_EQ(asked.size(), 2);
    ASSERT_EQ(model->labels().size(), 1);
    // The spaces around the text are cut off before it is stored.
    EXPECT_EQ(model->labels()[0].text, "Hello");
    EXPECT_EQ(model->labels()[0].position, QPointF(100, 100));
    // Kept in image pixels like the stroke widths: 11 here is 22 on the screen.
    EXPECT_DOUBLE_EQ(model->labels()[0].size, 11);

    model->setTool(ImageEditModel::Mask);
    model->panStart({300, 300});
    // A press released without a move still makes a stroke, so a single click covers a spot.
    model->panEnd();
    ASSERT_EQ(model->strokes().size(), 2);
    EXPECT_EQ(model->strokes()[1].color, QColor(Qt::black));
    EXPECT_DOUBLE_EQ(model->strokes()[1].width, 34 * 0.5);

    // The label goes first, then the strokes from the last.
    EXPECT_TRUE(model->canUndo());
    // Undo goes by kind and not by time: the mask stroke was drawn after the label, yet the label
    // is removed first.
    model->undo();
    EXPECT_TRUE(model->labels().isEmpty());
    EXPECT_EQ(model->strokes().size(), 2);
    model->undo();
    ASSERT_EQ(model->strokes().size(), 1);
    EXPECT_EQ(model->strokes()[0].color, ImageEditModel::kDrawColor);
    model->undo();
    EXPECT_FALSE(model->canUndo());
    // Undo with nothing left has to be accepted quietly.
    model->undo();
}

TEST_F(ImageEditTest, TurningDropsTheMarksAndFourTurnsGiveThePictureBack)
{
    // PNG keeps pixels exactly, so the corner and the final picture can be compared without a
    // tolerance.
    QImage start(120, 90, QImage::Format_RGB32);
    start.fill(Qt::white);
    start.setPixel(0, 0, qRgb(255, 0, 0)); // the top-left corner is red
    const QString path = files.path(QStringLiteral("turn.png"));
    ASSERT_TRUE(start.save(path));
    auto model = editorOf(path, false);
    model->setTool(ImageEditModel::Draw);
    // The canvas is 800 x 600 here, not the picture's own 120 x 90, so the image point is
    // converted to a screen position before the press.
    model->panStart(model->toScreenPoint({10, 10}));
    model->panEnd();
    ASSERT_TRUE(model->canUndo());

    model->rotateRight();
    // The turn is done in the background; size, crop and image are read only after processing has
    // ended.
    ASSERT_TRUE(waitUntil([&] { return !model->processing(); }));
    EXPECT_EQ(model->imageSize(), QSize(90, 120));
    // The crop is set anew to the whole turned picture, as the old rectangle would not fit the
    // swapped sides.
    EXPECT_EQ(model->crop(), QRectF(0, 0, 90, 120));
    EXPECT_FALSE(model->canUndo());
    // A clockwise turn takes (x, y) to (height - 1 - y, x), so (0, 0) of a picture 90 high goes to
    // (89, 0).
    EXPECT_EQ(model->image().pixel(89, 0), qRgb(255, 0, 0)) << "clockwise: the top-left goes to the top-right";
    for (int i = 0; i < 3; ++i) {
        model->rotateRight();
        ASSERT_TRUE(waitUntil([&] { return !model->processing(); }));
    }
    // Images of different formats never compare equal, so the result is brought to the format of
    // the start picture first.
    EXPECT_EQ(model->image().convertToFormat(QImage::Format_RGB32), start);
}

TEST_F(ImageEditTest, DoneWritesTheCropWithItsMarksIntoThePrivateFolder)
{
    auto model = editor({400, 300}, false);
    // Leaves fractions on purpose: 400 - 299.6 = 100.4 and 300 - 200.4 = 99.6.
    model->updateCrop(Drag::BottomRight, {-299.6, -200.4});
    EXPECT_EQ(model->crop().size(), QSizeF(100.4, 99.6));
    model->setTool(ImageEditModel::Mask);
    // The canvas equals the picture here, so this press is image point (50, 50), and the crop
    // starts at (0, 0), which gives the same point in the result.
    model->panStart({50, 50});
    model->panEnd();

    const QString path = finish(*model);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.endsWith(".jpg"));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("vesk_edit_"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(EditedImageFiles::owns(path));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The file may be read and written by its owner alone, and the folder below entered by its
    // owner alone; the mask leaves out the bits for the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage result = reader.read();
    // The written size is in whole pixels: 100.4 goes down and 99.6 goes up.
    EXPECT_EQ(result.size(), QSize(100, 100));
    // JPEG alters colours slightly, so both checks use bounds. The spot is 34 wide around (50,
    // 50), which leaves (95, 95) well outside it.
    EXPECT_LT(qGray(result.pixel(50, 50)), 40) << "the obscuring stroke is in the result";
    EXPECT_GT(qBlue(result.pixel(95, 95)), 150) << "the picture outside it";

    // A second edit gets another name; releasing removes only the folder's own files.
    const QString second = finish(*model);
    // The name must be new each time, or a second edit would overwrite a result already handed to
    // someone.
    EXPECT_NE(second, path);
    EditedImageFiles::release(path);
    EXPECT_FALSE(QFile::exists(path));
    const QString foreign = files.image(QStringLiteral("foreign.png"), {4, 4}, "png");
    EditedImageFiles::release(foreign);
    EXPECT_TRUE(QFile::exists(foreign));
}

TEST_F(ImageEditTest, AvatarDoneWritesAPngAndAClosedEditorLeavesNoFile)
{
    auto avatar = editor({400, 300}, true);
    const QString path = finish(*avatar);
    EXPECT_TRUE(path.endsWith(".png"));
    EXPECT_EQ(QImageReader(path).format(), "png");
    // The side of the centred square, at the picture's own resolution.
    EXPECT_EQ(QImageReader(path).size(), QSize(300, 300));

    // Closing asks for nothing to be written.
    QSignalSpy closed(avatar.get(), &ImageEditModel::closed);
    QSignalSpy done(avatar.get(), &ImageEditModel::finished);
    avatar->close();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(done.isEmpty());

    // An editor gone while its result is written leaves nothing behind. On a busy machine the
    // writing can end before the editor goes; then the result went out to whoever listened,
    // whose file it is.
    auto gone = editor({400, 300}, false);
    QSignalSpy handedOver(gone.get(), &ImageEditModel::finished);
    // The editor is destroyed right after the write is started, so the result normally has nobody
    // left to take it.
    gone->done();
    gone.reset();
    // Waits for the writing itself; the removal may come slightly later, which is why the last
    // check polls.
    QThreadPool::globalInstance()->waitForDone();
    if (!handedOver.isEmpty()) {
        EditedImageFiles::release(handedOver.first().first().toString());
    }
    // Only the avatar's file from the first part remains, as it was handed over and not released.
    EXPECT_TRUE(waitUntil([&] { return written() == QStringList{QFileInfo(path).fileName()}; }));
}

TEST_F(ImageEditTest, PicturesItCannotEditGiveAClearErrorAndHugeOnesAreScaled)
{
    // The name says PNG but the bytes are text, so the load must fail on the content.
    auto text = editorOf(files.bytes(QStringLiteral("notes.png"), "just some text, not a picture"), false);
    EXPECT_EQ(text->loadState(), ImageEditModel::Failed);
    EXPECT_FALSE(text->errorText().isEmpty());
    QSignalSpy done(text.get(), &ImageEditModel::finished);
    // With no picture loaded, both calls do nothing: no processing starts, no signal is sent and
    // no file is written.
    text->done();
    text->rotateRight();
    EXPECT_FALSE(text->processing());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(written().isEmpty());

    auto missing = editorOf(files.path(QStringLiteral("nowhere.jpg")), true);
    // A path without a file must end in Failed, not stay in Loading, where the editor would wait
    // for ever.
    EXPECT_EQ(missing->loadState(), ImageEditModel::Failed);

    auto huge = editorOf(files.hugePng(QStringLiteral("huge.png"), 20000), true);
    ASSERT_EQ(huge->loadState(), ImageEditModel::Ready);
    const QSize size = huge->imageSize();
    EXPECT_LE(qint64(size.width()) * size.height(), ImageEditModel::kMaxPixels);
    // The picture is square, so equal sides show that the scaling kept its proportions.
    EXPECT_EQ(size.width(), size.height());
    EXPECT_LE(huge->preview().width(), 2560);
}

TEST_F(ImageEditTest, TheEditorScreenDrawsUndoesAndHandsTheResultOver)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // A fixed appearance held in memory keeps the screenshots independent of the machine's
    // settings.
    prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
    ThemeController theme(prefs);
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    // The painter is a temporary, so painting has ended by the time the picture is saved.
    QPainter(&picture).fillRect(QRect(300, 200, 600, 400), QColor(240, 200, 60));
    const QString path = files.path(QStringLiteral("screen.jpg"));
    ASSERT_TRUE(picture.save(path));

    for (const bool avatar : {false, true}) {
        SCOPED_TRACE(avatar);
        QuickView view;
        QQuickItem *root = view.show(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Chat/Media/ImageEditView.qml")),
                                     {{"path", path}, {"avatarMode", avatar}}, {800, 600});
        ASSERT_TRUE(root);
        auto *model = qvariant_cast<ImageEditModel *>(root->property("model"));
        ASSERT_TRUE(model);
        ASSERT_TRUE(waitUntil([&] { return model->loadState() == ImageEditModel::Ready; }));
        // The avatar screen leaves out the tools that its model would refuse anyway.
        EXPECT_EQ(view.find("imageEditToolDraw", true) != nullptr, !avatar);
        EXPECT_EQ(view.find("imageEditRotate", true) != nullptr, !avatar);
        EXPECT_FALSE(view.find<QQuickItem>("imageEditUndo")->isEnabled());
        const QString name = avatar ? QStringLiteral("image-editor-avatar") : QStringLiteral("image-editor");
        if (!avatar) {
            // A brush stroke across the picture, then undone by the button.
            view.click(view.find("imageEditToolDraw"));
            EXPECT_EQ(model->tool(), ImageEditModel::Draw);
            QQuickItem *canvas = view.find("imageEditCanvas");
            // Starts 80 px left of the middle; eight steps of (20, 6) end at (160, 48) from there,
            // so the stroke crosses the centre.
            const QPoint from = canvas->mapToScene(QPointF(canvas->width() / 2 - 80, canvas->height() / 2)).toPoint();
            QTest::mousePress(view.window(), Qt::LeftButton, {}, from);
            for (int step = 1; step <= 8; ++step)
                QTest::mouseMove(view.window(), from + QPoint(step * 20, step * 6));
            QTest::mouseRelease(view.window(), Qt::LeftButton, {}, from + QPoint(160, 48));
            ASSERT_EQ(model->strokes().size(), 1);
            // One stroke with several points shows that the moves were joined to the press and did
            // not start strokes of their own.
            EXPECT_GT(model->strokes()[0].points.size(), 1);
            EXPECT_TRUE(view.find<QQuickItem>("imageEditUndo")->isEnabled());
            view.shotBoth(QStringLiteral("chat_media"), name + QStringLiteral("-800"), theme);
            view.click(view.find("imageEditUndo"));
            EXPECT_FALSE(model->canUndo());
            // The text tool asks for the text in its dialog and places it where it was pressed.
            view.click(view.find("imageEditToolText"));
            view.click(canvas);
            ASSERT_TRUE(view.find("imageEditTextDialog", true));
            // Typed keys go to the item with the focus, so typing earlier would lose letters.
            ASSERT_TRUE(waitUntil([&] { return view.find<QQuickItem>("imageEditTextField")->hasActiveFocus(); }));
            for (const char c : std::string("Summit"))
                QTest::keyClick(view.window(), c);
            view.click(view.find("imageEditTextAdd"));
            ASSERT_EQ(model->labels().size(), 1);
            EXPECT_EQ(model->labels()[0].text, "Summit");
            EXPECT_FALSE(view.find("imageEditTextDialog", true));
            // Takes the label away again, so the large screenshot and the written result show the
            // picture without marks.
            view.click(view.find("imageEditUndo"));
        } else {
            view.shotBoth(QStringLiteral("chat_media"), name + QStringLiteral("-800"), theme);
        }
        view.resize({1920, 1080});
        view.shotBoth(QStringLiteral("chat_media"), name + QStringLiteral("-1920"), theme);

        // The signals are named as text because the root is defined in QML and offers no C++
        // signal to point to.
        auto done = quicktest::spyOn(root, "finished(QString)");
        view.click(view.find("imageEditDone"));
        ASSERT_TRUE(waitUntil([&] { return done->size() == 1; }));
        const QString result = done->first().first().toString();
        EXPECT_TRUE(result.endsWith(avatar ? ".png" : ".jpg"));
        // The result has the picture's own resolution, whatever the window size: the whole 1200 x
        // 800, or the 800 square for an avatar.
        EXPECT_EQ(QImageReader(result).size(), avatar ? QSize(800, 800) : QSize(1200, 800));
        // Whoever receives the result has to release it; the empty folder after the loop depends
        // on this.
        EditedImageFiles::release(result);

        auto closed = quicktest::spyOn(root, "closed()");
        view.key(Qt::Key_Escape);
        EXPECT_EQ(closed->size(), 1);
    }
    EXPECT_TRUE(written().isEmpty());
}
