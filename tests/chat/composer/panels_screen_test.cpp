/*
 * Shows the composer's voice, location, rich text and emoji panels in a Quick window, drives them
 * with mouse events and checks both what is on screen and what a recording target receives. The
 * fixture gives each test in-memory preferences and a message handler, and puts the earlier ones
 * back afterwards; a QML warning that names a panel file fails the test. A channel handler plays
 * the recorder's host and a loopback server plays the map services. The pages hold references to
 * models that are locals of a test, so each test drops the view before it returns from its last
 * line.
 */
#include "panel_composer_target.h"
#include "support/fake_clock.h"

#include "chat/composer/composer_temp_files.h"
#include "chat/composer/composer_view_model.h"
#include "chat/composer/desktop_voice_recorder.h"
#include "chat/composer/location_picker_model.h"
#include "chat/composer/rich_text_composer_model.h"
#include "chat/composer/voice_recorder_panel.h"
#include "platform/channel_registry.h"
#include "platform/preferences.h"
#include "support/loopback_http_server.h"
#include "support/quick_view.h"
#include "support/test_wait.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QBuffer>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Warnings that name one of the panels' QML files.
QStringList g_qmlWarnings;
// The handler that was installed before the test. collectWarnings() passes each message on to it,
// so nothing vanishes from the test log.
QtMessageHandler g_previous = nullptr;
// Looks in the message text, because a QML warning carries the URL of its file there. A message
// that names two of the files is added twice, which only makes the failure output longer.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        for (const char *file : {"VoicePanel.qml", "LocationPicker.qml", "RichTextComposerSheet.qml",
                                 "RichTextToolbar.qml", "RichTableCard.qml", "PanelGlyph.qml"}) {
            if (message.contains(QLatin1StringView(file)))
                g_qmlWarnings << message;
        }
    }
    if (g_previous)
        g_previous(type, context, message);
}

// Draws a 256x256 map tile as PNG bytes, labelled with its own zoom, column and row, so that a
// screenshot shows which tile landed where.
QByteArray tilePng(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter p(&image);
    p.setPen(QPen(QColor(0xC8, 0xC2, 0xB8), 2));
    // The frame marks the tile's edge, so gaps or shifts between neighbouring tiles show in the
    // shots.
    p.drawRect(0, 0, 255, 255);
    p.fillRect(QRect(0, 120, 256, 16), QColor(0xFF, 0xFF, 0xFF));
    p.fillRect(QRect(100, 0, 12, 256), QColor(0xFF, 0xFF, 0xFF));
    p.fillRect(QRect(150, 160, 80, 60), QColor(0xC8, 0xE6, 0xC9));
    p.setPen(QColor(0x9E, 0x9E, 0x9E));
    p.drawText(QRect(0, 0, 256, 40), Qt::AlignCenter, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    // Painting has to be over before the image is read; the painter would otherwise stay active on
    // it until the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PanelsScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The list is global, so warnings from an earlier test would count against this one.
        g_qmlWarnings.clear();
        g_previous = qInstallMessageHandler(collectWarnings);
        previous = Preferences::shared();
        // Stored before the theme controller is made, so the controller is handed preferences that
        // already hold a definite mode.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        Preferences::setShared(prefs);
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
    }
    void TearDown() override
    {
        // The window goes while the handler is still installed, so warnings raised as the QML is
        // torn down are collected too. A test that ran to its end has already dropped it, and a
        // second reset does nothing.
        view.reset();
        qInstallMessageHandler(g_previous);
        EXPECT_TRUE(g_qmlWarnings.isEmpty()) << g_qmlWarnings.join(u'\n').toStdString();
        // The handlers set by tests capture locals by reference, so none may stay in the shared
        // registry once the test body has returned.
        ChannelRegistry::shared().clear();
        Preferences::setShared(previous);
    }
    void shotBoth(const QString &name) { view->shotBoth(QStringLiteral("chat/composer"), name, *theme); }
    // The composer bar at the bottom of an 800x600 page.
    QQuickItem *showBar(ComposerViewModel &vm)
    {
        // The view model enters the page as a required property and is not owned by it, so it has
        // to outlive the page.
        return view->showQml(R"(
import QtQuick
import Vesk.Theme
import Vesk.Chat.Composer
Rectangle {
    id: page
    required property ComposerViewModel vm
    color: AppColors.background
    ComposerBar { vm: page.vm; width: page.width; anchors.bottom: parent.bottom }
})",
                             {{"vm", QVariant::fromValue(&vm)}}, {800, 600});
    }
    // Presses without releasing, so that a test can look at the held state. Offsets are pixels
    // from the item's centre, here and in moveTo() and release(); the centre is worked out anew on
    // each call, so an item that moves during a drag takes the later points with it.
    void press(QQuickItem *item, QPoint offset = {})
    {
        QTest::mousePress(view->window(), Qt::LeftButton, {}, quicktest::centreOf(item) + offset);
    }
    void moveTo(QQuickItem *item, QPoint offset)
    {
        QTest::mouseMove(view->window(), quicktest::centreOf(item) + offset);
    }
    void release(QQuickItem *item, QPoint offset = {})
    {
        QTest::mouseRelease(view->window(), Qt::LeftButton, {}, quicktest::centreOf(item) + offset);
    }

    // The shared preferences found by SetUp, which TearDown puts back.
    std::shared_ptr<Preferences> previous;
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    // Declared last, so that it is destroyed before the theme and display objects above.
    std::unique_ptr<QuickView> view;
};

