/*
 * Follows font names from stored preferences to the families that text is drawn with. FontChain
 * merges the user's names with emoji and built-in fallbacks, LinuxFontFamilies swaps names of
 * another platform for those fontconfig offers, and ThemeController passes the result on to QML
 * text. Names cleaned up by a host channel handler are covered too, including an answer that comes
 * too late to be used. Several expectations name Noto families, so they depend on the fonts and
 * the fontconfig setup of the machine.
 */
#include "platform/channel_registry.h"
#include "platform/platform_exception.h"
#include "platform/preferences.h"
#include "support/await_task.h"
#include "support/test_wait.h"
#include "theme/app_font_choice.h"
#include "theme/app_text_style.h"
#include "theme/font_chain.h"
#include "theme/linux_font_families.h"
#include "theme/system_font_catalog.h"
#include "theme/theme_controller.h"

#include <QCoro/QCoroTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QStringList kSystemEmoji{"Apple Color Emoji"};

TEST(FontChain, EffectiveChainPutsTheEmojiFontsAfterTheFirstEntry)
{
    // With no names from the user the platform's system font takes the first place, and the
    // built-in fallbacks follow the emoji font.
    EXPECT_EQ(FontChain::effective({}, kSystemEmoji),
              (QStringList{".AppleSystemUIFont", "Apple Color Emoji", "PingFang SC", "PingFang TC", "Hiragino Sans",
                           "Helvetica Neue", "Arial"}));
    // The user's first name stays in front, the emoji families follow, then the rest of the user's
    // names, then the built-in ones. Arial already stands in the user's part, so it is not
    // repeated at the end, and the system font is not added at all.
    EXPECT_EQ(FontChain::effective({"google:Inter", "Arial", "Noto Sans"}, {"VeskEmoji_noto", "Apple Color Emoji"}),
              (QStringList{"google:Inter", "VeskEmoji_noto", "Apple Color Emoji", "Arial", "Noto Sans", "PingFang SC",
                           "PingFang TC", "Hiragino Sans", "Helvetica Neue"}));
}

TEST(FontChain, StoredNamesAndWebFamilies)
{
    // With the google: prefix the trimmed rest is taken as the family, unless nothing is left.
    // Without it only known web fonts count, in their spaced or run-together spelling and with
    // exact case, so inter finds nothing. A null second value stands for no web family.
    const std::pair<const char *, const char *> web[] = {
        {"google:Inter", "Inter"},
        {" google: Open Sans ", "Open Sans"},
        {"Inter", "Inter"},
        {"PlayfairDisplay", "Playfair Display"},
        {"Playfair Display", "Playfair Display"},
        {"JetBrainsMono", "JetBrains Mono"},
        {"Helvetica Neue", nullptr},
        {"Menlo", nullptr},
        {"google:", nullptr},
        {"google:   ", nullptr},
        {"inter", nullptr},
    };
    for (const auto &[text, family] : web) {
        const auto found = FontChain::webFamilyFor(QString::fromUtf8(text));
        EXPECT_EQ(found, family ? std::optional<QString>(QString::fromUtf8(family)) : std::nullopt) << text;
    }
    EXPECT_EQ(encodeGoogleFontFamily("Inter"), "google:Inter");
    EXPECT_EQ(displayStoredFontFamily(" google:Lato "), "Lato");
    EXPECT_EQ(displayStoredFontFamily(" Menlo "), "Menlo");
    EXPECT_EQ(AppFontChoice::fontFamily(AppFontChoice::GoogleSourceSans3), "SourceSans3");
    EXPECT_EQ(AppFontChoice::cjkOptions().size(), 19);
    EXPECT_FALSE(AppFontChoice::cjkOptions().contains(AppFontChoice::System));
}

