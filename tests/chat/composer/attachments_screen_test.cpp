/*
 * Runs the composer's attachment pages as real QML: a ComposerBar is loaded into a window, and the
 * tests click items found by object name or call the view model directly. Results are read back
 * from item properties, from the models and from the recording target, which keeps what would have
 * been sent. Pages appear and vanish some time after the call that causes it, so steps that depend
 * on one wait for its item first. A message handler installed around each test gathers warnings
 * that name the composer's views, and TearDown fails the test if it caught one.
 */
#include "media_files.h"
#include "recording_composer_target.h"

#include "chat/composer/composer_view_model.h"
#include "platform/preferences.h"
#include "support/quick_view.h"
#include "support/test_wait.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QMediaPlayer>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Warnings from this part's views (binding loops, TypeErrors, unknown properties).
QStringList &viewWarnings()
{
    // Kept outside the fixture because a Qt message handler is a plain function and cannot capture
    // a test object. It therefore outlives each test and has to be cleared in SetUp.
    static QStringList list;
    return list;
}

QtMessageHandler previousHandler = nullptr;

// Matches on the file name inside the message text, such as "ComposerBar.qml". A message that
// names two of the views is stored twice, which does not matter because only emptiness is tested.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QStringList views{"IconStrip",      "FunctionPanel",    "FeaturePlaceholder", "BotMenuSheet",
                                   "MediaSendSheet", "MediaSendPreview", "ListComposerPage",   "ComposerBar"};
    // Warnings, critical and fatal messages get through here; debug and info output may mention a
    // view without failing the test.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        for (const QString &view : views) {
            if (message.contains(view + QStringLiteral(".qml")))
                viewWarnings().append(message);
        }
    }
    // Passing the message on keeps it in the normal test output, whether or not it was collected.
    if (previousHandler)
        previousHandler(type, context, message);
}

class AttachmentsScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        viewWarnings().clear();
        previousHandler = qInstallMessageHandler(collectWarnings);
        // Written before ThemeController and DisplaySettings are built on the same preferences, so
        // both start from a known appearance instead of a default.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        vm.setTarget(&target);
        view = std::make_unique<QuickView>();
    }
    void TearDown() override
    {
        // The view goes first, while the handler is still installed, so that warnings raised by
        // QML being torn down count too. Only then is the old handler put back and the list
        // judged.
        view.reset();
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(viewWarnings().isEmpty()) << viewWarnings().join('\n').toStdString();
    }

    // The page takes the view model as a required property, so it has to be passed along with the
    // source. The bar follows the page's width and sits at its bottom edge, which makes the given
    // size the size under test.
    QQuickItem *showBar(QSize size)
    {
        return view->showQml(R"(
import QtQuick
import Vesk.Theme
import Vesk.Chat.Composer
Rectangle {
    id: page
    required property ComposerViewModel vm
    color: AppColors.groupedBackground
    ComposerBar {
        objectName: "bar"
        vm: page.vm
        width: page.width
        anchors.bottom: parent.bottom
    }
})",
                             {{"vm", QVariant::fromValue(&vm)}}, size);
    }

    template <typename T = QQuickItem> T *find(const char *name) const { return view->find<T>(name, true); }
    void shotBoth(const QString &name) { view->shotBoth(QStringLiteral("chat/composer"), name, *theme); }

    // Order matters: members are destroyed in reverse, so the view model goes before the target
    // whose address it was given, and the view goes before the view model its QML is bound to.
    MediaFiles files;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    RecordingComposerTarget target;
    ComposerViewModel vm;
    std::unique_ptr<QuickView> view;
};

} // namespace

TEST_F(AttachmentsScreenTest, FunctionPanelOpensFromTheStripAndATileClosesIt)
{
    showBar({800, 600});
    ASSERT_NE(find("composerIcon_more"), nullptr);
    view->click(find("composerIcon_more"));
    ASSERT_TRUE(waitUntil([&] { return find("composerTile_poll") != nullptr; }));
    // The wait above shows that a poll tile exists; the count shows that the panel was not built
    // twice.
    EXPECT_EQ(view->findAll("composerTile_poll").size(), 1);
    shotBoth("function-panel");
    view->click(find("composerTile_voiceCall"));
    // Checked without a wait, because the tile changes the view model within the click itself.
    // What the QML then shows needs one.
    EXPECT_EQ(vm.panel(), "none");
    ASSERT_TRUE(waitUntil([&] { return find("composerFeaturePlaceholder") != nullptr; }));
    shotBoth("feature-placeholder");
    // The location tile opens the picker (here with no position source: at the default place).
    vm.setPositionSourceFactory([](QObject *) -> QGeoPositionInfoSource * { return nullptr; });
    vm.attachments()->closeFeature();
    // The voice call tile closed the panel, so it has to be opened again before the location tile
    // can be found.
    vm.setPanel("function");
    ASSERT_TRUE(waitUntil([&] { return find("composerTile_location") != nullptr; }));
    view->click(find("composerTile_location"));
    ASSERT_TRUE(waitUntil([&] { return find("locationMap") != nullptr; }));
}

