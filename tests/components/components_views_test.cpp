/*
 * Loads small QML scenes into a test window and checks the shared components as a user meets them:
 * sizes, colours, clicks, keys, timers and pixels. The fixture's show() builds a scene, find()
 * fetches items by objectName, and the tests then send input or change the theme and read the
 * properties back. Counters declared in the scene's root record which handlers ran. Theme and
 * display settings are changed in the middle of a test to prove that items already on screen
 * follow. The drawing tests need no scene; they paint icons, SVG files and paths straight into
 * images.
 */
#include "components/frosted_surface.h"
#include "components/path_glyph.h"
#include "components/resource_svg_image.h"
#include "components/shared_images.h"
#include "components/toast.h"
#include "components/window_scene.h"
#include "l10n/localization_scope.h"
#include "support/test_wait.h"
#include "theme/app_colors.h"
#include "view_fixture.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using ComponentsViewTest = ViewTest;

// The element is left open on purpose: the test appends its children and the closing brace, so
// that they share one document and can refer to the id backdrop.
const char *kBackdrop = R"(
    ChatWallpaperLayer {
        id: backdrop
        anchors.fill: parent
)";

TEST_F(ComponentsViewTest, FrostedSurfacesFollowReducedTransparency)
{
    // The surfaces name the wallpaper as their backdrop. The tint on the thick one matters later,
    // when reduced transparency has to drop it.
    QQuickItem *root = show(QString::fromLatin1(kBackdrop) + QStringLiteral(R"(
        Column {
            x: 20; y: 20; spacing: 14; width: 380
            FrostedCard { objectName: "card"; width: 380; height: 70; backdrop: backdrop
                Text { anchors.centerIn: parent; text: "FrostedCard"; color: AppColors.textPrimary } }
            FrostedPill { width: 200; height: 36; backdrop: backdrop
                Text { anchors.centerIn: parent; text: "FrostedPill"; color: AppColors.textPrimary } }
            FrostedSurface { objectName: "thick"; blur: GlassBlur.Thick; radius: 16; showBorder: true; tintColor: "red"
                width: 380; height: 50; backdrop: backdrop
                Text { anchors.centerIn: parent; text: "thick, tinted"; color: AppColors.textPrimary } }
            SearchPill { width: 380 }
            EmptyState { width: 380; height: 90; message: "noSuchKeyForEmptyState"; compact: true }
        }
        FrostedFloatingBar { anchors.bottom: parent.bottom; width: parent.width; barHeight: 44; backdrop: backdrop }
    })"),
                            {420, 420});
    // A scene that failed to load gives no root, and stopping here keeps the lines below from
    // using a null pointer.
    ASSERT_TRUE(root);
    auto *card = find("card");
    ASSERT_TRUE(card);
    // The card keeps its own corner radius and the stronger of the two regular blur values, 24
    // rather than 18.
    EXPECT_EQ(card->property("radius").toDouble(), 22);
    EXPECT_EQ(card->property("sigma").toDouble(), 24);
    auto *thick = find("thick");
    EXPECT_EQ(thick->property("sigma").toDouble(), 36);
    // The blur is made only where the GPU draws; the software renderer and a software
    // rasterizer keep the flat fill.
    if (view->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL) {
        // The name of the OpenGL renderer may not be known at first. The choice between blur and
        // flat fill is read only once it is there.
        ASSERT_TRUE(waitUntil([] { return !WindowSceneState::glRenderer().isEmpty(); }));
    }
    const bool cheap = WindowSceneState::of(view.get())->cheapEffects();
    // The blur item must exist exactly when effects are not cheap, so the same check serves a
    // machine with a GPU and one without.
    EXPECT_TRUE(waitUntil([&] { return (find("frostedBlur") != nullptr) == !cheap; }));
    EXPECT_EQ(find<QQuickItem>("emptyMessage")->property("text").toString(), "noSuchKeyForEmptyState")
        << "a text that is no key passes through";
    shotBoth(QStringLiteral("frosted"));

    // The bindings react within this call, so the new values can be read without waiting.
    theme->setReduceTransparency(true);
    EXPECT_EQ(thick->property("sigma").toDouble(), 0);
    EXPECT_TRUE(thick->property("reduced").toBool());
    EXPECT_EQ(find("frostedBlur"), nullptr) << "reduced transparency makes no blur";
    // The card's middle pixel over the wallpaper is the flat opaque fill.
    const QImage flat = view->grabWindow();
    // The sample lies 10 pixels in from the left edge at half height, clear of the border and of
    // the centred text.
    const QPoint inside = thick->mapToScene(QPointF(10, thick->height() / 2)).toPoint();
    // The expected colour has no red in it from the tint, so a match also shows that the tint was
    // dropped on screen and not just in the computed look.
    const QColor expected = FrostedStyle::over(AppPalette::light().glassThick, AppPalette::light().background).toRgb();
    const QColor seen = flat.pixelColor(inside);
    // Drawing can round each channel slightly, hence the tolerance of 2.
    EXPECT_NEAR(seen.red(), expected.red(), 2);
    EXPECT_NEAR(seen.green(), expected.green(), 2);
    EXPECT_NEAR(seen.blue(), expected.blue(), 2);
    shotBoth(QStringLiteral("frosted-reduced"));
    // Switching back must bring the blur strength back too, so the setting is not a one-way
    // change.
    theme->setReduceTransparency(false);
    EXPECT_EQ(thick->property("sigma").toDouble(), 36);
}