TEST(FontChain, BoldRaisesTheWeightOneStep)
{
    // The step is not a fixed amount: 100 and 200 gain 300, 300 to 700 gain 200, 800 gains 100 and
    // 900 stays where it is. A missing weight gives 600, the same as 400 does.
    const std::pair<std::optional<int>, int> steps[] = {
        {100, 400}, {200, 500}, {300, 500}, {400, 600}, {std::nullopt, 600},
        {500, 700}, {600, 800}, {700, 900}, {800, 900}, {900, 900},
    };
    for (const auto &[weight, bold] : steps)
        EXPECT_EQ(FontChain::boldWeight(weight), bold) << weight.value_or(0);
    // The bold flag applies the same table: 400 stays 400 without it and becomes 600 with it.
    EXPECT_EQ(FontChain::textStyle({}, kSystemEmoji, 400, false).weight, 400);
    EXPECT_EQ(FontChain::textStyle({}, kSystemEmoji, 400, true).weight, 600);
}

TEST(FontChain, TextAndCodeStyles)
{
    // The effective chain is split in two: its first entry becomes the family, without the google:
    // prefix, and the remainder becomes the fallback list. The emoji font therefore leads the
    // fallbacks.
    const FontRequest text
        = FontChain::textStyle({"google:Inter", "Helvetica Neue"}, kSystemEmoji, std::nullopt, false);
    EXPECT_EQ(text.family, "Inter");
    EXPECT_EQ(text.webFamily, std::optional<QString>("Inter"));
    EXPECT_EQ(
        text.fallback,
        (QStringList{"Apple Color Emoji", "Helvetica Neue", "PingFang SC", "PingFang TC", "Hiragino Sans", "Arial"}));
    // A name that is not a web font leaves webFamily empty while family is still set.
    const FontRequest installed = FontChain::textStyle({"Helvetica Neue"}, kSystemEmoji, std::nullopt, false);
    EXPECT_EQ(installed.family, "Helvetica Neue");
    EXPECT_EQ(installed.webFamily, std::nullopt);

    // Unlike a text style, a code style repeats its own family as the first fallback.
    const FontRequest custom
        = FontChain::codeStyle(AppMonospaceFontChoice::Custom, "google:JetBrains Mono", std::nullopt);
    EXPECT_EQ(custom.family, "JetBrains Mono");
    EXPECT_EQ(custom.webFamily, std::optional<QString>("JetBrains Mono"));
    EXPECT_EQ(custom.fallback.first(), "JetBrains Mono");
    // The custom name counts only for the Custom choice, so Fira Code has no effect here.
    // Monospaced families come first among the fallbacks, then the general ones, with no emoji
    // family in between.
    const FontRequest menlo = FontChain::codeStyle(AppMonospaceFontChoice::Menlo, "Fira Code", std::nullopt);
    EXPECT_EQ(menlo.family, "Menlo");
    EXPECT_EQ(menlo.fallback,
              (QStringList{"Menlo", "SF Mono", "Monaco", "Courier New", "PingFang SC", "PingFang TC", "Hiragino Sans",
                           "Helvetica Neue", "Arial"}));
    EXPECT_EQ(FontChain::codeStyle(AppMonospaceFontChoice::GoogleRobotoMono, {}, 500).family, "Roboto Mono");
}

TEST(FontChain, Labels)
{
    EXPECT_EQ(FontChain::chainLabel({}, "Not set"), "Not set");
    EXPECT_EQ(FontChain::chainLabel({"google:Inter"}, "-"), "google:Inter");
    EXPECT_EQ(FontChain::chainLabel({"A", "B"}, "-"), "A / B");
    // Two names are shown and the rest are counted: five entries minus two gives +3.
    EXPECT_EQ(FontChain::chainLabel({"A", "B", "C", "D", "E"}, "-"), "A / B / +3");

    auto prefs = std::make_shared<MemoryPreferences>();
    ThemeController theme(prefs);
    EXPECT_EQ(theme.effectiveMonospaceFontLabel(), "Menlo");
    // Fresh preferences start with Menlo. This label drops the google: prefix, whereas chainLabel
    // above leaves it in.
    theme.setMonospaceFontChoice(AppMonospaceFontChoice::Custom);
    theme.setCustomMonospaceFontFamily("google:JetBrains Mono");
    EXPECT_EQ(theme.effectiveMonospaceFontLabel(), "JetBrains Mono");
}

