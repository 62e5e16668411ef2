// The appearance, display and app icon pages: their models over the theme, the display
// settings and the app icon controller, and the pages offscreen.
#include "components/view_fixture.h"
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "settings/app_icon_controller.h"
#include "settings/app_icon_settings_view_model.h"
#include "settings/appearance_view_model.h"
#include "settings/display_settings_view_model.h"
#include "settings/theme_pack.h"
#include "support/await_task.h"
#include "support/qml_warning_guard.h"
#include "support/recording_prompts.h"
#include "theme/app_theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

namespace {

// The desktop host: no alternate icons, every switch refused.
void refuseIconSwitches()
{
    // The two queries are answered, and any other method falls through to the throw, so a switch
    // request reaches the icon controller as an exception and not as a false result.
    ChannelRegistry::shared().setHostHandler("vesk/app_icon", [](MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method == "isSupported")
            co_return false;
        if (call.method == "currentIcon")
            co_return QStringLiteral("default");
        throw PlatformException("unsupported_platform", "Alternate app icons are not supported on macOS");
    });
}

// Puts an icon controller over the fixture's preferences and watches QML warnings from before the
// base set-up until after its teardown. Any warning in between fails the test, even when its own
// expectations hold.
class AppearancePages : public ViewTest {
protected:
    void SetUp() override
    {
        // Made before the base set-up, so that warnings raised while that runs are counted too.
        guard = std::make_unique<QmlWarningGuard>();
        ViewTest::SetUp();
        // The handler has to be in place before initialize() below, which takes the current icon
        // from the host.
        refuseIconSwitches();
        icons = std::make_unique<AppIconController>(prefs);
        awaitTask(icons->initialize());
    }
    void TearDown() override
    {
        // The base goes first, while the icon controller its pages were given is still alive. The
        // warnings are read only near the end, so those raised during teardown count as well.
        ViewTest::TearDown();
        icons.reset();
        ChannelRegistry::shared().clear();
        // The brand lives in the process-wide AppTheme, so a swatch chosen in one test would
        // otherwise colour the next one.
        AppTheme::applyBrand(QColor(0x00, 0x7A, 0xFF));
        EXPECT_TRUE(QmlWarningGuard::list().isEmpty()) << guard->text().toStdString();
        guard.reset();
    }

    // Builds the named QML type as the first page of a StackView and returns the item called name.
    // The result is null both when the QML gives no root and when no such item is found, so
    // callers assert on it.
    QQuickItem *showPage(const char *type, const char *name, QSize size = {800, 600})
    {
        const QString body = QStringLiteral("import Vesk.Settings\nItem {\n StackView { anchors.fill: parent;"
                                            " initialItem: %1 {} }\n}\n")
                                 .arg(QLatin1StringView(type));
        QQuickItem *root = show(body, size);
        return root ? find(name) : nullptr;
    }
    // Waits for the view to settle twice: before the click, so that the centre is not taken from
    // an item still moving, and after it, so that the caller sees the outcome. A failed ASSERT
    // leaves only this helper; the test itself runs on.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    }
    // Brings an item of a page's list into view.
    void reveal(QQuickItem *item)
    {
        // Climbs from the item to the nearest ancestor named pageList. An item outside such a list
        // ends at null and fails the assertion below.
        QQuickItem *list = item;
        while (list && list->objectName() != QLatin1StringView("pageList"))
            list = list->parentItem();
        ASSERT_TRUE(list);
        QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
        // Measured against the list's content item, so the value does not depend on how far the
        // list is scrolled now.
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        // The furthest the list can scroll. The floor of zero matters when the content is shorter
        // than the list, because std::clamp needs its upper bound not to be below the lower one.
        const qreal most = std::max(0.0, list->property("contentHeight").toReal() - list->height());
        // Aims to put the item a third of the way down. With a list 600 high, content of 1000 and
        // an item at 900, the target 900 - 200 = 700 is cut to the limit of 400.
        list->setProperty("contentY", std::clamp(y - list->height() / 3, 0.0, most));
        ASSERT_TRUE(quicktest::waitUntilSettled(view.get()));
    }