TEST_F(ComponentsViewTest, WallpapersAndTiles)
{
    // Each tile compares its own id with the theme's, so selection is never stored in the tile and
    // follows the theme by itself.
    QQuickItem *root = show(QStringLiteral(R"(
        ChatWallpaperLayer {
            anchors.fill: parent
            Row {
                x: 20; y: 20; spacing: 16
                Repeater {
                    model: [["gradient", "wallpaperGradient"], ["aurora", "wallpaperAurora"],
                            ["dusk", "wallpaperDusk"], ["mist", "wallpaperMist"]]
                    WallpaperPreviewTile {
                        objectName: "tile_" + modelData[0]
                        wallpaperId: modelData[0]; labelKey: modelData[1]
                        selected: ThemeController.chatWallpaperId === modelData[0]
                    }
                }
            }
        })"),
                            {400, 300});
    ASSERT_TRUE(root);
    auto *aurora = find("tile_aurora");
    ASSERT_TRUE(aurora);
    // Nothing has been chosen yet, so this also fixes aurora as the wallpaper the fixture starts
    // with.
    EXPECT_TRUE(aurora->property("selected").toBool());
    // The border is a grouped property, an object of its own, so its width has to be read through
    // that object. The selected tile has the width of 2.5.
    EXPECT_EQ(aurora->findChild<QQuickItem *>("tileBorder")
                  ->property("border")
                  .value<QObject *>()
                  ->property("width")
                  .toDouble(),
              2.5);
    shotBoth(QStringLiteral("wallpaper-aurora"));
    // Aurora was captured above; the other three are chosen in turn so that each wallpaper gets
    // its picture.
    for (const char *id : {"gradient", "dusk", "mist"}) {
        theme->setChatWallpaperId(QString::fromLatin1(id));
        shotBoth(QStringLiteral("wallpaper-%1").arg(QLatin1String(id)));
    }
    // An id that matches no wallpaper may come from stored settings. It must not leave the earlier
    // tile marked.
    theme->setChatWallpaperId(QStringLiteral("retired"));
    EXPECT_FALSE(aurora->property("selected").toBool()) << "no tile selected for an unknown id";
}