// Plays the host side of the recorder channel: agrees to prepare, remembers the path given at
// start and hands the same path back at stop. No file is written. The path lives with the caller
// because it has to last from one call to the next, and it must exist as long as the handler is
// registered.
QCoro::Task<QVariant> answerRecorder(QString *path, MethodCall call)
{
    if (call.method == u"prepare")
        co_return true;
    if (call.method == u"start")
        *path = call.arguments.toMap().value(QStringLiteral("path")).toString();
    if (call.method == u"stop")
        co_return *path;
    co_return QVariant();
}

} // namespace

// One recording by mouse: hold, slide up until the cancel is armed, slide back and let go, which
// has to send the note.
TEST_F(PanelsScreenTest, VoicePanelRecordsWhileHeld)
{
    QTemporaryDir files;
    ComposerTempFiles::setDirectoryForTests(files.path());
    QString recorded;
    ChannelRegistry::shared().setHostHandler(QString::fromLatin1(DesktopVoiceRecorder::kChannel),
                                             [&recorded](MethodCall call) { return answerRecorder(&recorded, call); });
    // The clock moves only when told to, so the test need not wait for the recording time and gets
    // the same figures on each run.
    FakeClock clock{FakeClock::Mode::Manual};
    PanelComposerTarget target;
    ComposerViewModel vm;
    vm.setTarget(&target);
    vm.setPanel(QStringLiteral("voice"));
    ASSERT_NE(view->showQml(R"(
import QtQuick
import Vesk.Theme
import Vesk.Chat.Composer
Rectangle {
    id: page
    required property VoiceRecorderPanel panel
    color: AppColors.background
    VoicePanel { panel: page.panel; width: page.width; anchors.bottom: parent.bottom }
})",
                            {{"panel", QVariant::fromValue(vm.voicePanel())}}, {800, 600}),
              nullptr);
    auto *button = view->find("voiceRecordButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(view->find("voiceStatus")->property("text").toString(), QStringLiteral("Hold to talk"));
    shotBoth(QStringLiteral("voice-panel-ready"));

    press(button);
    ASSERT_TRUE(vm.voicePanel()->recording());
    // 4.2 seconds have to show as 0:04 and be sent as 4 whole seconds.
    clock.advance(4200ms);
    EXPECT_EQ(view->find("voiceTime")->property("text").toString(), QStringLiteral("0:04"));
    shotBoth(QStringLiteral("voice-panel-recording"));
    // 90 pixels above the centre is far enough to arm the cancel while the button is still held.
    moveTo(button, {0, -90});
    EXPECT_TRUE(vm.voicePanel()->cancelArmed());
    shotBoth(QStringLiteral("voice-panel-cancel"));
    // Sliding back to 10 pixels above the centre has to disarm the cancel; if it stayed armed, the
    // release would not send and voices would be empty.
    moveTo(button, {0, -10});
    release(button, {0, -10});
    ASSERT_EQ(target.voices.size(), 1);
    EXPECT_EQ(target.voices.first().duration, 4);
    // Sending closes the panel as well, which is why the panel was opened on the view model
    // although this page has no bar.
    EXPECT_EQ(vm.panel(), QStringLiteral("none"));
    view.reset();
    // The temporary directory is deleted when the test returns, so the setting must not keep
    // pointing at it.
    ComposerTempFiles::setDirectoryForTests({});
}

