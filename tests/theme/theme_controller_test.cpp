/*
 * Checks how the theme controller reads, cleans, stores and announces its settings, and how these
 * reach colours, text sizes, QML bindings and the application font. The fixture hands one
 * in-memory store to the controllers a test makes, so a second controller sees what the first one
 * wrote, and a test can plant stored values before the first is made. The brand colour and the
 * application font live in process-wide objects that outlast a controller, which is why some tests
 * put the old value back at their end. The signal tests compare whole sets of names, so a surplus
 * signal fails them just as a missing one does.
 */
#include "platform/preferences.h"
#include "signal_recorder.h"
#include "theme/app_colors.h"
#include "theme/app_text_style.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"

#include <QGuiApplication>
#include <QImage>
#include <QMetaProperty>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// GoogleTest builds a new fixture for each test, so the store starts empty each time, while
// controllers made within one test share it.
struct ThemeFixture : testing::Test {
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> make() { return std::make_unique<ThemeController>(prefs); }
};

TEST_F(ThemeFixture, FreshInstallGivesTheDefaults)
{
    auto theme = make();
    EXPECT_EQ(theme->mode(), AppearanceMode::System);
    // Built from a QRgb, a QColor ignores the top byte and is opaque, so the alpha is 255 whatever
    // that byte says.
    EXPECT_EQ(theme->brandColor(), QColor(0xFF007AFF));
    EXPECT_EQ(theme->brandColor().alpha(), 255);
    EXPECT_EQ(theme->monospaceFontChoice(), AppMonospaceFontChoice::Menlo);
    EXPECT_EQ(theme->customMonospaceFontFamily(), QString());
    EXPECT_EQ(theme->emojiFontChoice(), "system");
    EXPECT_EQ(theme->emojiFontLabel(), "emojiFontCatalogSystemDefault");
    EXPECT_TRUE(theme->fontFallbackChain().isEmpty());
    EXPECT_EQ(theme->fontScale(), 1.0);
    EXPECT_EQ(theme->interfaceScale(), 1.0);
    EXPECT_EQ(theme->chatWallpaperId(), "aurora");
    EXPECT_FALSE(theme->reduceTransparency());
    // Checked after the getters have run, so neither creating a controller nor asking it for a
    // value may store a default.
    EXPECT_TRUE(prefs->keys().isEmpty()) << "reading writes nothing";
}

TEST_F(ThemeFixture, SettingsPersistAcrossControllers)
{
    {
        // The inner scope destroys the first controller before the second is made, so the values
        // read back below have to come through the store.
        auto theme = make();
        theme->setMode(AppearanceMode::Dark);
        theme->setBrandColor(QColor(0xFF, 0x95, 0x00));
        theme->setMonospaceFontChoice(AppMonospaceFontChoice::GoogleJetBrainsMono);
        // The blanks around the family are trimmed: it reads back as "Fira Code" below.
        theme->setCustomMonospaceFontFamily(QStringLiteral("  Fira Code "));
        theme->setFontFallbackChain({QStringLiteral("Inter")});
        theme->setFontScale(1.2);
        theme->setInterfaceScale(0.9);
        theme->setChatWallpaperId(QStringLiteral("dusk"));
        theme->setReduceTransparency(true);
    }
    EXPECT_EQ(prefs->getString("appearanceMode"), "dark");
    // The colour is stored as one ARGB number: alpha FF, then FF, 95 and 00 give 0xFFFF9500. That
    // is above the largest signed 32-bit value, so it has to be read as a 64-bit integer.
    EXPECT_EQ(prefs->getInt("brandColor"), qint64(0xFFFF9500LL));
    EXPECT_EQ(prefs->getString("monospaceFontChoice"), "googleJetBrainsMono");

    auto theme = make();
    EXPECT_EQ(theme->mode(), AppearanceMode::Dark);
    EXPECT_TRUE(theme->isDark());
    EXPECT_EQ(theme->brandColor(), QColor(0xFF, 0x95, 0x00));
    EXPECT_EQ(theme->monospaceFontChoice(), AppMonospaceFontChoice::GoogleJetBrainsMono);
    EXPECT_EQ(theme->customMonospaceFontFamily(), "Fira Code");
    EXPECT_EQ(theme->fontFallbackChain(), QStringList{"Inter"});
    EXPECT_DOUBLE_EQ(theme->fontScale(), 1.2);
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 0.9);
    EXPECT_EQ(theme->chatWallpaperId(), "dusk");
    EXPECT_TRUE(theme->reduceTransparency());
    EXPECT_EQ(AppTheme::shared().brand(), QColor(0xFF, 0x95, 0x00)) << "brand applied at creation";
}

