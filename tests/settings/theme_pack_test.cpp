/*
 * Checks that a look made of theme, display and icon settings survives being packed into a link,
 * read back and applied. The fixture puts the controllers over one in-memory preference store, so
 * a test can compare the live objects with the stored keys. Handwritten JSON goes through
 * payloadOf into tryParsePayload or tryParseLink, and the pack that comes out is applied by a
 * coroutine which awaitTask runs to its end. Channel handlers and the brand colour are shared by
 * the whole process, so the fixture resets both after a test.
 */
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "platform/preferences.h"
#include "settings/app_icon_controller.h"
#include "settings/theme_pack.h"
#include "support/await_task.h"
#include "theme/app_theme.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString payloadOf(const QByteArray &json)
{
    // Without the padding `{"v":1}`, seven bytes, becomes 10 characters instead of 12. Fragments
    // and queries can carry this alphabet unescaped.
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

class ThemePackTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The desktop host refuses icon changes.
        ChannelRegistry::shared().setHostHandler("vesk/app_icon", [](MethodCall call) -> QCoro::Task<QVariant> {
            // The handler is a coroutine, so the exception is kept in its task and reaches the
            // caller when it awaits the reply. Other methods get an empty reply.
            if (call.method == "setIcon")
                throw PlatformException("unsupported_platform", "Alternate app icons are not supported on macOS");
            co_return QVariant();
        });
    }
    void TearDown() override
    {
        // The registry outlives the fixture, so a handler left here would also answer for later
        // tests.
        ChannelRegistry::shared().clear();
        // The controller goes before the brand is reset, so it cannot put its own colour back
        // afterwards.
        theme.reset();
        // Later tests start from the default brand.
        AppTheme::applyBrand(QColor(0x00, 0x7A, 0xFF));
    }

    // Members are initialised in the order they are declared: the three objects below take prefs,
    // so it has to stay first.
    std::shared_ptr<MemoryPreferences> prefs = std::make_shared<MemoryPreferences>();
    std::unique_ptr<ThemeController> theme = std::make_unique<ThemeController>(prefs);
    std::unique_ptr<DisplaySettings> display = std::make_unique<DisplaySettings>(prefs);
    AppIconController icons{prefs};
};

TEST_F(ThemePackTest, CaptureRoundTripsThroughItsLink)
{
    theme->setMode(AppearanceMode::Dark);
    theme->setBrandColor(QColor(0xFF, 0x95, 0x00));
    theme->setChatWallpaperId("dusk");
    theme->setFontScale(1.2);
    display->setShowMemberTags(true);
    const ThemePack pack = ThemePack::capture(*theme, *display, icons);

    // The colour is written as one unsigned ARGB number: 0xFFFF9500 is 4294939904. The texts here
    // also fix the order of the members.
    EXPECT_TRUE(pack.toJsonText().startsWith(R"({"v":1,"appearanceMode":"dark","brandColor":4294939904,)"))
        << pack.toJsonText().toStdString();
    EXPECT_TRUE(pack.toJsonText().contains(R"("fontScale":1.2,"interfaceScale":1.0,)")) << "a scale of 1 reads 1.0";
    EXPECT_TRUE(pack.toJsonText().endsWith(R"("reduceTransparency":false,"appIconId":"default"})"));

    const QString link = pack.toShareLink();
    EXPECT_TRUE(link.startsWith("https://vesk.app/theme#"));
    EXPECT_FALSE(link.endsWith('='));
    const auto parsed = ThemePack::tryParseLink(link);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toJson(), pack.toJson());
    // The app's own scheme carries the same payload in the query member d instead of the fragment.
    EXPECT_EQ(ThemePack::tryParseLink("vesk://theme?d=" + pack.payload())->toJson(), pack.toJson());
}

