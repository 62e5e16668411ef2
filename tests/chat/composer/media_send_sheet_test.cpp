/*
 * Checks the sheet shown before media is sent: moving between items, removing and adding them, the
 * quality choice, the caption and the final answer. The tests drive the model as the page would
 * and read the result from the finished signal, which carries a bundle when sent and nothing when
 * closed. Most use invented paths, since the model accepts given items as they are; the drop test
 * needs real files because dropped paths are checked on disk.
 */
#include "media_files.h"

#include "chat/composer/media_send_sheet.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using K = LocalMediaKind;

namespace {

QList<MediaSendItem> items(std::initializer_list<std::pair<const char *, K>> list)
{
    QList<MediaSendItem> out;
    for (const auto &[path, kind] : list)
        out.append({QString::fromLatin1(path), kind, {}});
    return out;
}

// An empty result means either that no signal came or that it came without a bundle, so a test
// that expects a close has to check the signal count first.
std::optional<MediaSendBundle> resultOf(QSignalSpy &spy)
{
    return spy.isEmpty() ? std::nullopt : spy.last().at(0).value<std::optional<MediaSendBundle>>();
}

} // namespace

TEST(MediaSendSheet, RemovingKeepsTheIndexAndTheLastRemovalClosesWithNothing)
{
    // Three items, the given one current, one removed: which path is shown after.
    const struct {
        // The index stays and the list moves beneath it, limited to the last row. With index 1 and
        // the first item removed, b slides to 0 and c is shown; with index 2 and the last item
        // removed, the index falls back to 1 and b is shown.
        int current;
        int removed;
        const char *shown;
    } cases[] = {{2, 0, "/c.jpg"}, {2, 2, "/b.jpg"}, {0, 1, "/a.jpg"}, {1, 0, "/c.jpg"}};
    for (const auto &c : cases) {
        MediaSendSheetModel sheet(items({{"/a.jpg", K::photo}, {"/b.jpg", K::photo}, {"/c.jpg", K::photo}}));
        QAbstractItemModelTester tester(&sheet, QAbstractItemModelTester::FailureReportingMode::Fatal);
        sheet.select(c.current);
        sheet.removeAt(c.removed);
        EXPECT_EQ(sheet.currentSource().toLocalFile(), c.shown) << c.current << "/" << c.removed;
        EXPECT_EQ(sheet.title(), "Send 2");
    }
    MediaSendSheetModel one(items({{"/a.jpg", K::photo}}));
    QSignalSpy finished(&one, &MediaSendSheetModel::finished);
    EXPECT_EQ(one.title(), "Send");
    one.removeAt(0);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(resultOf(finished));
    one.send();
    EXPECT_EQ(finished.size(), 1); // it answers once
}

TEST(MediaSendSheet, ChipsActAsOneChoice)
{
    MediaSendSheetModel docs(items({{"/a.pdf", K::document}, {"/b.zip", K::document}}));
    EXPECT_FALSE(docs.showsQuality());
    docs.selectSendAsFile();
    // A second press keeps the choice, as it is one of several options and not a switch.
    docs.selectSendAsFile();
    EXPECT_TRUE(docs.sendAsFile());

    MediaSendSheetModel mixed(items({{"/a.jpg", K::photo}, {"/b.pdf", K::document}}));
    EXPECT_TRUE(mixed.showsQuality());
    EXPECT_TRUE(mixed.canEditCurrent());
    // Sending as a file excludes editing. Choosing a quality afterwards takes back the file choice
    // and makes the photo editable again.
    mixed.selectSendAsFile();
    EXPECT_FALSE(mixed.canEditCurrent());
    mixed.selectOriginal();
    EXPECT_FALSE(mixed.sendAsFile());
    EXPECT_EQ(mixed.qualityName(), "original");
    EXPECT_TRUE(mixed.canEditCurrent());
    mixed.select(1);
    EXPECT_FALSE(mixed.canEditCurrent()); // a document cannot be edited
}