TEST_F(ComponentsViewTest, HeadersRowsAndTags)
{
    // The separator is given the present moment, so it falls into the case of the same day and
    // shows only a time.
    const qint64 today = QDateTime::currentSecsSinceEpoch();
    // The root counts back presses and keeps the last toggle. The toggle starts as null, so a
    // handler that never ran can be told apart from one that reported false.
    QQuickItem *root = show(QStringLiteral(R"(
        ChatWallpaperLayer {
            anchors.fill: parent
            NavHeader { objectName: "header"; title: "A rather long page title that will not fit in the bar at all"
                trailing: Text { text: "Edit"; color: AppTheme.brand } }
            NavHeader { objectName: "backHeader"; y: 80; title: "settingsTitle"; onBack: function() { root.backs++ } }
            property int backs: 0
            id: root
            Column {
                x: 16; y: 160; width: parent.width - 32; spacing: 10
                SettingsCard {
                    width: parent.width
                    SettingsRow { objectName: "row"; label: "Language"; detail: "English"; showChevron: true; icon: "info" }
                    InsetDivider { indent: 16 }
                    SettingsRow { objectName: "emptyRow"; label: "Empty detail"; detail: ""; showChevron: true }
                    InsetDivider { indent: 16 }
                    SettingsSwitchRow { objectName: "switch"; label: "Reduce transparency"
                        value: ThemeController.reduceTransparency
                        onToggled: v => root.lastToggle = v }
                }
                Row { spacing: 8
                    RoleTag { objectName: "owner"; role: MemberRoleKind.Owner }
                    RoleTag { objectName: "admin"; role: MemberRoleKind.Admin }
                    RoleTag { role: MemberRoleKind.Member; customLabel: "Moderator" }
                    RedDot {}
                    RedDot { muted: true }
                }
                ChatPreviewText { objectName: "preview"; width: parent.width; sender: "Ann"; messageText: "hello\nthere" }
                ChatPreviewText { objectName: "badge"; width: parent.width; messageText: "commonUiMentionMeBadge look" }
                ChatPreviewText { width: parent.width; isDraft: true; messageText: "unsent words" }
                TimeSeparator { objectName: "sep"; date: )")
                                + QString::number(today) + QStringLiteral(R"( }
                SystemBanner { text: "Ann joined the group" }
            }
            property var lastToggle: null
        })"),
                            {420, 600});
    ASSERT_TRUE(root);
    auto *header = find("header");
    // Both headers contain a button of this name. The plain search is expected to meet the first
    // header's, which has no back action; the second is searched for inside its own header below.
    EXPECT_FALSE(find("backButton")->isVisible()) << "root page without onBack";
    // The window manager draws the title bar: no band or indent for window buttons.
    EXPECT_EQ(header->property("leftInset").toDouble(), 14);
    EXPECT_EQ(header->height(), 44);
    // The title gives way to the trailing text, so this long one has to be cut. It still starts at
    // the left edge of its area.
    auto *title = header->findChild<QQuickItem *>("headerTitle");
    EXPECT_TRUE(title->property("truncated").toBool()) << "long titles end with an ellipsis";
    EXPECT_EQ(title->x(), 0);

    auto *backHeader = find("backHeader");
    auto *back = backHeader->findChild<QQuickItem *>("backButton");
    ASSERT_TRUE(back->isVisible());
    // A real click at the button's centre runs through hit testing, so it also fails if something
    // covers the button.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(back));
    EXPECT_EQ(root->property("backs").toInt(), 1);

    auto *sw = find("switch");
    // The row's value is bound to the theme. It reports the wanted state, here true, and leaves
    // the change to its user, so the theme must still say false.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(sw));
    EXPECT_EQ(root->property("lastToggle"), QVariant(true));
    EXPECT_FALSE(theme->reduceTransparency()) << "the row changes nothing by itself";

    // An empty detail keeps its text item with an empty string, and no placeholder steps in.
    EXPECT_EQ(find("emptyRow")->findChild<QQuickItem *>("rowDetail")->property("text").toString(), "");
    EXPECT_EQ(find("admin")->property("color").value<QColor>(), QColor(0x16, 0xB0, 0xA0));
    EXPECT_FALSE(find("admin")->property("label").toString().isEmpty());
    // The badge flag follows the start of the message: the first preview opens with a plain word,
    // this one with a badge key.
    EXPECT_TRUE(find("badge")->property("badge").toBool());
    EXPECT_FALSE(find("preview")->property("badge").toBool());
    // The line break has become a space as in previewMessage, and the sender is not part of the
    // body.
    EXPECT_EQ(find("preview")->property("body").toString(), "hello there");
    // Five characters are the length of a time such as 09:05. With a date in front the text would
    // be longer.
    EXPECT_EQ(find("sep")->findChild<QQuickItem *>("separatorLabel")->property("text").toString().size(), 5);
    shotBoth(QStringLiteral("rows-and-headers"));
}

TEST_F(ComponentsViewTest, UnreadBadgesFollowTheCap)
{
    // The first four badges cover none, one digit, above the cap, and muted. The last can be
    // pulled, and its handler only counts, so its number never changes.
    QQuickItem *root = show(QStringLiteral(R"(
        Rectangle {
            color: AppColors.background
            property int clears: 0
            id: root
            Row {
                x: 20; y: 20; spacing: 12
                UnreadBadge { objectName: "none"; count: 0 }
                UnreadBadge { objectName: "one"; count: 1 }
                UnreadBadge { objectName: "many"; count: 100 }
                UnreadBadge { objectName: "muted"; count: 42; muted: true }
            }
            UnreadBadge { objectName: "pull"; x: 40; y: 80; count: 7; clearable: true; onCleared: root.clears++ }
        })"),
                            {300, 200});
    ASSERT_TRUE(root);
    // A count of zero takes no width, so a row closes up where the badge would be.
    EXPECT_EQ(find("none")->width(), 0);
    // A single digit makes a circle: 18 wide, the minimum that visualWidth gives, and 18 high.
    EXPECT_EQ(find("one")->width(), 18);
    EXPECT_EQ(find("one")->height(), 18);
    EXPECT_EQ(find("one")->findChild<QQuickItem *>("badgeText")->property("text").toString(), "1");
    auto *many = find("many");
    // The cap replaces any number above 99 in the text alone; the count stays 100, as the end of
    // the test shows.
    EXPECT_EQ(many->findChild<QQuickItem *>("badgeText")->property("text").toString(), "99+");
    EXPECT_EQ(find("muted")->findChild<QQuickItem *>("badgeBody")->property("color").value<QColor>(), QColor(0x8E8E93));
    auto *pull = find("pull");
    // A badge that can be pulled takes a larger area, 36 by 36, so that it is easier to grab than
    // its visible 18.
    EXPECT_EQ(pull->width(), 36);
    EXPECT_EQ(pull->height(), 36);

    // A pull of 30 shows the band; releasing springs back without clearing.
    const QPoint start = pull->mapToScene(QPointF(pull->width() - 9, 9)).toPoint();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view.get(), start + QPoint(15, 5));
    QTest::mouseMove(view.get(), start + QPoint(30, 10));
    // The pull is (30, 10), about 31.6 long: above the 3 at which the band appears and below the
    // 46 at which it tears.
    EXPECT_TRUE(pull->findChild<QQuickItem *>("rubberBand")->isVisible());
    shotBoth(QStringLiteral("unread-badges-pulled"));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start + QPoint(30, 10));
    EXPECT_EQ(root->property("clears").toInt(), 0);

    // This pull ends at 60, past the threshold, so letting go asks for exactly one clear.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(view.get(), start + QPoint(30, 0));
    QTest::mouseMove(view.get(), start + QPoint(60, 0));
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, start + QPoint(60, 0));
    EXPECT_EQ(root->property("clears").toInt(), 1);
    EXPECT_EQ(pull->width(), 0) << "hidden at once";
    // The owner left the count at 7, so the badge returns after its short hidden time. It would
    // stay away only if the count went to zero.
    EXPECT_TRUE(waitUntil([&] { return pull->width() == 36; })) << "back when the count stays";

    // The setting reaches badges already on screen, without a new scene.
    display->setCapUnreadBadgeAt99(false);
    EXPECT_EQ(many->findChild<QQuickItem *>("badgeText")->property("text").toString(), "100");
    shotBoth(QStringLiteral("unread-badges"));
}