// The names of the other platform become what fontconfig has here.
TEST(LinuxFontFamilies, NamesOfTheOtherPlatformMapToInstalledFamilies)
{
    // Which family this gives differs between machines, so the test only asks that it is
    // installed.
    const QString systemFont = LinuxFontFamilies::resolve(".AppleSystemUIFont");
    EXPECT_TRUE(QFontDatabase::hasFamily(systemFont)) << systemFont.toStdString();
    EXPECT_EQ(LinuxFontFamilies::resolve("Apple Color Emoji"), "Noto Color Emoji");
    EXPECT_EQ(LinuxFontFamilies::resolve("PingFang SC"), "Noto Sans CJK SC");
    EXPECT_EQ(LinuxFontFamilies::resolve("Hiragino Sans"), "Noto Sans CJK JP");
    // Qt's fixed-pitch flag is not what is promised: it is false for some monospaced
    // families (Noto Sans Mono); the code text test below checks the glyphs themselves.
    const QString mono = LinuxFontFamilies::resolve("Menlo");
    // Checked first because two empty names would make the next comparison pass without proving
    // anything.
    EXPECT_FALSE(LinuxFontFamilies::fontconfigMatch("monospace").isEmpty());
    EXPECT_EQ(mono, LinuxFontFamilies::fontconfigMatch("monospace"));
    EXPECT_TRUE(QFontDatabase::hasFamily(mono)) << mono.toStdString();
    EXPECT_EQ(LinuxFontFamilies::resolve("Noto Serif"), "Noto Serif") << "installed families stay";

    // The callback has three answers: an empty list drops the name, a filled list replaces it, and
    // nullopt leaves it to the normal mapping. Here PingFang SC maps to Noto Sans CJK SC,
    // VeskEmoji_gone disappears, the third name repeats the first result and is dropped, and
    // VeskEmoji_x becomes Engine X.
    const QStringList resolved
        = LinuxFontFamilies::resolveAll({"PingFang SC", "VeskEmoji_gone", "Noto Sans CJK SC", "VeskEmoji_x"},
                                        [](const QString &name) -> std::optional<QStringList> {
                                            if (name == "VeskEmoji_gone")
                                                return QStringList{};
                                            if (name == "VeskEmoji_x")
                                                return QStringList{"Engine X"};
                                            return std::nullopt;
                                        });
    EXPECT_EQ(resolved, (QStringList{"Noto Sans CJK SC", "Engine X"}));
}

// Code spans and blocks are drawn in a family whose narrow and wide glyphs take the same
// width, for each code font that names a family of the other platform.
TEST(CodeTextStyle, DrawsInAMonospacedFamily)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    ThemeController theme(prefs);
    for (const auto choice : {AppMonospaceFontChoice::Menlo, AppMonospaceFontChoice::SfMono,
                              AppMonospaceFontChoice::Monaco, AppMonospaceFontChoice::CourierNew}) {
        theme.setMonospaceFontChoice(choice);
        const QFont code = theme.codeTextStyle(AppTextStyle::body({}));
        const QFontMetricsF metrics(code);
        const QString name = AppMonospaceFontChoice::name(choice);
        EXPECT_EQ(QFontInfo(code).family(), LinuxFontFamilies::fontconfigMatch("monospace")) << name.toStdString();
        // Rules out a font that measures nothing, since two zero widths would satisfy the
        // comparison below. In a proportional font i is much narrower than M, so equal widths show
        // that the family is monospaced.
        EXPECT_GT(metrics.horizontalAdvance("iiii"), 0) << name.toStdString();
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance("iiii"), metrics.horizontalAdvance("MMMM")) << name.toStdString();
    }
}