    std::unique_ptr<AppIconController> icons;
    std::unique_ptr<QmlWarningGuard> guard;
};

TEST_F(AppearancePages, ModesSwatchesAndSizesChangeTheThemeAtOnce)
{
    AppearanceViewModel model;
    model.setControllers(theme.get(), display.get(), icons.get());
    QSignalSpy changed(&model, &AppearanceViewModel::changed);

    // The default brand is none of the swatches; a tap marks exactly one.
    EXPECT_EQ(model.markedSwatch(), -1);
    model.chooseSwatch(13);
    // One tap has to arrive in three places: the theme controller, the preferences and the shared
    // AppTheme. The stored integer is ARGB with the alpha on top, which does not fit a signed
    // 32-bit value, hence the LL literal.
    EXPECT_EQ(theme->brandColor().rgba(), 0xFFAF52DEu);
    EXPECT_EQ(prefs->getInt("brandColor"), 0xFFAF52DELL);
    EXPECT_EQ(AppTheme::shared().brand(), QColor(0xAF, 0x52, 0xDE));
    int marked = 0;
    for (const QVariant &s : model.swatches())
        marked += s.toMap()["marked"].toBool();
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(model.markedSwatch(), 13);

    // The selected mode stores again; the page follows the theme.
    model.setMode(AppearanceMode::Dark);
    // With the key gone, only a fresh write by the second setMode(Dark) can bring "dark" back.
    // Without this line the value from the first call would satisfy the check.
    prefs->remove("appearanceMode");
    model.setMode(AppearanceMode::Dark);
    EXPECT_EQ(prefs->getString("appearanceMode"), "dark");
    EXPECT_TRUE(model.modes().at(2).toMap()["selected"].toBool());

    // Slider values snap to their steps, are stored and read back as whole percentages.
    model.setFontScale(1.4);
    EXPECT_DOUBLE_EQ(theme->fontScale(), 1.4);
    EXPECT_EQ(model.fontScaleText(), "140%");
    // The range 0.66 to 1.5 has 85 positions, so a step is 0.01; 0.664 lies 0.4 of a step above
    // the lower end and falls back to 0.66.
    model.setInterfaceScale(0.664);
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 0.66);
    EXPECT_EQ(prefs->getDouble("interfaceScale"), 0.66);
    EXPECT_EQ(model.interfaceScaleText(), "66%");
    model.setInterfaceScale(1.5);
    EXPECT_EQ(model.interfaceScaleText(), "150%");
    // Six setter calls were made above: one swatch, two modes, one text size and two interface
    // sizes. It is a lower bound, so a call may signal more than once.
    EXPECT_GE(changed.count(), 6);
}

TEST(AppearanceSliders, PositionsAndPercentages)
{
    struct Case {
        double min, max;
        int divisions;
        int positions;
    };
    // The number of positions is one more than the number of divisions, because both ends count:
    // 24 divisions give 25 positions.
    for (const Case c : {Case{0.8, 1.4, AppearanceViewModel::kFontScaleDivisions, 25},
                         Case{0.66, 1.5, AppearanceViewModel::kInterfaceScaleDivisions, 85}}) {
        QSet<double> seen;
        // Sweeps in thousandths from 0.1 below the range to 0.1 above it. Values outside must land
        // on the ends, and each position must come back as the very same double, or the set would
        // hold more entries than there are positions.
        for (double v = c.min - 0.1; v <= c.max + 0.1; v += 0.001)
            seen.insert(AppearanceViewModel::snap(v, c.min, c.max, c.divisions));
        EXPECT_EQ(seen.size(), c.positions);
        EXPECT_TRUE(seen.contains(1.0));
    }
    // The step is 0.6 / 24 = 0.025. From 0.8, the value 1.012 is 8.48 steps and rounds to 8,
    // giving 1.0; 1.013 on the next line is 8.52 steps and rounds to 9, giving 1.025.
    EXPECT_EQ(AppearanceViewModel::snap(1.012, 0.8, 1.4, 24), 1.0);
    EXPECT_EQ(AppearanceViewModel::snap(1.013, 0.8, 1.4, 24), 1.025);
    // Not-a-number compares false with everything, so ordinary clamping would not catch it; the
    // lower end is the required answer.
    EXPECT_EQ(AppearanceViewModel::snap(std::nan(""), 0.8, 1.4, 24), 0.8);
    EXPECT_EQ(AppearanceViewModel::percentText(1.0), "100%");
    // 82.5 percent rounds up to a whole number.
    EXPECT_EQ(AppearanceViewModel::percentText(0.825), "83%");
}