// The shared rows translate their keys through the one string lookup, so a language switch
// reaches labels that are already on screen.
TEST_F(ComponentsViewTest, BoundLabelsFollowALanguageSwitch)
{
    // The localization scope is shared by the whole process, so the language is set here and not
    // assumed from an earlier test.
    LocalizationScope::shared().setLocale(AppLocale("en"));
    // Both components receive the same key, so one expected text can check two separate paths to
    // the lookup.
    show(QStringLiteral(R"(
        Column {
            width: 400
            SettingsRow { label: "chatDelete"; detail: "proxyOptional" }
            EmptyState { width: 400; height: 120; message: "chatDelete" }
        })"));
    QQuickItem *label = find("rowLabel");
    QQuickItem *empty = find("emptyMessage");
    ASSERT_TRUE(label && empty);
    // English comes last so that the shared scope ends in the language it started with here.
    const std::pair<const char *, const char *> locales[] = {{"ja", "削除"}, {"de", "Löschen"}, {"en", "Delete"}};
    EXPECT_EQ(label->property("text").toString(), "Delete");
    for (const auto &[locale, text] : locales) {
        LocalizationScope::shared().setLocale(AppLocale(QString::fromLatin1(locale)));
        // No waiting is needed: the bound texts are evaluated again while setLocale runs.
        EXPECT_EQ(label->property("text").toString(), QString::fromUtf8(text)) << locale;
        EXPECT_EQ(empty->property("text").toString(), QString::fromUtf8(text)) << locale;
    }
}

TEST_F(ComponentsViewTest, DesktopInputHelpers)
{
    // The list with its scroll bar is there for the picture; the other three items count or expose
    // what the input below does to them.
    QQuickItem *root = show(QStringLiteral(R"(
        Rectangle {
            id: root
            color: AppColors.background
            property int taps: 0
            property int secondary: 0
            property int dismissals: 0
            DesktopClickable { objectName: "click"; x: 20; y: 20; width: 160; height: 40; radius: 12; tooltip: ""
                onTapped: root.taps++; onSecondaryTapped: root.secondary++
                Text { anchors.centerIn: parent; text: "DesktopClickable"; color: AppColors.textPrimary } }
            Hoverable { objectName: "hover"; x: 20; y: 80; width: 160; height: 40; radius: 12
                Text { anchors.centerIn: parent; text: "Hoverable"; color: AppColors.textPrimary } }
            EscDismissible { objectName: "esc"; x: 20; y: 140; width: 160; height: 40; autofocusOnShow: true
                onDismissed: root.dismissals++ }
            ListView { objectName: "list"; x: 220; y: 20; width: 160; height: 160; clip: true
                model: 30; delegate: Text { text: "Row " + index; color: AppColors.textPrimary }
                ScrollBar.vertical: DesktopScrollBar {} }
        })"),
                            {400, 220});
    ASSERT_TRUE(root);
    auto *click = find("click");
    // Hover comes from pointer movement alone, and the window may need some turns of the event
    // loop to pass it on.
    QTest::mouseMove(view.get(), centreOf(click));
    EXPECT_TRUE(waitUntil([&] { return click->property("hovered").toBool(); }));
    // This has to be read right after hover begins, while the animation is still at its
    // transparent start. The wait after it then covers the way to the final colour.
    EXPECT_EQ(click->findChild<QQuickItem *>("hoverFill")->property("color").value<QColor>().alpha(), 0)
        << "the fill animates over 100 ms";
    EXPECT_TRUE(waitUntil([&] {
        return click->findChild<QQuickItem *>("hoverFill")->property("color").value<QColor>()
            == AppPalette::light().hover;
    }));
    // Each button has its own signal, and the counts of exactly 1 show that neither click is
    // reported as the other.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(click));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, centreOf(click));
    EXPECT_EQ(root->property("taps").toInt(), 1);
    EXPECT_EQ(root->property("secondary").toInt(), 1);
    EXPECT_FALSE(click->property("ToolTip").isValid() && click->property("tooltip").toString().size() > 0);
    shotBoth(QStringLiteral("desktop-input-hover"));

    auto *hover = find("hover");
    QTest::mousePress(view.get(), Qt::LeftButton, {}, centreOf(hover));
    EXPECT_TRUE(hover->property("pressed").toBool());
    // The point (5, 210) is left of and below the item, which spans 20 to 180 across and 80 to 120
    // down.
    QTest::mouseMove(view.get(), QPoint(5, 210));
    EXPECT_FALSE(hover->property("pressed").toBool()) << "leaving while held clears the press";
    // The button is let go so that the window does not hold a pressed mouse during the key checks
    // that follow.
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(5, 210));

    auto *esc = find("esc");
    // Nothing clicked this item; it took the focus by itself when shown. Key events sent to the
    // window go to the item with focus, so the rest depends on this.
    EXPECT_TRUE(esc->hasActiveFocus());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The last argument marks the event as an automatic repeat, as sent while a key is held down.
    // Without the distinction, one long press could dismiss several layers.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(view.get(), &press);
    QCoreApplication::sendEvent(view.get(), &repeat);
    QCoreApplication::sendEvent(view.get(), &repeat);
    EXPECT_EQ(root->property("dismissals").toInt(), 1) << "repeats are ignored";
}