TEST_F(AttachmentsScreenTest, SendSheetShowsItemsChoicesAndSends)
{
    const QString photo = files.image("sunset.jpg", {1600, 1000}, "JPEG", QColor(230, 120, 60));
    const QString square = files.image("square.png", {600, 600}, "PNG", QColor(60, 160, 90));
    // 9 bytes of header, 20000 spaces and 7 bytes of trailer make 20016 bytes, which the preview
    // card must round to "20 KB".
    const QString doc = files.bytes("Quarterly report.pdf", "%PDF-1.4\n" + QByteArray(20000, ' ') + "\n%%EOF\n");
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080)}) {
        showBar(size);
        vm.attachments()->sendLocalMediaPaths({photo, square, doc});
        ASSERT_TRUE(waitUntil([&] { return find("sendSheetTitle") != nullptr; }));
        EXPECT_EQ(find("sendSheetTitle")->property("text").toString(), "Send 3");
        EXPECT_TRUE(waitUntil([&] { return view->findAll("sendSheetThumb").size() == 3; }));
        ASSERT_TRUE(waitUntil([&] { return find("sendPreviewPhoto") != nullptr; }));
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        shotBoth("send-sheet-photo" + suffix);
        // Indexes follow the order of the paths: 0 and 1 are the pictures, 2 is the document,
        // which gets a card instead of a photo preview.
        vm.attachments()->mediaSheet()->select(2);
        ASSERT_TRUE(waitUntil([&] { return find("sendPreviewCard") != nullptr; }));
        EXPECT_EQ(find("sendPreviewSize")->property("text").toString(), "20 KB");
        view->click(find("chipAsFile"));
        EXPECT_TRUE(vm.attachments()->mediaSheet()->sendAsFile());
        ASSERT_TRUE(quicktest::waitUntilSettled(view->window())); // the chips' colour change
        shotBoth("send-sheet-document" + suffix);
        // The sheet must be closed before the next size is tried: paths sent while a sheet is open
        // join it, and the title would then count 6 instead of 3.
        view->click(find("sendSheetClose"));
        ASSERT_TRUE(waitUntil([&] { return find("sendSheetTitle") == nullptr; }));
    }
    // Ctrl+Enter in the caption sends.
    vm.attachments()->sendLocalMediaPaths({doc});
    ASSERT_TRUE(waitUntil([&] { return find("sendSheetCaption") != nullptr; }));
    // With a single item the title has no number and the strip of thumbnails is absent.
    EXPECT_EQ(find("sendSheetTitle")->property("text").toString(), "Send");
    EXPECT_EQ(find("sendSheetStrip"), nullptr);
    // Key events go to the window and from there to the item with focus, so without this the
    // caption would not receive them.
    find("sendSheetCaption")->forceActiveFocus();
    QTest::keyClick(view->window(), Qt::Key_Q);
    QTest::keyClick(view->window(), Qt::Key_3);
    QTest::keyClick(view->window(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !target.bundles.isEmpty(); }));
    EXPECT_EQ(target.bundles.first().caption, "q3");
}

// Edit on a photo opens the image editor in its plain mode (no round avatar crop) over the
// sheet; Done hands the sheet the edited copy, which is what goes out.
TEST_F(AttachmentsScreenTest, SendSheetEditOpensTheEditorAndSendsItsCopy)
{
    const QString photo = files.image("harbour.jpg", {800, 500}, "JPEG", QColor(40, 90, 200));
    showBar({1280, 800});
    vm.attachments()->sendLocalMediaPaths({photo});
    ASSERT_TRUE(waitUntil([&] { return find("sendSheetEdit") != nullptr; })) << "the sheet offers no Edit";
    view->click(find("sendSheetEdit"));
    ASSERT_TRUE(waitUntil([&] { return find("imageEditView") != nullptr; })) << "no editor";
    // Read through the property system, so the test needs only a QObject and not the editor's
    // model type.
    QObject *editor = find("imageEditView")->property("model").value<QObject *>();
    ASSERT_TRUE(editor);
    EXPECT_FALSE(editor->property("avatarMode").toBool());
    EXPECT_EQ(editor->property("path").toString(), photo);
    // The editor can be on screen before Done is enabled, and a click on a disabled item has no
    // effect.
    ASSERT_TRUE(waitUntil([&] { return find("imageEditDone") && find("imageEditDone")->isEnabled(); }));
    shotBoth("send-sheet-editor");
    view->click(find("imageEditDone"));
    ASSERT_TRUE(waitUntil([&] { return find("imageEditView") == nullptr; }));
    view->click(find("sendSheetSend"));
    ASSERT_TRUE(waitUntil([&] { return !target.bundles.isEmpty(); }));
    // The source path stays as it was and the edited copy travels in its own field. value(0) gives
    // a default item when the list is empty, so the checks below fail instead of reading out of
    // range.
    const MediaSendItem sent = target.bundles.first().items.value(0);
    EXPECT_EQ(sent.path, photo);
    EXPECT_FALSE(sent.editedPath.isEmpty());
    EXPECT_NE(sent.editedPath, photo);
}