TEST_F(ThemePackTest, OnlyThemeLinksWithAValidPayloadParse)
{
    const QString good = payloadOf(R"({"v":1,"chatWallpaperId":"mist"})");
    const QString bad = payloadOf("not json");
    // For web links a fragment wins over d, and d counts only when the fragment is empty: a bad d
    // beside a good fragment parses, a good d beside a bad fragment does not. The app's own scheme
    // reads d alone. The host is compared as a whole, ignoring case, so a name that merely begins
    // or ends with the right one fails.
    const struct {
        QString link;
        bool parses;
    } cases[] = {
        {"https://vesk.app/theme#" + good, true},
        {"  http://vesk.app/theme#" + good + "  ", true},
        {"https://www.Vesk.App/theme/share#" + good, true},
        {"https://vesk.app/theme?d=" + good + "#", true},
        {"https://vesk.app/theme?d=" + bad + "#" + good, true},
        {"https://vesk.app/theme?d=" + good + "#" + bad, false},
        {"vesk://theme?d=" + good, true},
        {"vesk://theme#" + good, false},
        {"vesk://other?d=" + good, false},
        {"https://vesk.app/other#" + good, false},
        {"ftp://vesk.app/theme#" + good, false},
        {"https://vesk.app.evil.example/theme#" + good, false},
        {"https://evilvesk.app/theme#" + good, false},
        {"https://vesk.app/theme#", false},
        {"https://vesk.app/theme", false},
        {"not a link at all", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ThemePack::tryParseLink(c.link).has_value(), c.parses) << c.link.toStdString();
    EXPECT_EQ(ThemePack::tryParseLink("https://vesk.app/theme#" + good)->chatWallpaperId,
              std::optional<QString>("mist"));
}

TEST_F(ThemePackTest, PayloadsAreCheckedAsAWhole)
{
    // Seven bytes make 10 characters and eight make 11, which covers both lengths that need
    // padding put back before decoding.
    const QString fourNPlus2 = payloadOf(R"({"v":1})");
    const QString fourNPlus3 = payloadOf(R"({"v":12})");
    ASSERT_EQ(fourNPlus2.size() % 4, 2);
    ASSERT_EQ(fourNPlus3.size() % 4, 3);
    // One member of the wrong type rejects the whole pack, while unknown members are ignored. A
    // length of 4n+1 cannot be decoded, since the last character holds 6 bits, less than a byte.
    const struct {
        const char *what;
        QString payload;
        bool parses;
    } cases[] = {
        {"4n+2 characters", fourNPlus2, true},
        {"4n+3 characters", fourNPlus3, true},
        {"with its padding", fourNPlus2 + "==", true},
        {"4n+1 characters", fourNPlus2.chopped(1), false},
        {"not base64url", "{\"v\":1}", false},
        {"not UTF-8", payloadOf("{\"appIconId\":\"\xff\xfe\"}"), false},
        {"a JSON list", payloadOf("[1]"), false},
        {"fontScale as a text", payloadOf(R"({"v":1,"fontScale":"3"})"), false},
        {"v as a text", payloadOf(R"({"v":"1"})"), false},
        {"a switch as a number", payloadOf(R"({"showMemberTags":1})"), false},
        {"unknown members", payloadOf(R"({"v":2,"future":[1]})"), true},
        {"brandColor past the integer range", payloadOf(R"({"brandColor":1e300})"), false},
        {"brandColor below the integer range", payloadOf(R"({"brandColor":-1e300})"), false},
        {"v past the integer range", payloadOf(R"({"v":1e300})"), false},
        {"empty", "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ThemePack::tryParsePayload(c.payload).has_value(), c.parses) << c.what;
    EXPECT_EQ(ThemePack::tryParsePayload(payloadOf("{}"))->v, 1) << "a missing version reads as 1";
    // A fraction is cut off, not rounded: 4278190335.9 gives 0xFF0000FF, where rounding up would
    // give the next colour.
    EXPECT_EQ(ThemePack::tryParsePayload(payloadOf(R"({"brandColor":4278190335.9})"))->brandColor, 4278190335LL);
}

TEST_F(ThemePackTest, ApplySetsWhatItKnowsAndSkipsTheRest)
{
    // Unknown names, scales outside their range and an icon the host refuses stand together in one
    // pack, to show that none of them stops the members around it.
    const auto pack = ThemePack::tryParsePayload(payloadOf(
        R"({"v":1,"appearanceMode":"sepia","brandColor":4294913365,"chatWallpaperId":"retired","fontScale":3,)"
        R"("interfaceScale":0.1,"showMemberTags":true,"reduceTransparency":true,"appIconId":"purple"})"));
    ASSERT_TRUE(pack);
    awaitTask(pack->apply(*theme, *display, icons));
    EXPECT_EQ(theme->mode(), AppearanceMode::System) << "an unknown mode is skipped";
    EXPECT_EQ(theme->chatWallpaperId(), "aurora") << "an unknown wallpaper is skipped";
    EXPECT_EQ(theme->brandColor(), QColor(0xFF, 0x2D, 0x55));
    // Scales are clamped where names are skipped: 3 comes down to 1.4 and 0.1 goes up to 0.66.
    EXPECT_DOUBLE_EQ(theme->fontScale(), 1.4);
    EXPECT_DOUBLE_EQ(theme->interfaceScale(), 0.66);
    EXPECT_TRUE(display->showMemberTags());
    EXPECT_TRUE(theme->reduceTransparency());
    EXPECT_EQ(icons.variant(), AppIconVariant::DefaultIcon) << "the host refuses icon changes";
    // The choice must not be stored when the host refuses it, or the preference would disagree
    // with the icon in use.
    EXPECT_FALSE(prefs->containsKey("selected_app_icon"));

    const auto known = ThemePack::tryParsePayload(payloadOf(R"({"appearanceMode":"dark","chatWallpaperId":"mist"})"));
    awaitTask(known->apply(*theme, *display, icons));
    EXPECT_EQ(theme->mode(), AppearanceMode::Dark);
    EXPECT_EQ(theme->chatWallpaperId(), "mist");
}

TEST_F(ThemePackTest, APackWithOnlyItsVersionChangesNothing)
{
    // Comparing the keys as well as the signals would also show a default being written out
    // silently.
    const QStringList before = prefs->keys();
    QSignalSpy spy(theme.get(), &ThemeController::changed);
    awaitTask(ThemePack::tryParsePayload(payloadOf(R"({"v":1})"))->apply(*theme, *display, icons));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(prefs->keys(), before);
}

} // namespace

namespace {

TEST_F(ThemePackTest, APacksBrandColourIsMadeOpaqueAndKeptWithin32Bits)
{
    struct Case {
        const char *json;
        QRgb applied;
    };
    // The value is first clamped to 0 through 0xFFFFFFFF and then given full alpha. So -5 becomes
    // 0 and then opaque black, where wrapping would have given 0xFFFFFFFB.
    const Case cases[] = {
        {R"({"brandColor":1122867})", 0xFF112233}, // 0x00112233: invisible as it stands
        {R"({"brandColor":2148606515})", 0xFF112233}, // half transparent
        {R"({"brandColor":-5})", 0xFF000000},
        {R"({"brandColor":1099511627775})", 0xFFFFFFFF},
    };
    for (const Case &c : cases) {
        const auto pack = ThemePack::tryParsePayload(payloadOf(c.json));
        ASSERT_TRUE(pack) << c.json;
        awaitTask(pack->apply(*theme, *display, icons));
        EXPECT_EQ(theme->brandColor().rgba(), c.applied) << c.json;
        // The opaque colour is stored, not the number from the pack. QRgb is unsigned, so widening
        // it keeps it positive: 0xFF112233 is stored as 4279312947.
        EXPECT_EQ(prefs->getInt("brandColor"), qint64(c.applied)) << c.json;
    }
}

} // namespace