TEST_F(ComponentsViewTest, ToastsOpenAndCloseOnTheirOwnTimers)
{
    QQuickItem *root = show(QStringLiteral(R"(
        ChatWallpaperLayer {
            anchors.fill: parent
            ToastHost { objectName: "host" }
        })"),
                            {420, 300});
    ASSERT_TRUE(root);
    // The centre is looked up by window, so the host in the scene and the calls below work on the
    // same list of toasts.
    ToastCenter *center = ToastCenter::forWindow(view.get());
    ASSERT_TRUE(center);
    // The tester follows each insertion and removal of rows and stops the run at once if the
    // model's signals and contents disagree.
    QAbstractItemModelTester tester(center, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy done(center, &ToastCenter::toastDone);

    // This goes in through an item of the scene, the second toast directly through the centre.
    // Both must end up in the same model, and a text that is no key is shown as it stands.
    showToast(root, QStringLiteral("notAKeyButAText"));
    // The second comes once the first has slid in.
    ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    center->showToastOverlay(QStringLiteral("Second toast"));
    EXPECT_EQ(center->rowCount(), 2) << "no queue: both are shown";
    EXPECT_EQ(center->data(center->index(0), ToastCenter::MessageRole).toString(), "notAKeyButAText");
    shotBoth(QStringLiteral("toasts"));
    // The toasts started at different times and are removed without any input; the wait is long
    // enough for both timers.
    ASSERT_TRUE(waitUntil([&] { return done.count() == 2; }, 5000));
    // The signal carries the toast's number, counted from 1, so the first to finish must be the
    // first that was shown.
    EXPECT_EQ(done.at(0).at(0).toInt(), 1) << "each ends on its own timer, first first";
    EXPECT_EQ(center->rowCount(), 0);

    // An overlay that goes away takes its toasts and timers with it.
    auto *lonely = new ToastCenter;
    QSignalSpy lonelyDone(lonely, &ToastCenter::toastDone);
    lonely->showToastOverlay(QStringLiteral("gone"));
    delete lonely;
    // Events still pending after the deletion are processed here; neither they nor the destructor
    // may report the toast as done.
    QCoreApplication::processEvents();
    EXPECT_EQ(lonelyDone.count(), 0);
}

TEST_F(ComponentsViewTest, CommonViewsGallery)
{
    // The gallery is mainly for the picture. Two sizes are checked because the components work
    // them out themselves.
    QQuickItem *root = show(QStringLiteral(R"(
        Rectangle {
            color: AppColors.background
            Column {
                x: 20; y: 20; spacing: 14; width: 380
                Row { spacing: 16
                    VeskLogo {}
                    VeskWordmark { fontSize: 26; color: AppColors.textPrimary; anchors.verticalCenter: parent.verticalCenter } }
                UnsupportedBanner { width: 380 }
                PlaceholderBar { objectName: "bar"; height: 12 }
                PlaceholderBar { barWidth: 120; height: 12 }
                IconGrid { objectName: "grid"; width: 344; columns: 4
                    Repeater { model: 6; Rectangle { height: 40; radius: 8; color: AppColors.fill
                        AppIcon { anchors.centerIn: parent; icon: ["back","forward","search","info","chat","close"][index]
                            size: 20; color: AppColors.textSecondary } } } }
                MediaLoadingProgress { width: 80; height: 80; fraction: 0.42; label: "42%" }
            }
        })"),
                            {420, 420});
    ASSERT_TRUE(root);
    EXPECT_EQ(find("bar")->width(), 380) << "a bar without a width fills its parent";
    auto *grid = find("grid");
    // This is the result of iconGridTileWidth for 344 and four columns, now seen through the
    // component.
    EXPECT_EQ(grid->property("tileWidth").toDouble(), 80);
    shotBoth(QStringLiteral("common-views"));
}

TEST(SharedImageDrawing, EveryIconDrawsItsStrokeInItsColour)
{
    // The names are written out so that a glyph which is dropped or renamed is noticed by its name
    // in the failure text.
    const QStringList names = {"back",    "forward", "search", "info",  "chat",  "close",      "eye",   "pencil",
                               "clock",   "check",   "alert",  "reply", "more",  "jump",       "share", "play",
                               "comment", "file",    "pin",    "phone", "video", "boxChecked", "box"};
    // The colour is half transparent: a fully covered pixel has an alpha of exactly 0x80 and the
    // soft edges have less, which lets the two be told apart.
    const QColor colour(0x10, 0x60, 0xE0, 0x80);
    for (const QString &name : names) {
        const QImage icon = SharedImageDrawing::renderIcon(name, {48, 48}, colour);
        // The loops read all 48 by 48 pixels, so a picture of another size has to end the test
        // before them.
        ASSERT_EQ(icon.size(), QSize(48, 48)) << name.toStdString();
        int covered = 0;
        bool ownColour = true;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                covered += pixel.alpha() == 0x80;
                // Faint pixels below an alpha of 0x40 are left out of the colour check. The rest
                // must have little red and much blue, close to the 0x10 and 0xE0 asked for.
                ownColour &= pixel.alpha() < 0x40 || (pixel.red() < 0x20 && pixel.blue() > 0xC0);
            }
        EXPECT_GT(covered, 40) << name.toStdString() << ": a visible stroke";
        EXPECT_TRUE(ownColour) << name.toStdString();
        // The corner stays empty, so the glyph is drawn on a transparent ground and not on a
        // filled square.
        EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0) << name.toStdString();
    }
    // An unknown name gives an empty result at both levels, no picture and no address, so nothing
    // is requested for it.
    EXPECT_TRUE(SharedImageDrawing::renderIcon(QStringLiteral("nosuch"), {24, 24}, colour).isNull());
    EXPECT_TRUE(SharedImages::iconAddress(QStringLiteral("nosuch"), colour, 24).isEmpty());
    IconImageProvider provider;
    // The id holds the name, the colour and, optionally, the side in pixels. With no side and no
    // requested size the glyph comes out at 24.
    EXPECT_EQ(provider.requestImage(QStringLiteral("close/ff0000ff"), nullptr, {}).size(), QSize(24, 24))
        << "natural size";
    EXPECT_EQ(provider.requestImage(QStringLiteral("close/ff0000ff/30"), nullptr, {}).size(), QSize(30, 30));
    // 17 * 1.25 is 21.25, and rounding down would leave the picture smaller than the area it has
    // to fill.
    EXPECT_EQ(SharedImages::pixelSide(17, 1.25), 22) << "the ceiling of the device pixels";
    // A colour that cannot be parsed and a missing colour both give a null image; no default
    // colour steps in.
    EXPECT_TRUE(provider.requestImage(QStringLiteral("close/zz"), nullptr, {24, 24}).isNull());
    EXPECT_TRUE(provider.requestImage(QStringLiteral("close"), nullptr, {24, 24}).isNull());
}