TEST_F(AppearancePages, AnExportedThemePackImportsAgainAndBadClipboardsChangeNothing)
{
    AppearanceViewModel model;
    RecordingPrompts prompts;
    model.setPrompts(&prompts);
    model.setControllers(theme.get(), display.get(), icons.get());
    theme->setMode(AppearanceMode::Dark);
    model.chooseSwatch(7);
    model.setFontScale(1.2);
    display->setShowMemberTags(true);

    model.exportThemePack();
    EXPECT_EQ(prompts.toasts, QStringList{"themePackCopied"});
    const QString link = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(link.startsWith("https://" + ThemePack::linkHost() + "/theme#")) << link.toStdString();
    const QStringList keys = prefs->keys();
    QMap<QString, QVariant> before;
    // A key for which getString yields nothing is noted as empty text. The check after the import
    // uses the same fallback, so both sides compare alike.
    for (const QString &key : keys)
        before[key] = prefs->getString(key).value_or(QString());

    // Importing the link, or its payload alone, ends applied with every setting as it was.
    for (const QString &text : {link, "  " + link.section(u'#', 1) + "\n"}) {
        // Emptied so that the wait below cannot be satisfied by an earlier toast. The second text
        // is what follows the first '#', padded with blanks and a newline, so surrounding white
        // space has to be ignored.
        prompts.toasts.clear();
        QGuiApplication::clipboard()->setText(text);
        model.importThemePack();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.toasts.isEmpty(); }));
        EXPECT_EQ(prompts.toasts, QStringList{"themePackApplied"}) << text.toStdString();
        EXPECT_EQ(theme->mode(), AppearanceMode::Dark);
        // The colour of swatch 7, chosen before the export.
        EXPECT_EQ(theme->brandColor().rgba(), 0xFFFF9500u);
        EXPECT_DOUBLE_EQ(theme->fontScale(), 1.2);
        EXPECT_TRUE(display->showMemberTags());
        for (const QString &key : keys)
            EXPECT_EQ(prefs->getString(key).value_or(QString()), before[key].toString()) << key.toStdString();
    }

    // Anything else: the invalid toast, and nothing is written.
    for (const QString &text : {QString(), QStringLiteral("hello"), QStringLiteral("https://example.com/theme#e30"),
                                QStringLiteral("WzFd") /* a JSON list */}) {
        prompts.toasts.clear();
        QGuiApplication::clipboard()->setText(text);
        const QStringList written = prefs->keys();
        QSignalSpy themeChanged(theme.get(), &ThemeController::changed);
        model.importThemePack();
        // Unlike the successful import there is no wait here: the refusal has to be shown before
        // importThemePack returns.
        EXPECT_EQ(prompts.toasts, QStringList{"themePackInvalid"}) << text.toStdString();
        EXPECT_EQ(themeChanged.count(), 0);
        // This compares key names only; a changed theme value under an existing key would show in
        // the signal count above.
        EXPECT_EQ(prefs->keys(), written);
    }
}