TEST_F(PanelsScreenTest, LocationPickerShowsTilesPinAndPlace)
{
    LoopbackHttpServer server;
    // Projected to world pixels; dividing by the tile size gives the tile. At zoom 16 the
    // longitude 2.2945 falls at 182.2945 / 360 * 65536 = 33185.7 tiles, so cx is 33185.
    const QPointF centre = WebMercator::project(48.8584, 2.2945, 16);
    const int cx = int(centre.x() / 256);
    const int cy = int(centre.y() / 256);
    // Five tiles to each side and three above and below leave at least 1280 and 768 pixels around
    // the point. The 1920x1080 window needs 960 and 540, so the tiles still reach its edges after
    // the resize.
    for (int x = cx - 5; x <= cx + 5; ++x) {
        for (int y = cy - 3; y <= cy + 3; ++y)
            server.respond(QStringLiteral("/16/%1/%2.png").arg(x).arg(y).toLatin1(),
                           {200, tilePng(16, x, y), "image/png"});
    }
    // The answer is registered under the full query, with coordinates written to six decimals:
    // 48.8584 becomes 48.858400.
    server.respond(
        "/reverse?format=jsonv2&lat=48.858400&lon=2.294500&accept-language=en-US&zoom=18",
        {200,
         R"({"display_name":"Champ de Mars, 5 Avenue Anatole France, Quartier du Gros-Caillou, 7th Arrondissement, Paris, Île-de-France, Metropolitan France, 75007, France"})"});
    // Both addresses have to be in the preferences before the picker starts, as nothing else in
    // the test tells it where to ask.
    prefs->setString(QStringLiteral("locationTileServerUrl"), server.baseUrl());
    prefs->setString(QStringLiteral("locationGeocoderUrl"), server.baseUrl());
    PanelComposerTarget target;
    LocationPickerModel picker;
    picker.setTarget(&target);
    picker.start(48.8584, 2.2945);
    ASSERT_NE(view->showQml(R"(
import QtQuick
import Vesk.Chat.Composer
LocationPicker {}
)",
                            {{"picker", QVariant::fromValue(&picker)}}, {800, 600}),
              nullptr);
    ASSERT_TRUE(waitUntil([&] { return !picker.loading(); }));
    // Tiles are fetched apart from the address, so the end of loading() says nothing about them.
    // What is counted is requests received, not tiles painted.
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(server.requests().cbegin(), server.requests().cend(),
                             [](const auto &r) { return r.path.endsWith(".png"); })
            >= 6;
    }));
    shotBoth(QStringLiteral("location-picker"));
    view->resize({1920, 1080});
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    shotBoth(QStringLiteral("location-picker-1920"));

    // Dragging moves the point under the pin.
    auto *map = view->find("locationMap");
    const double before = picker.longitude();
    press(map);
    // Moves in five steps of 20 pixels instead of one jump. The map slides left under the pin, so
    // the point goes east and the longitude grows, by at most about 100 * 360 / (256 * 65536) =
    // 0.0021 degrees.
    for (int i = 1; i <= 5; ++i)
        moveTo(map, {-20 * i, 0});
    release(map, {-100, 0});
    EXPECT_GT(picker.longitude(), before);
    view->click(view->find("locationSend"));
    ASSERT_EQ(target.locations.size(), 1);
    // The dragged point has to be sent, not the one the picker started with.
    EXPECT_DOUBLE_EQ(target.locations.first().second, picker.longitude());
    view.reset();
}