// Draws a painted item as the scene graph asks it to, on a transparent picture of its size.
QImage paintedPicture(QQuickPaintedItem &item)
{
    // The item needs its size set beforehand, since the picture takes its dimensions from it. It
    // is cleared because a new QImage holds undefined pixels.
    QImage image(item.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item.paint(&painter);
    return image;
}

TEST(SharedImageDrawing, ResourceSvgImagesDrawOnlyTheAppsOwnSvgFiles)
{
    const QUrl logo(QStringLiteral("qrc:/qt/qml/Vesk/Components/qml/assets/app_icon.svg"));
    const QString logoPath = QStringLiteral(":/qt/qml/Vesk/Components/qml/assets/app_icon.svg");
    // The qrc address and the plain resource path lead to the same file path, so either form may
    // be used as a source.
    EXPECT_EQ(SharedImages::resourceSvgPath(logo), logoPath);
    EXPECT_EQ(SharedImages::resourceSvgPath(QUrl(logoPath)), logoPath);

    // A new item is made for each source, so a picture left from an earlier one cannot hide a
    // refusal.
    const auto drawn = [](const QUrl &source) {
        ResourceSvgImage item;
        item.setSize({72, 72});
        item.setSource(source);
        return paintedPicture(item);
    };
    EXPECT_GT(drawn(logo).pixelColor(36, 36).alpha(), 200) << "the logo's middle is drawn";
    // Files of the disk, other resources and other schemes draw nothing.
    QTemporaryDir dir;
    // The file really exists and holds a valid drawing that fills its whole area. An empty result
    // can therefore only come from the refusal, not from a file that failed to load.
    QFile disk(dir.filePath(QStringLiteral("a.svg")));
    ASSERT_TRUE(disk.open(QIODevice::WriteOnly));
    disk.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)");
    disk.close();
    // Each source breaks a different condition: a local file, a resource that is not an SVG, and
    // an address on the network.
    for (const QUrl &refused :
         {QUrl::fromLocalFile(disk.fileName()), QUrl(QStringLiteral("qrc:/qt/qml/Vesk/Components/qml/VeskLogo.qml")),
          QUrl(QStringLiteral("https://example.com/a.svg"))}) {
        EXPECT_TRUE(SharedImages::resourceSvgPath(refused).isEmpty()) << refused.toString().toStdString();
        EXPECT_EQ(drawn(refused).pixelColor(36, 36).alpha(), 0) << refused.toString().toStdString();
    }
}