TEST_F(ThemeFixture, UnknownStoredNamesFallBackToDefaults)
{
    // Stored names match by exact case: the setter writes "dark", so "Dark" is unknown and the
    // mode falls back to System.
    prefs->setString("appearanceMode", "Dark");
    prefs->setInt("appearanceMode2", 3);
    // A number under a key that holds a name counts as unknown too and gives Menlo, instead of
    // being taken as an enum value.
    prefs->setInt("monospaceFontChoice", 2);
    prefs->setString("chatWallpaperId", "retired");
    auto theme = make();
    EXPECT_EQ(theme->mode(), AppearanceMode::System);
    EXPECT_EQ(theme->monospaceFontChoice(), AppMonospaceFontChoice::Menlo);
    // Unlike the two enums above, an unknown wallpaper id is not replaced when read, so a caller
    // can get an id that has no painting of its own.
    EXPECT_EQ(theme->chatWallpaperId(), "retired") << "kept as stored; painted as aurora";
}

TEST_F(ThemeFixture, ScalesAreClamped)
{
    auto theme = make();
    // The font scale is held between 0.8 and 1.4, so 2.0 becomes 1.4 here and 0.1 becomes 0.8 at
    // the end of the test.
    theme->setFontScale(2.0);
    EXPECT_DOUBLE_EQ(theme->fontScale(), 1.4);
    // The clamped number is what gets stored, not the one passed in, so the store and the getter
    // agree.
    EXPECT_EQ(prefs->getDouble("fontScale"), 1.4);
    theme->setInterfaceScale(0.5);
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 0.66);
    EXPECT_EQ(prefs->getDouble("interfaceScale"), 0.66);
    theme->setFontScale(0.1);
    EXPECT_DOUBLE_EQ(theme->fontScale(), 0.8);
}

TEST_F(ThemeFixture, BrokenStoredScalesAreBroughtIntoRange)
{
    // A stored 0.0 is a real number below the range, so it rises to the lower bound, 0.66.
    prefs->setDouble("interfaceScale", 0.0);
    // NaN compares false with both bounds, so a plain clamp would let it through. It has no
    // nearest bound either, and the default 1.0 takes its place.
    prefs->setDouble("fontScale", std::nan(""));
    auto theme = make();
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 0.66);
    EXPECT_DOUBLE_EQ(theme->fontScale(), 1.0);
}

TEST_F(ThemeFixture, WhichSettersNotifyOnAnUnchangedValue)
{
    auto theme = make();
    QSignalSpy spy(theme.get(), &ThemeController::changed);
    // "aurora" and false are already the values in force, and these two setters stay silent when
    // nothing changes.
    theme->setChatWallpaperId(QStringLiteral("aurora"));
    theme->setReduceTransparency(false);
    EXPECT_EQ(spy.count(), 0);
    // setMode() differs: it emits changed() even when the mode stays System, so a listener can't
    // take the signal as proof of a new value.
    theme->setMode(AppearanceMode::System);
    EXPECT_EQ(spy.count(), 1);
}