TEST_F(PanelsScreenTest, RichComposerWithATable)
{
    RichTextComposerModel composer(QStringLiteral("Quarterly figures"), {});
    // Makes the nine letters of "Quarterly" bold.
    composer.controller()->formatRange(0, 9);
    composer.insertTable();
    // insertTable() leaves text, table, text and makes the last block active. The table is
    // therefore block 1, and controller() below writes under it.
    RichTableDraft *table = composer.blocks().at(1)->table();
    const QList<QStringList> cells{{"Region", "Q1", "Q2"}, {"North", "120", "135"}, {"South", "98", "110"}};
    // A new table is already three by three, so no row or column has to be added first.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            table->setCell(r, c, cells.at(r).at(c));
    }
    composer.controller()->setTextWithCursorAtEnd(QStringLiteral("Both regions grew."));
    ASSERT_NE(view->showQml(R"(
import QtQuick
import Vesk.Theme
import Vesk.Chat.Composer
Rectangle {
    id: page
    required property RichTextComposerModel composer
    color: AppColors.background
    RichTextComposerSheet { anchors.fill: parent; composer: page.composer }
})",
                            {{"composer", QVariant::fromValue(&composer)}}, {800, 600}),
              nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->findAll("tableCell").size() == 9; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    shotBoth(QStringLiteral("rich-composer-table"));

    view->click(view->find("tableAddRow"));
    EXPECT_EQ(table->rowCount(), 4);
    // Four rows of three cells. There is no wait here, so the cells have to be made in step with
    // the click.
    EXPECT_EQ(view->findAll("tableCell").size(), 12);
    // The new row must not push the filled ones down.
    EXPECT_EQ(table->cell(1, 0), QStringLiteral("North"));
    view->resize({1920, 1080});
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    shotBoth(QStringLiteral("rich-composer-table-1920"));

    QSignalSpy finished(&composer, &RichTextComposerModel::finished);
    view->click(view->find("richSubmit"));
    ASSERT_EQ(finished.size(), 1);
    // Cells are padded to the widest one in their column: "Region" has six letters, so "North"
    // gets one extra space, while the numbers already fill the minimum width of three.
    EXPECT_TRUE(
        finished.at(0).at(0).value<RichTextComposerResult>().text.contains(QStringLiteral("| North  | 120 | 135 |")));
    view.reset();
}

TEST_F(PanelsScreenTest, TheBarOpensThePanelsItHolds)
{
    QString recorded;
    ChannelRegistry::shared().setHostHandler(QString::fromLatin1(DesktopVoiceRecorder::kChannel),
                                             [&recorded](MethodCall call) { return answerRecorder(&recorded, call); });
    PanelComposerTarget target;
    ComposerViewModel vm;
    vm.setTarget(&target);
    ASSERT_NE(showBar(vm), nullptr);
    vm.togglePanel(QStringLiteral("voice"));
    auto *voice = view->find("composerVoicePanel");
    ASSERT_NE(voice, nullptr);
    // Waits for the full height, so that the shot shows the panel completely open.
    EXPECT_TRUE(waitUntil([&] { return voice->isVisible() && voice->height() == 240; }));
    shotBoth(QStringLiteral("composer-bar-voice"));
    // The second toggle closes the voice panel before the sheet opens.
    vm.togglePanel(QStringLiteral("voice"));

    vm.controller()->setText(QStringLiteral("Notes"));
    vm.openRichTextComposer();
    // The sheet has arrived when its bottom edge meets the bottom of the 600 pixel window. A click
    // before that could miss a button that is still moving.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *sheet = view->find("richSheet", true);
        return sheet && sheet->y() + sheet->height() == 600;
    }));
    view->click(view->find("richInsertTable", true));
    EXPECT_EQ(vm.richTextComposer()->blocks().size(), 3);
    view->click(view->find("richSubmit", true));
    ASSERT_EQ(target.sent.size(), 1);
    // The text from the bar went into the sheet, and a blank line parts it from the untouched
    // table.
    EXPECT_TRUE(target.sent.first().text.text.startsWith(QStringLiteral("Notes\n\n| Column 1 |")));
    EXPECT_TRUE(waitUntil([&] { return view->find("richSheet", true) == nullptr; }));

    vm.openLocationPicker(1, 2);
    // The click comes as soon as the button exists, without waiting for tiles or an address, and
    // the location still has to be sent.
    ASSERT_TRUE(waitUntil([&] { return view->find("locationSend", true) != nullptr; }));
    view->click(view->find("locationSend", true));
    EXPECT_EQ(target.locations.size(), 1);
    view.reset();
}