// A path glyph draws its path data in its colour, filled only when asked; text that is not
// path data cannot reach the drawn document.
TEST(SharedImageDrawing, PathGlyphsDrawOnlyPathData)
{
    // The size of 24 matches the coordinates of the paths below, so path units and pixels are the
    // same.
    const auto drawn = [](const QString &path, bool filled) {
        PathGlyph item;
        item.setSize({24, 24});
        item.setPath(path);
        item.setColor(QColor(0, 0, 255));
        item.setFilled(filled);
        return paintedPicture(item);
    };
    // The square runs from 4 to 20 on both axes: (4, 12) lies on its left edge and (12, 12) in its
    // empty middle.
    const QString square = QStringLiteral("M 4 4 L 20 4 L 20 20 L 4 20 Z");
    EXPECT_EQ(drawn(square, false).pixelColor(4, 12).blue(), 255) << "the outline is drawn";
    EXPECT_EQ(drawn(square, false).pixelColor(12, 12).alpha(), 0) << "an outline is not filled";
    EXPECT_EQ(drawn(square, true).pixelColor(12, 12), QColor(0, 0, 255));
    // The three cases are an empty path, a quote that would end the attribute and add a rectangle
    // of its own, and a stray angle bracket. All are drawn filled, so a rectangle that slipped in
    // would cover the middle pixel.
    for (const QString &refused :
         {QString(), QStringLiteral("M 4 4\" /><rect width=\"24\" height=\"24"), QStringLiteral("M 4 4 L 20 20 <")}) {
        // The document is checked as well as the picture: refused text yields no document at all,
        // not one with the bad part cut out.
        EXPECT_TRUE(SharedImageDrawing::pathDocument(refused, 1.8, true).isEmpty()) << refused.toStdString();
        EXPECT_EQ(drawn(refused, true).pixelColor(12, 12).alpha(), 0) << refused.toStdString();
    }
}