// Each change fires the signals of what it changes and the theme-wide changed(), no other.
TEST_F(ThemeFixture, ChangesFireOnlyTheirOwnSignals)
{
    // Starting from a stored "light" makes the first case flip the look for certain. In System
    // mode the look could depend on the machine running the test.
    prefs->setString("appearanceMode", "light");
    auto theme = make();
    using Names = QSet<QByteArray>;
    // One step: a label for the failure message, the setter call to run, and the complete set of
    // signal names it should fire.
    struct Case {
        const char *what;
        std::function<void()> change;
        Names fired;
    };
    // The steps share one controller and run in order, each from the state the last one left. The
    // second therefore sets Dark on a theme that is already dark and must not fire darkChanged.
    // The emoji step chooses the system font that is already in use and still notifies.
    const Case cases[] = {
        {"mode", [&] { theme->setMode(AppearanceMode::Dark); }, {"modeChanged", "darkChanged", "changed"}},
        {"mode, same look", [&] { theme->setMode(AppearanceMode::Dark); }, {"modeChanged", "changed"}},
        {"brand", [&] { theme->setBrandColor(QColor(0xFF, 0x95, 0x00)); }, {"brandColorChanged", "changed"}},
        {"code font",
         [&] { theme->setMonospaceFontChoice(AppMonospaceFontChoice::Monaco); },
         {"monospaceFontChoiceChanged", "codeFontChanged", "changed"}},
        {"custom code font",
         [&] { theme->setCustomMonospaceFontFamily("Fira Code"); },
         {"customMonospaceFontFamilyChanged", "codeFontChanged", "changed"}},
        {"font chain",
         [&] { theme->addFontToFallbackChain("Inter"); },
         {"fontFallbackChainChanged", "fontFamiliesChanged", "changed"}},
        {"emoji font", [&] { theme->useSystemEmojiFont(); }, {"emojiFontChanged", "fontFamiliesChanged", "changed"}},
        {"font scale", [&] { theme->setFontScale(1.2); }, {"fontScaleChanged", "changed"}},
        {"interface scale", [&] { theme->setInterfaceScale(1.1); }, {"interfaceScaleChanged", "changed"}},
        {"wallpaper", [&] { theme->setChatWallpaperId("mist"); }, {"chatWallpaperIdChanged", "changed"}},
        {"transparency", [&] { theme->setReduceTransparency(true); }, {"reduceTransparencyChanged", "changed"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(signalsFiredBy(theme.get(), c.change), c.fired) << c.what;
    // The brand also lives in AppTheme::shared(), which outlasts this controller, so the default
    // blue is put back for the tests that follow.
    theme->setBrandColor(QColor(0x00, 0x7A, 0xFF));

    const QMetaObject *meta = theme->metaObject();
    // A property that named changed() as its notify signal would have its QML bindings evaluated
    // again on each setting's change. The loop covers the properties the class declares itself,
    // and one without a notify signal gives an empty name and passes.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        EXPECT_NE(meta->property(i).notifySignal().name(), "changed") << meta->property(i).name();
}

TEST(ThemeEmojiFont, StoredKeysAreNormalised)
{
    // Old camel-case names map to the current keys, blanks are trimmed, an empty key means
    // "system", and an unknown key is kept. The mapping must run just once on a stored name:
    // "notoColor" becomes "noto", and a second pass would make that "noto-mono".
    const std::pair<const char *, const char *> cases[] = {
        {"noto", "noto-mono"},    {"notoColor", "noto"},          {"  system ", "system"},
        {"", "system"},           {"fluentMono", "fluent-mono"},  {"fluentFlat", "fluent-flat"},
        {"openMoji", "openmoji"}, {"emojiTwo", "emojitwo"},       {"tossFace", "tossface"},
        {"twemoji", "twemoji"},   {" custom-key ", "custom-key"},
    };
    for (const auto &[stored, expected] : cases)
        EXPECT_EQ(ThemeController::normalizeEmojiFontKey(QString::fromUtf8(stored)), QString::fromUtf8(expected))
            << stored;
}

TEST_F(ThemeFixture, EmojiFontLabelAndSystemReset)
{
    // Only the key and the licence are planted, without a label, so the label has to be worked out
    // from the normalised key "noto".
    prefs->setString("emojiFontChoice", "notoColor");
    prefs->setString("emojiFontLicense", "OFL");
    {
        auto theme = make();
        EXPECT_EQ(theme->emojiFontChoice(), "noto");
        EXPECT_EQ(theme->emojiFontLabel(), "noto") << "label falls back to the key";
        EXPECT_EQ(theme->emojiFontLicense(), "OFL");
        theme->useSystemEmojiFont();
        EXPECT_EQ(theme->emojiFontChoice(), "system");
        EXPECT_EQ(theme->emojiFontLabel(), "emojiFontCatalogSystemDefault");
    }
    // The reset stores "system" as an explicit choice, but removes the licence key, as it belonged
    // to the font that was dropped.
    EXPECT_EQ(prefs->getString("emojiFontChoice"), "system");
    EXPECT_FALSE(prefs->containsKey("emojiFontLicense"));
    EXPECT_FALSE(prefs->containsKey("emojiFontLabel"));
}

TEST_F(ThemeFixture, FontChainIsCleanedAndEdited)
{
    // Entries are trimmed before duplicates are dropped: " Inter " and "Inter" count as one, the
    // empty entry goes, and four stored entries leave two.
    prefs->setStringList("fontFallbackChain", {" Inter ", "", "Inter", "Menlo"});
    auto theme = make();
    EXPECT_EQ(theme->fontFallbackChain(), (QStringList{"Inter", "Menlo"}));

    theme->addFontToFallbackChain(QStringLiteral("Noto Sans"));
    // Adding a family already in the chain changes nothing. It keeps its place and does not move
    // to the end.
    theme->addFontToFallbackChain(QStringLiteral("Inter"));
    EXPECT_EQ(theme->fontFallbackChain(), (QStringList{"Inter", "Menlo", "Noto Sans"}));

    // The spy starts after the additions above, so its count covers just the calls that follow.
    QSignalSpy spy(theme.get(), &ThemeController::changed);
    // The chain holds three entries, at indexes 0 to 2. A source index of 5 or -1 and a removal at
    // 3 are out of range, and each is ignored without a signal.
    theme->moveFontInFallbackChain(5, 0);
    theme->moveFontInFallbackChain(-1, 0);
    theme->removeFontFromFallbackChainAt(3);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(theme->fontFallbackChain(), (QStringList{"Inter", "Menlo", "Noto Sans"}));

    // A target past the end is brought back to the last place, so 99 moves Inter behind Noto Sans.
    // Only the source index has to be valid.
    theme->moveFontInFallbackChain(0, 99);
    EXPECT_EQ(theme->fontFallbackChain(), (QStringList{"Menlo", "Noto Sans", "Inter"}));
    // Index 1 is Noto Sans after the move above. The shorter chain is in the store as soon as the
    // call returns.
    theme->removeFontFromFallbackChainAt(1);
    EXPECT_EQ(prefs->getStringList("fontFallbackChain"), (QStringList{"Menlo", "Inter"}));
}

TEST(UnreadBadgeOverflow, FormatFollowsTheMode)
{
    struct Case {
        UnreadBadgeOverflowMode::Value mode;
        qint64 count;
        const char *text;
    };
    // The cap starts above 99: 99 is shown as it is, 100 becomes "99+". Exact mode writes plain
    // digits without a thousands separator.
    const Case cases[] = {
        {UnreadBadgeOverflowMode::Capped, 99, "99"},    {UnreadBadgeOverflowMode::Capped, 100, "99+"},
        {UnreadBadgeOverflowMode::Capped, 5000, "99+"}, {UnreadBadgeOverflowMode::Exact, 100, "100"},
        {UnreadBadgeOverflowMode::Exact, 1234, "1234"}, {UnreadBadgeOverflowMode::Capped, 1, "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UnreadBadgeOverflowMode::format(c.mode, c.count), QString::fromLatin1(c.text)) << c.count;
}

TEST(AppearanceOptions, NamesAndLabelKeys)
{
    // labelKey() gives a key for the translation tables, not the text to show. A renamed key has
    // to change in both places.
    EXPECT_EQ(AppearanceMode::labelKey(AppearanceMode::System), "appLocaleFollowSystem");
    EXPECT_EQ(AppearanceMode::labelKey(AppearanceMode::Dark), "themeModeDark");
    EXPECT_EQ(UnreadBadgeOverflowMode::labelKey(UnreadBadgeOverflowMode::Capped), "themeUnreadCountCapAt99");
    EXPECT_EQ(GroupAssistantPlacement::labelKey(GroupAssistantPlacement::SecondScreen),
              "themeGroupAssistantSecondPageFirst");
    EXPECT_EQ(UnreadBadgeMode::labelKey(UnreadBadgeMode::Chats), "themeUnreadChatCount");
    // The loop relies on the enum values running from 0 without gaps and on Custom being the last.
    // A value added after Custom would go unchecked.
    for (int i = 0; i <= AppMonospaceFontChoice::Custom; ++i) {
        const auto value = static_cast<AppMonospaceFontChoice::Value>(i);
        EXPECT_EQ(AppMonospaceFontChoice::fromName(AppMonospaceFontChoice::name(value)), value);
    }
}

// A view bound to the settings repaints when any of them changes.
TEST_F(ThemeFixture, BoundViewsFollowEveryChange)
{
    // A fixed light mode makes the colours asserted before the first change independent of the
    // system's setting.
    prefs->setString("appearanceMode", "light");
    auto theme = make();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The component compiles from this text in memory. The URL passed with it serves as the base
    // for relative names and appears in error messages.
    component.setData(R"(
        import QtQuick
        import Vesk.Theme
        Rectangle {
            color: AppColors.background
            property color text: AppColors.textPrimary
            property color brand: AppTheme.brand
            property string wallpaper: ThemeController.chatWallpaperId
            property bool reduced: ThemeController.reduceTransparency
        })",
                      QUrl(QStringLiteral("qrc:/test/Bound.qml")));
    // create() returns null when the QML fails to compile, hence the assert with the error text.
    // The item is declared after the engine and so is destroyed before it.
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    EXPECT_EQ(item->property("color").value<QColor>(), rgb(0xF2F2F7));
    EXPECT_EQ(item->property("text").value<QColor>(), QColor(Qt::black));

    // No event loop runs between a setter and its checks: the notify signal updates the bound
    // properties before the setter returns.
    theme->setMode(AppearanceMode::Dark);
    EXPECT_EQ(item->property("color").value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(item->property("text").value<QColor>(), QColor(Qt::white));

    theme->setBrandColor(rgb(0xFF2D55));
    EXPECT_EQ(item->property("brand").value<QColor>(), rgb(0xFF2D55));
    theme->setChatWallpaperId(QStringLiteral("mist"));
    EXPECT_EQ(item->property("wallpaper").toString(), "mist");
    theme->setReduceTransparency(true);
    EXPECT_TRUE(item->property("reduced").toBool());
    theme->setBrandColor(rgb(0x007AFF));
}

} // namespace

// The app view is scaled by the interface scale, so text sizes divide it out: controls grow
// with the interface scale, text only with the font scale.
TEST_F(ThemeFixture, TextSizesFollowTheFontScaleWithinTheInterfaceScale)
{
    auto theme = make();
    struct Case {
        double interfaceScale;
        double fontScale;
        int bodyPixels;
    } cases[] = {{1.0, 1.0, 15}, {1.5, 1.0, 10}, {1.0, 1.2, 18}, {1.5, 1.2, 12}};
    for (const Case &c : cases) {
        theme->setInterfaceScale(c.interfaceScale);
        theme->setFontScale(c.fontScale);
        const QFont body = AppTextStyle::body({}).font();
        EXPECT_EQ(body.pixelSize(), c.bodyPixels) << c.interfaceScale << " " << c.fontScale;
        // Pixel sizes are whole numbers, so scaling one back up may miss the ideal size by a
        // fraction, and the tolerance leaves room for that.
        EXPECT_NEAR(body.pixelSize() * c.interfaceScale, 15 * c.fontScale, 0.5);
    }
}

TEST_F(ThemeFixture, ApplicationFontTakesTheChainAndDrawsEmojiInColour)
{
    auto theme = make();
    // The application font belongs to the whole process. It is kept here and set again at the end,
    // so later tests draw with the font they expect.
    const QFont before = QGuiApplication::font();
    theme->applyApplicationFont();
    EXPECT_EQ(QGuiApplication::font().families(), theme->fontFamilies());
    EXPECT_EQ(QGuiApplication::font().pixelSize(), before.pixelSize()) << "only the families change";

    // A text with no family of its own draws an emoji from the colour emoji font, not a
    // monochrome glyph of the first font that happens to have one.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. White has no saturation, so the background adds nothing
    // to the count below.
    image.fill(Qt::white);
    {
        // The painter must be gone before the pixels are read, so it gets a scope of its own.
        QPainter painter(&image);
        QFont font = QGuiApplication::font();
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::fromUtf8("\xF0\x9F\x98\x80"));
    }
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for a pixel that is strongly coloured and not too dark, on scales of 0 to
            // 255. Black, white and the greys of smoothed edges have saturation 0, so a monochrome
            // glyph scores nothing.
            coloured += c.hsvSaturation() > 120 && c.value() > 100;
        }
    EXPECT_GT(coloured, 50) << "the emoji was drawn without colour";
    QGuiApplication::setFont(before);
}