TEST(MediaSendSheet, DropsAddOnlyNewRealFilesAndPreviewTheLast)
{
    MediaFiles files;
    const QString a = files.image("a.jpg", {4, 4}, "JPEG");
    const QString b = files.image("b.png", {4, 4}, "PNG");
    const QString c = files.bytes("c.pdf", "%PDF-1.4\n%%EOF\n");
    QDir(files.dir.path()).mkdir("folder");
    MediaSendSheetModel sheet({{a, K::photo, {}}});
    QAbstractItemModelTester tester(&sheet, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy skipped(&sheet, &MediaSendSheetModel::dropSkipped);
    sheet.setDragging(true);
    // A path already in the list adds nothing and is not reported as skipped; the signal count
    // below includes this drop.
    EXPECT_EQ(sheet.appendDroppedPaths({a}), 0);
    // b and c are added, which gives 2. The second b is a silent duplicate, while the folder and
    // the missing file are reported together in one signal.
    EXPECT_EQ(sheet.appendDroppedPaths({b, c, b, files.path("folder"), files.path("gone.png")}), 2);
    EXPECT_FALSE(sheet.dragging());
    EXPECT_EQ(sheet.count(), 3);
    EXPECT_EQ(sheet.currentIndex(), 2);
    EXPECT_EQ(sheet.currentKind(), "document");
    // The content of c.pdf is 9 bytes for the first line and 6 for the second.
    EXPECT_EQ(sheet.currentSizeText(), "15 B");
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped.first().at(0).toStringList(), QStringList({files.path("folder"), files.path("gone.png")}));
}

TEST(MediaSendSheet, SendCarriesOrderCaptionChoiceAndEditedPath)
{
    MediaSendSheetModel sheet(items({{"/a.jpg", K::photo}, {"/b.mp4", K::video}}));
    QSignalSpy finished(&sheet, &MediaSendSheetModel::finished);
    QSignalSpy edit(&sheet, &MediaSendSheetModel::editRequested);
    sheet.editCurrent();
    ASSERT_EQ(edit.size(), 1);
    EXPECT_EQ(edit.first().at(0).toString(), "/a.jpg");
    // The edited file is kept beside the original: path still names /a.jpg in the bundle, and
    // sendPath() gives the edited one.
    sheet.setEditedPath("/edited/a.jpg");
    EXPECT_EQ(sheet.currentSource().toLocalFile(), "/edited/a.jpg");
    sheet.setCaption("   ");
    // False means that the key was not handled and is left to the text field. With Control the
    // same key sends, and a caption of blanks goes out empty.
    EXPECT_FALSE(sheet.handleCaptionKey(Qt::Key_Return, Qt::NoModifier)); // a line break
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(sheet.handleCaptionKey(Qt::Key_Return, Qt::ControlModifier));
    const std::optional<MediaSendBundle> sent = resultOf(finished);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->caption, "");
    ASSERT_EQ(sent->items.size(), 2);
    EXPECT_EQ(sent->items[0].path, "/a.jpg");
    EXPECT_EQ(sent->items[0].sendPath(), "/edited/a.jpg");
    EXPECT_EQ(sent->items[1].kind, K::video);
    EXPECT_EQ(sent->quality, MediaSendQuality::compressed);
    EXPECT_FALSE(sent->asFiles);
}

TEST(MediaSendSheet, QuickSwitchingRaisesThePreviewGeneration)
{
    MediaSendSheetModel sheet(items({{"/a.mp4", K::video}, {"/b.mp4", K::video}}));
    // The starting value is not fixed, so the test compares the difference: three real changes
    // raise it by 3.
    const int start = sheet.previewGeneration();
    sheet.select(1);
    sheet.select(0);
    sheet.select(1);
    sheet.select(1); // already current: nothing
    EXPECT_EQ(sheet.previewGeneration(), start + 3);
    EXPECT_EQ(sheet.currentSource().toLocalFile(), "/b.mp4");
}