// The channel registry is shared by the whole process. Clearing it after each test, even one
// stopped by a failed assertion, keeps a handler from answering for the tests that run later.
class HostFontsTest : public testing::Test {
protected:
    void TearDown() override { ChannelRegistry::shared().clear(); }
    void host(std::function<QCoro::Task<QVariant>(MethodCall)> handler)
    {
        ChannelRegistry::shared().setHostHandler("vesk/fonts", std::move(handler));
    }
};

TEST_F(HostFontsTest, CatalogueCleansTheHostsAnswersAndNeverFails)
{
    // Any method other than listFonts gets the same two-item answer, whatever was asked. The
    // normalising checks below use this to get an empty item and a wrong length.
    host([](MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method == "listFonts")
            co_return QVariantList{"b Font", " Noto Sans ", "", "A font", "Noto Sans", "a Font"};
        co_return QVariantList{"Noto Sans", ""};
    });
    // Names are trimmed, empty ones dropped and repeats merged, then sorted without regard to
    // case. A font and a Font differ in case, so both stay.
    EXPECT_EQ(awaitTask(SystemFontCatalog::loadFonts()), (QStringList{"A font", "a Font", "b Font", "Noto Sans"}));
    // Answers are matched to the request by position. The second one is empty, so the name that
    // was asked for is kept.
    EXPECT_EQ(awaitTask(SystemFontCatalog::normalizeFamilies({"NotoSans-Regular", "Unknown"})),
              (QStringList{"Noto Sans", "Unknown"}));
    // One name is sent and two come back, so positions cannot be trusted and the request is
    // returned unchanged.
    EXPECT_EQ(awaitTask(SystemFontCatalog::normalizeFamilies({"one"})), QStringList{"one"}) << "length differs";

    host([](MethodCall) -> QCoro::Task<QVariant> {
        throw PlatformException("fonts", "no font service");
        // Never reached, but a co_ keyword is what makes the lambda a coroutine. Without one the
        // exception would leave the call itself instead of travelling through the task.
        co_return QVariant();
    });
    EXPECT_TRUE(awaitTask(SystemFontCatalog::loadFonts()).isEmpty());
    EXPECT_EQ(awaitTask(SystemFontCatalog::normalizeFamilies({"x"})), QStringList{"x"});
}

TEST_F(HostFontsTest, StoredNamesAreNormalisedUnlessChangedMeanwhile)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // Both settings hold names that the handler below rewrites, so one answer has to be split
    // between the monospace family and the fallback chain.
    prefs->setString("customMonospaceFontFamily", "DejaVuSansMono");
    prefs->setStringList("fontFallbackChain", {"NotoSans-Regular", "Noto Serif"});
    // Not captured: the handler's coroutine may outlive the lambda it came from.
    static int answered;
    // A static keeps its value when the test is repeated in one process, and the wait for the
    // second answer depends on counting from zero.
    answered = 0;
    const auto answer = [](MethodCall call) -> QCoro::Task<QVariant> {
        QVariantList out;
        // One item is returned per item received, in the same order; names not listed here go back
        // as they came.
        for (const QVariant &name : call.arguments.toList()) {
            const QString text = name.toString();
            out.append(text == "DejaVuSansMono" ? "DejaVu Sans Mono" : text == "NotoSans-Regular" ? "Noto Sans" : text);
        }
        // The delay makes the answer arrive only after the caller has gone back to the event loop.
        // That leaves time to attach the spy in the first half and to change the chain in the
        // second. The timer lives in the coroutine's frame, so it survives the suspension.
        QTimer timer;
        timer.start(20);
        co_await timer;
        ++answered;
        co_return out;
    };
    host(answer);
    {
        ThemeController theme(prefs);
        // Attaching the spy after construction misses nothing, because the answer is still held
        // back by the timer.
        QSignalSpy spy(&theme, &ThemeController::changed);
        ASSERT_TRUE(waitUntil([&] { return spy.count() > 0; }));
        EXPECT_EQ(theme.customMonospaceFontFamily(), "DejaVu Sans Mono");
        EXPECT_EQ(theme.fontFallbackChain(), (QStringList{"Noto Sans", "Noto Serif"}));
        EXPECT_EQ(spy.count(), 1) << "notified once";
    }
    // The corrected names are also written back to the preferences, so the next start reads them
    // directly.
    EXPECT_EQ(prefs->getStringList("fontFallbackChain"), (QStringList{"Noto Sans", "Noto Serif"}));

    // The old spelling is put back because the first controller has just replaced it.
    prefs->setStringList("fontFallbackChain", {"NotoSans-Regular"});
    ThemeController theme(prefs);
    // Called before control returns to the event loop, so the request made for the stored names is
    // still waiting. The counter runs on from the first controller's answer, hence the 2 below.
    theme.setFontFallbackChain({"Noto Serif"});
    // The stored names' answer arrives after the change.
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }));
    // The handler counts just before it returns its result, so the controller may not have handled
    // the answer yet. Running the queued events gives a wrong overwrite the chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(theme.fontFallbackChain(), QStringList{"Noto Serif"}) << "the user's change wins";
}