TEST_F(AttachmentsScreenTest, PollAndChecklistPages)
{
    showBar({800, 600});
    vm.attachments()->pressTile("poll");
    ASSERT_TRUE(waitUntil([&] { return find("listComposerTitle") != nullptr; }));
    ListComposerModel *poll = vm.attachments()->listComposer();
    poll->setTitle("Where do we eat on Friday?");
    poll->add();
    poll->setEntry(0, "Pizza place");
    poll->setEntry(1, "Noodle bar");
    // Entries 1 and 2 are equal on purpose: the duplicate is what makes the page show its problem.
    // Changing entry 2 to "Salad" below clears the way for sending.
    poll->setEntry(2, "Noodle bar");
    ASSERT_TRUE(waitUntil([&] { return find("listComposerProblem") != nullptr; }));
    EXPECT_EQ(view->findAll("listComposerRemove").size(), 3);
    shotBoth("poll-composer");
    poll->setEntry(2, "Salad");
    view->click(find("listComposerSend"));
    ASSERT_EQ(target.polls.size(), 1);
    EXPECT_EQ(target.polls[0].second, QStringList({"Pizza place", "Noodle bar", "Salad"}));
    // Without this wait the search for the checklist's title could match the poll page that is
    // still closing.
    ASSERT_TRUE(waitUntil([&] { return find("listComposerTitle") == nullptr; }));

    vm.attachments()->pressTile("checklist");
    ASSERT_TRUE(waitUntil([&] { return find("listComposerTitle") != nullptr; }));
    ListComposerModel *list = vm.attachments()->listComposer();
    EXPECT_EQ(view->findAll("listComposerRemove").size(), 0);
    list->setTitle("Packing");
    // Adds 29 entries to what the page opened with, then fills indexes 0 to 29 with "Item 1" to
    // "Item 30". At 30 the list is full, so adding is refused and its button is dimmed.
    for (int i = 1; i < 30; ++i)
        list->add();
    for (int i = 0; i < 30; ++i)
        list->setEntry(i, QStringLiteral("Item %1").arg(i + 1));
    EXPECT_FALSE(list->canAdd());
    EXPECT_LT(find("listComposerAdd")->opacity(), 0.5);
    auto *flick = find("listComposerFlick");
    // The rows are laid out later than the model changes. Thirty rows of 52 give 1560, so a larger
    // content height means they are all in place and the scroll below really reaches the end.
    ASSERT_TRUE(waitUntil([&] { return flick->property("contentHeight").toReal() > 30 * 52; }));
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    shotBoth("checklist-composer");
    view->key(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return vm.attachments()->listComposer() == nullptr; }));
    EXPECT_TRUE(target.checklists.isEmpty());
}

TEST_F(AttachmentsScreenTest, BotMenuListsTheWebAppThenTheCommands)
{
    target.setPeerUserId(77);
    target.setBotMenu(
        {true, "Shop", "https://shop.example/app", {{"start", "Begin"}, {"help", ""}, {"order", "Order a pizza"}}});
    showBar({800, 600});
    ASSERT_NE(find("composerBotMenu"), nullptr);
    view->click(find("composerBotMenu"));
    // One row for the web app and three for the commands. Index 3 is therefore the last command,
    // "order", which goes out with a slash in front.
    ASSERT_TRUE(waitUntil([&] { return view->findAll("botMenuRow").size() == 4; }));
    shotBoth("bot-menu");
    view->click(view->findAll("botMenuRow").at(3));
    EXPECT_EQ(target.commands, QStringList({"/order"}));
    ASSERT_TRUE(waitUntil([&] { return view->findAll("botMenuRow").isEmpty(); }));
}

TEST_F(AttachmentsScreenTest, AVideoPreviewsWithOnePlayerAtMost)
{
    const QString first = files.path("first.mp4");
    const QString second = files.path("second.mp4");
    ASSERT_TRUE(QFile::copy(VESK_WORLD_MEDIA_DIR "/video.mp4", first));
    ASSERT_TRUE(QFile::copy(VESK_WORLD_MEDIA_DIR "/video.mp4", second));
    showBar({800, 600});
    vm.attachments()->sendLocalMediaPaths({first, second});
    ASSERT_TRUE(waitUntil([&] { return find("sendSheetTitle") != nullptr; }));
    MediaSendSheetModel *sheet = vm.attachments()->mediaSheet();
    EXPECT_EQ(sheet->currentKind(), "video");
    // Each change of selection swaps the preview, so a player left behind by an earlier one would
    // show up in the count below.
    sheet->select(1);
    sheet->select(0);
    sheet->select(1);
    // The previews have been swapped and the ones let go are gone.
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    // Objects released with deleteLater live until their DeferredDelete event is delivered.
    // Flushing those events keeps players that are already let go out of the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QObject *> players;
    for (QObject *o : view->window()->findChildren<QObject *>()) {
        if (qobject_cast<QMediaPlayer *>(o))
            players.append(o);
    }
    EXPECT_EQ(players.size(), 1);
    shotBoth("send-sheet-video");
    sheet->close();
}