TEST_F(ComponentsViewTest, IconsFollowTheirColourAndSize)
{
    QQuickItem *root = show(QStringLiteral(R"(
        Row {
            AppIcon { objectName: "icon"; icon: "close"; size: 24; color: "#ff0000" }
            AppIcon { objectName: "big"; icon: "box"; size: 37.5; color: AppColors.textPrimary }
            AppIcon { objectName: "unknown"; icon: "nosuch"; size: 24 }
        })"),
                            {100, 40});
    ASSERT_TRUE(root);
    // Each icon holds an inner image of the same name, so the search stays inside one icon. A side
    // of 37.5 is rounded up to 38 whole pixels.
    EXPECT_EQ(findIn(find("big"), QStringLiteral("iconImage"))->property("sourceSize").toSize(), QSize(38, 38))
        << "drawn at its pixel size";
    // Status 0 is Image.Null, the state of an image without a source, and not the error state of a
    // load that failed.
    EXPECT_EQ(findIn(find("unknown"), QStringLiteral("iconImage"))->property("status").toInt(), 0)
        << "an unknown glyph shows nothing";
    // The icon is the first in the row and 24 wide, so its middle is at (12, 12) in the window.
    // Pixel (1, 12) lies beside the strokes and shows the white ground.
    QImage image = shot(QStringLiteral("icon-colours"));
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::red)) << "the crossing of the strokes";
    EXPECT_EQ(image.pixelColor(1, 12), QColor(Qt::white));
    // The colour is part of the picture's address, so a new colour needs a new picture. The window
    // is captured again because the first image is a copy that does not change.
    find("icon")->setProperty("color", QColor(Qt::blue));
    image = shot(QStringLiteral("icon-colours"));
    EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::blue));
}

} // namespace