// The emoji panel makes its cells when it first shows, not with every composer, and keeps
// them once made; a cell puts its emoji into the field.
TEST_F(PanelsScreenTest, EmojiCellsAreMadeWhenThePanelFirstShows)
{
    PanelComposerTarget target;
    ComposerViewModel vm;
    vm.setTarget(&target);
    ASSERT_NE(showBar(vm), nullptr);
    // The condition is never true, so this just lets 50 ms pass in which cells could wrongly
    // appear.
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(view->findAll("emojiCell").isEmpty());

    vm.togglePanel(QStringLiteral("emoji"));
    ASSERT_TRUE(waitUntil([&] { return !view->findAll("emojiCell").isEmpty(); }));
    QQuickItem *cell = view->findAll("emojiCell").first();
    // A cell can exist before it has a size, and the click aims at its centre.
    ASSERT_TRUE(waitUntil([&] { return cell->isVisible() && cell->height() > 0; }));
    const QString emoji = cell->property("modelData").toString();
    ASSERT_FALSE(emoji.isEmpty());
    view->click(cell);
    EXPECT_TRUE(vm.controller()->text().contains(emoji));

    // Closed and opened again: the same cells.
    const int made = int(view->findAll("emojiCell").size());
    vm.togglePanel(QStringLiteral("emoji"));
    vm.togglePanel(QStringLiteral("emoji"));
    // Only the number is compared; further cells made beside the first ones would raise it.
    EXPECT_EQ(int(view->findAll("emojiCell").size()), made);
    view.reset();
}

// Emoji cells keep about one size: a wide window puts more of them in a row (never fewer
// than 8), so that more than one row shows.
TEST_F(PanelsScreenTest, EmojiGridKeepsItsCellSizeOnAWideWindow)
{
    PanelComposerTarget target;
    ComposerViewModel vm;
    vm.setTarget(&target);
    ASSERT_NE(showBar(vm), nullptr);
    vm.togglePanel(QStringLiteral("emoji"));
    // The cells of the fullest row shown.
    const auto firstRow = [&] {
        // Cells of one row share a parent item, so they are grouped by it. A row can be partly
        // filled, hence the fullest one is taken; among equally full rows the first found is kept.
        QHash<QQuickItem *, QList<QQuickItem *>> rows;
        QList<QQuickItem *> fullest;
        for (QQuickItem *cell : view->findAll("emojiCell")) {
            QList<QQuickItem *> &row = rows[cell->parentItem()];
            row << cell;
            if (row.size() > fullest.size())
                fullest = row;
        }
        return fullest;
    };
    for (const QSize size : {QSize(800, 600), QSize(1920, 1080), QSize(320, 600)}) {
        SCOPED_TRACE(size.width());
        view->resize(size);
        // The grid is as wide as the panel's list, which the bar's margins make narrower than the window.
        QQuickItem *grid = view->find("emojiPanelList");
        ASSERT_NE(grid, nullptr);
        // One column for each full 48 pixels, but at least eight. Without margins, 800 pixels
        // would give 16, 1920 would give 40, and 320 would give 8, because 320 / 48 is only 6.
        const auto columns = [&] { return std::max(8, int(grid->width()) / 48); };
        // Polled, because the new size reaches the grid and its rows only through later layouts.
        // The width test keeps out a grid not laid out yet, for which the formula would also say
        // eight.
        ASSERT_TRUE(waitUntil([&] { return grid->width() > 0 && firstRow().size() == columns(); }))
            << firstRow().size();
        const QQuickItem *cell = firstRow().first();
        // In the narrow window eight cells share at most 320 pixels, 40 each. Otherwise the pixels
        // left over are shared out, so a cell may exceed 48: a 431 pixel grid has 8 columns of
        // almost 54.
        EXPECT_LE(cell->width(), size.width() <= 400 ? 48 : 56);
        EXPECT_EQ(cell->height(), cell->width());
    }
    // The loop ends with the 320 pixel window, so that is the width in the shot.
    shotBoth(QStringLiteral("composer-emoji-320"));
    view.reset();
}