TEST_F(AppearancePages, DisplaySwitchesWriteTheirOwnSettings)
{
    DisplaySettingsViewModel model;
    model.setControllers(theme.get(), display.get());
    // A new installation.
    EXPECT_FALSE(model.value("unreadBadgeShowsChatCount"));
    EXPECT_TRUE(model.value("capUnreadBadgeAt99"));

    // Each switch flips its own setting under its own key, and no other switch.
    for (const DisplaySettingsViewModel::Switch &s : DisplaySettingsViewModel::switches()) {
        const QString name = QLatin1StringView(s.name);
        // Holds the expected value of every switch. Only the flipped one is updated before the
        // comparison, so a setter that also touches a neighbour is reported with both names.
        QMap<QString, bool> others;
        for (const auto &o : DisplaySettingsViewModel::switches())
            others[QLatin1StringView(o.name)] = model.value(QLatin1StringView(o.name));
        const bool was = model.value(name);
        QSignalSpy changed(&model, &DisplaySettingsViewModel::changed);
        model.setSwitch(name, !was);
        EXPECT_EQ(model.value(name), !was) << s.name;
        EXPECT_GE(changed.count(), 1) << s.name;
        others[name] = !was;
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            EXPECT_EQ(model.value(it.key()), it.value()) << s.name << " moved " << it.key().toStdString();
        // Two switches are stored as named modes and not as booleans. The cap starts on, so was is
        // true and the flip must write "exact"; the chat count starts off, so its flip must write
        // "chats".
        if (name == u"unreadBadgeShowsChatCount")
            EXPECT_EQ(prefs->getString("unreadBadgeMode"), was ? "messages" : "chats");
        else if (name == u"capUnreadBadgeAt99")
            EXPECT_EQ(prefs->getString("unreadBadgeOverflowMode"), was ? "exact" : "capped");
        else
            EXPECT_EQ(prefs->getBool(name), !was) << s.name;
    }
    // Pins the size of the table, so adding or removing a switch has to be matched here.
    EXPECT_EQ(DisplaySettingsViewModel::switches().size(), 14);

    // The wallpaper already chosen stores nothing; another is stored.
    EXPECT_FALSE(prefs->containsKey("chatWallpaperId"));
    model.setWallpaper("aurora");
    EXPECT_FALSE(prefs->containsKey("chatWallpaperId"));
    model.setWallpaper("dusk");
    EXPECT_EQ(prefs->getString("chatWallpaperId"), "dusk");
    // An id the theme does not know is ignored and the earlier choice stays.
    model.setWallpaper("retired");
    EXPECT_EQ(theme->chatWallpaperId(), "dusk");

    // Exactly one place of the group assistant is checked.
    for (int placement : {0, 1, 2}) {
        // The placement number is also the row's index in placements(), which the last check of
        // the loop relies on.
        model.setPlacement(placement);
        int checked = 0;
        for (const QVariant &row : model.placements())
            checked += row.toMap()["selected"].toBool();
        EXPECT_EQ(checked, 1);
        EXPECT_TRUE(model.placements().at(placement).toMap()["selected"].toBool());
    }
    // The loop ended on placement 2, which is stored by name and not by number.
    EXPECT_EQ(prefs->getString("groupAssistantPlacement"), "secondScreen");
}

TEST_F(AppearancePages, ARefusedIconSwitchMovesTheCheckThenBackWithAToast)
{
    // SetUp has already initialised the controller, so it must run again to meet this planted
    // value.
    prefs->setString("selected_app_icon", "purple");
    awaitTask(icons->initialize());
    // The host's answer wins over what was stored.
    EXPECT_EQ(prefs->getString("selected_app_icon"), "default");

    AppIconSettingsViewModel model;
    RecordingPrompts prompts;
    model.setPrompts(&prompts);
    model.setController(icons.get());
    EXPECT_FALSE(model.supported());

    // The selected icon: nothing happens.
    model.choose(AppIconVariant::DefaultIcon);
    EXPECT_TRUE(prompts.toasts.isEmpty());

    // Records the selected variant and the busy flag at each change signal, which keeps the
    // passing state that a check at the end would miss. Every selected row adds an entry, so two
    // checks at once would show up too.
    QList<std::pair<int, bool>> shown;
    QObject::connect(&model, &AppIconSettingsViewModel::changed, [&] {
        for (const QVariant &row : model.rows())
            if (row.toMap()["selected"].toBool())
                shown.append({row.toMap()["variant"].toInt(), model.busy()});
    });
    model.choose(AppIconVariant::Purple);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.toasts.isEmpty(); }));
    EXPECT_EQ(prompts.toasts, QStringList{"appIconChangeFailed"});
    // First the new icon is checked while the request runs, then the old one returns with the
    // model idle again. An extra signal in between would lengthen the list and fail the
    // comparison.
    EXPECT_EQ(shown,
              (QList<std::pair<int, bool>>{{AppIconVariant::Purple, true}, {AppIconVariant::DefaultIcon, false}}));
    EXPECT_EQ(prefs->getString("selected_app_icon"), "default");
}