// A text bound to a theme style takes a new font chain at once.
TEST(FontChainInQml, ChainChangeRestylesBoundText)
{
    auto prefs = std::make_shared<MemoryPreferences>();
    // The controller is not handed to the engine anywhere below; the QML styles have to find it by
    // themselves.
    ThemeController theme(prefs);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // Ids inside a QML document cannot be reached from C++, so the aliases expose the three texts
    // as properties of the root item. The heading gets its font from a function call, to show that
    // such a binding is evaluated again just like the plain style properties.
    component.setData(R"(
        import QtQuick
        import Vesk.Theme
        Item {
            property alias text: label
            property alias code: snippet
            property alias weighted: heading
            Text { id: label; text: "Hello 😀"; font: AppTextStyle.bodyStyle }
            Text { id: heading; text: "Title"; font: AppTextStyle.live.titleFont(700) }
            Text { id: snippet; text: "final count = 123;"; font: AppTextStyle.codeStyle }
        })",
                      QUrl(QStringLiteral("qrc:/test/Styled.qml")));
    // Declared after the engine and so destroyed before it. The three item pointers taken from it
    // are valid only as long as this root lives.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *label = root->property("text").value<QObject *>();
    auto *snippet = root->property("code").value<QObject *>();
    auto *heading = root->property("weighted").value<QObject *>();
    ASSERT_TRUE(label && snippet && heading);

    // Reads the property anew on each call, because a QFont comes back as a copy and an earlier
    // one would not show the restyling.
    const auto families = [](QObject *item) { return item->property("font").value<QFont>().families(); };
    EXPECT_EQ(families(label), theme.fontFamilies());
    EXPECT_EQ(families(label).value(1), "Noto Color Emoji");
    EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 15);

    // The event loop does not run between this call and the checks, so the bindings must have been
    // updated before the setter returns. Size and weight have to survive the change of families.
    theme.setFontFallbackChain({"Noto Serif", "PingFang SC"});
    EXPECT_EQ(families(label).first(), "Noto Serif");
    EXPECT_EQ(families(label).value(1), "Noto Color Emoji");
    EXPECT_TRUE(families(label).contains("Noto Sans CJK SC"));
    EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 15);
    EXPECT_EQ(families(heading).first(), "Noto Serif");
    // The 700 given to titleFont is the value of QFont::Bold.
    EXPECT_EQ(heading->property("font").value<QFont>().weight(), QFont::Bold);

    theme.setMonospaceFontChoice(AppMonospaceFontChoice::Custom);
    // Noto Serif is not a code font; it serves here because it is plainly different from the
    // monospace match.
    theme.setCustomMonospaceFontFamily("Noto Serif");
    EXPECT_EQ(families(snippet).first(), "Noto Serif");
    // The custom name is still set, but it stops counting once another choice is made, and Menlo
    // resolves to the monospace match again.
    theme.setMonospaceFontChoice(AppMonospaceFontChoice::Menlo);
    EXPECT_EQ(families(snippet).first(), LinuxFontFamilies::fontconfigMatch("monospace"));
}

} // namespace