TEST_F(AppearancePages, AppearancePageAppliesTapsAndSlidesAtOnce)
{
    ASSERT_TRUE(showPage("AppearanceView", "appearanceView"));
    // The page reads the current controllers.
    quicktest::shotBoth(view.get(), "settings", "appearance-800x600", *theme);

    QQuickItem *swatch = find("swatch_4");
    reveal(swatch);
    click(swatch);
    EXPECT_EQ(theme->brandColor().rgba(), 0xFF8E7BFFu);
    // Looked up afresh, so the check does not depend on the clicked item having survived the
    // change.
    EXPECT_TRUE(find("swatch_4")->property("marked").toBool());

    reveal(find("modeRow_2"));
    click(find("modeRow_2"));
    EXPECT_EQ(theme->mode(), AppearanceMode::Dark);
    EXPECT_TRUE(theme->isDark());

    // A press at the text slider's right end: the largest text, at once.
    QQuickItem *slider = quicktest::findIn(find("fontScaleSlider"), "scaleSlider");
    reveal(slider);
    // Two pixels inside the edge, because the edge itself no longer belongs to the item. The value
    // still snaps to the end: on a track of 240 pixels a step would be about 10.
    const QPoint end = slider->mapToScene(QPointF(slider->width() - 2, slider->height() / 2)).toPoint();
    // Pressed and released without a move, so the value must come from the press position alone.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, end);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, end);
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme->fontScale() == 1.4; }));
    EXPECT_EQ(prefs->getDouble("fontScale"), 1.4);
    EXPECT_EQ(quicktest::findIn(find("fontScaleSlider"), "sliderValue")->property("text").toString(), "140%");
    theme->setMode(AppearanceMode::Light);
    quicktest::shotBoth(view.get(), "settings", "appearance-largest-text-800x600", *theme);

    view->resize(1920, 1080);
    quicktest::shotBoth(view.get(), "settings", "appearance-1920x1080", *theme);
}

TEST_F(AppearancePages, DisplayAndAppIconPagesShowAndWriteTheirSettings)
{
    ASSERT_TRUE(showPage("DisplaySettingsView", "displaySettingsView"));
    quicktest::shotBoth(view.get(), "settings", "display-800x600", *theme);
    QQuickItem *tile = find("wallpaper_mist");
    reveal(tile);
    click(tile);
    EXPECT_EQ(theme->chatWallpaperId(), "mist");
    QQuickItem *row = find("switch_showChatPremiumNameColors");
    reveal(row);
    click(row);
    // Two settings with similar names: the chat one goes off and the general one must stay on.
    EXPECT_FALSE(display->showChatPremiumNameColors());
    EXPECT_TRUE(display->showPremiumNameColors());
    row = find("switch_unreadBadgeShowsChatCount");
    reveal(row);
    click(row);
    EXPECT_EQ(prefs->getString("unreadBadgeMode"), "chats");
    view->resize(1920, 1080);
    quicktest::shotBoth(view.get(), "settings", "display-1920x1080", *theme);

    view->resize(800, 600);
    ASSERT_TRUE(showPage("AppIconSettingsView", "appIconSettingsView"));
    EXPECT_TRUE(find("appIconUnsupportedBanner")->isVisible());
    quicktest::shotBoth(view.get(), "settings", "app-icon-800x600", *theme);
    click(find("appIconRow_3"));
    // Refused by the host: back on the default icon.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !icons->busy(); }));
    EXPECT_TRUE(find("appIconRow_0")->property("selected").toBool());
    EXPECT_FALSE(find("appIconRow_3")->property("selected").toBool());
}

} // namespace
