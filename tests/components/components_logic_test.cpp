/*
 * Checks the decisions behind the shared interface parts without showing a window: which text,
 * colour, size, key action or signal comes out for a given input. Stateless helpers are called
 * with fixed arguments and compared with tables or single values. Stateful objects such as the
 * badge, the drawer and the tab bar are walked through a sequence of calls in which each step
 * starts from what the last one left. Signal spies count notifications, so the tests fix when an
 * object stays silent as well as when it speaks.
 */
#include "components/date_text.h"
#include "components/desktop.h"
#include "components/drawer_controller.h"
#include "components/frosted_surface.h"
#include "components/ui_components.h"
#include "components/unread_badge.h"
#include "platform/preferences.h"
#include "theme/theme_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// A QDateTime built without a zone is local time, so the expected hours below hold in whatever
// zone the tests run.
qint64 at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch(); }

TEST(DateText, LabelsFollowTheTable)
{
    // The current moment is passed in instead of read from the clock, so the comparisons of day
    // and year give the same answer on every run.
    const QDateTime now(QDate(2024, 6, 15), QTime(14, 30));
    struct Case {
        qint64 date;
        const char *list;
        const char *bubble;
        const char *separator;
    };
    // Zero and negative times count as no date and give empty text. The list label shows the time
    // for the same day, month and day for the same year, and the full date otherwise. Lying ahead
    // of now changes nothing: 23:59 today still shows the time and 2 August shows 08/02.
    const Case cases[] = {
        {0, "", "", ""},
        {-5, "", "", ""},
        {at(2024, 6, 15, 9, 5), "09:05", "09:05", "09:05"},
        {at(2024, 6, 15, 0, 0), "00:00", "00:00", "00:00"},
        {at(2024, 6, 15, 23, 59), "23:59", "23:59", "23:59"},
        {at(2024, 6, 14, 22, 10), "06/14", "22:10", "06/14 22:10"},
        {at(2024, 1, 1, 8, 0), "01/01", "08:00", "01/01 08:00"},
        {at(2023, 3, 7, 12, 0), "2023/03/07", "12:00", "2023/03/07 12:00"},
        {at(2024, 8, 2, 10, 0), "08/02", "10:00", "08/02 10:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DateText::listLabelAt(c.date, now), QString::fromLatin1(c.list)) << c.date;
        // The bubble label takes no current moment, since it is the time of day however old the
        // message is.
        EXPECT_EQ(DateText::bubbleLabelAt(c.date), QString::fromLatin1(c.bubble)) << c.date;
        EXPECT_EQ(DateText::separatorLabelAt(c.date, now), QString::fromLatin1(c.separator)) << c.date;
    }
}

// Labels are read in the zone of the moment they name, on both sides of a clock change.
TEST(DateText, LabelsFollowTheZoneAcrossAClockChange)
{
    // A null value means TZ was not set at all, which is different from set but empty; the restore
    // at the end depends on that difference.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // The C library picks up a changed TZ when tzset runs, so the call has to follow each change
    // of the variable.
    tzset();
    // 31 March 2024, 01:00 UTC: 02:00 CET becomes 03:00 CEST.
    const qint64 change = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toSecsSinceEpoch();
    // One minute before the change is 00:59 UTC, which is 01:59 at one hour ahead.
    EXPECT_EQ(DateText::bubbleLabelAt(change - 60), "01:59");
    EXPECT_EQ(DateText::bubbleLabelAt(change), "03:00");
    // Stepping back after a summer label shows that no offset is carried over from the previous
    // call: 00:59:30 UTC must read 01:59 again.
    EXPECT_EQ(DateText::bubbleLabelAt(change - 30), "01:59");
    EXPECT_EQ(DateText::bubbleLabelAt(change + 14 * 60), "03:14");
    // EXPECT checks carry on after a failure, so this restore is still reached. An ASSERT above it
    // could return early and leave later tests in the Berlin zone.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(ChatPreview, BadgeKeysOnlyAtTheStart)
{
    // The badge text comes from the string table; compare with the lookup, not wording.
    const QString mention = UiComponents::previewMessage(QStringLiteral("commonUiMentionMeBadge"));
    // Only the key is swapped for its text; the rest of the message, with its leading space, is
    // kept as it is.
    EXPECT_EQ(UiComponents::previewMessage(QStringLiteral("commonUiMentionMeBadge hello")),
              mention + QStringLiteral(" hello"));
    EXPECT_TRUE(UiComponents::previewStartsWithBadge(QStringLiteral("commonUiMentionMeBadge hello")));
    // A key further inside is ordinary text that somebody typed, so it is neither translated nor
    // reported as a badge.
    EXPECT_EQ(UiComponents::previewMessage(QStringLiteral("hi commonUiDraftBadge")),
              QStringLiteral("hi commonUiDraftBadge"));
    EXPECT_FALSE(UiComponents::previewStartsWithBadge(QStringLiteral("hi commonUiDraftBadge")));
    // Each line break turns into one space, and the two characters of a Windows line end count as
    // a single break.
    EXPECT_EQ(UiComponents::previewMessage(QStringLiteral("one\ntwo\r\nthree")), QStringLiteral("one two three"));
    // The first key of the list that matches wins, and only once.
    const QString file = UiComponents::previewMessage(QStringLiteral("commonUiNewFileBadge"));
    EXPECT_EQ(UiComponents::previewMessage(QStringLiteral("commonUiNewFileBadgecommonUiNewFileBadge")),
              file + QStringLiteral("commonUiNewFileBadge"));
}

TEST(RoleTag, LabelAndColour)
{
    // The default label depends on the language, so the test asks only that there is one. A custom
    // label replaces it entirely.
    const QString admin = UiComponents::roleTagLabel(MemberRole::admin, QString());
    EXPECT_FALSE(admin.isEmpty());
    EXPECT_EQ(UiComponents::roleTagLabel(MemberRole::admin, QStringLiteral("Chief")), "Chief");
    EXPECT_EQ(UiComponents::roleTagColor(MemberRole::admin), QColor(0x16, 0xB0, 0xA0));
    EXPECT_EQ(UiComponents::roleTagColor(MemberRole::owner), QColor(0xFF, 0xB3, 0x00));
    EXPECT_EQ(UiComponents::roleTagColor(MemberRole::member), QColor(0x9B, 0x7B, 0xE8));
    UiComponents ui;
    // An argument of 28 widens the inset to 76 and zero gives the plain 14, the value the header
    // in the views test expects.
    EXPECT_EQ(ui.headerLeftInset(28), 76);
    EXPECT_EQ(ui.headerLeftInset(0), 14);
}

TEST(FrostedStyle, LookByLevelAndTransparency)
{
    const AppPalette &light = AppPalette::light();
    // Without a tint the middle colour is the bare glass fill of the level, and the top is the
    // same fill with the highlight laid over it.
    const FrostedLook thick = FrostedStyle::look(light, GlassBlur::Thick, {}, {}, false);
    EXPECT_EQ(thick.sigma, 36);
    EXPECT_EQ(thick.middle, light.glassThick);
    EXPECT_EQ(thick.top, FrostedStyle::over(light.glassHighlight, light.glassThick));

    // Reduced transparency lays the glass over the page background to get one opaque colour from
    // top to bottom, with no blur. The red tint is passed in to show that it has no influence
    // here.
    const FrostedLook reduced = FrostedStyle::look(light, GlassBlur::Thick, {}, QColor(Qt::red), true);
    EXPECT_EQ(reduced.sigma, 0);
    EXPECT_EQ(reduced.top.alpha(), 255) << "opaque over the background";
    EXPECT_EQ(reduced.top, reduced.bottom);
    EXPECT_EQ(reduced.top, FrostedStyle::over(light.glassThick, light.background)) << "tint ignored";

    // A tint is laid over the fill at 18 percent opacity, so the glass colour still dominates.
    const FrostedLook tinted = FrostedStyle::look(light, GlassBlur::Thin, {}, QColor(Qt::red), false);
    EXPECT_EQ(tinted.sigma, 14);
    EXPECT_EQ(tinted.middle, FrostedStyle::over(FrostedStyle::withOpacity(Qt::red, 0.18), light.glass));

    // The last argument matters for the regular level: set, it gives a sigma of 24, otherwise 18.
    EXPECT_EQ(FrostedStyle::look(light, GlassBlur::Regular, {}, {}, false, true).sigma, 24);
    EXPECT_EQ(FrostedStyle::look(light, GlassBlur::Regular, {}, {}, false, false).sigma, 18);
    // An explicit transparent fill must be kept as given and not be mistaken for a missing one,
    // which would bring back the palette's glass.
    EXPECT_EQ(FrostedStyle::look(light, GlassBlur::Regular, QColor(Qt::transparent), {}, false).middle,
              QColor(Qt::transparent));
    // Four tiles of 80 take 320 of the 344, which leaves 24, or 8 for each of the three gaps.
    EXPECT_EQ(FrostedStyle::iconGridTileWidth(344, 4), 80);
}

TEST(DesktopKeys, MainViewBindings)
{
    using K = KeyIntent::Kind;
    // An empty intent means that the main view leaves the key alone.
    struct Case {
        QKeyCombination key;
        std::optional<KeyIntent> intent;
    };
    // Tab keys count from 1 and tab indices from 0, so Ctrl+4 gives 3 and Ctrl+5 is left alone.
    // Keypad keys arrive with an extra modifier and plus may need Shift, so those variants are
    // listed separately; an exact match on Ctrl alone would miss them.
    const Case cases[] = {
        {Qt::Key_Escape, KeyIntent::of(K::Escape)},
        {Qt::CTRL | Qt::Key_F, KeyIntent::of(K::OpenSearch)},
        {Qt::META | Qt::Key_F, KeyIntent::of(K::OpenSearch)},
        {Qt::Key_F, std::nullopt},
        {Qt::CTRL | Qt::Key_1, KeyIntent::switchTab(0)},
        {Qt::CTRL | Qt::Key_4, KeyIntent::switchTab(3)},
        {Qt::CTRL | Qt::Key_5, std::nullopt},
        {Qt::Key_Up, KeyIntent::navigate(-1)},
        {Qt::Key_Down, KeyIntent::navigate(1)},
        {Qt::Key_Return, KeyIntent::of(K::ActivateChatList)},
        {QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), KeyIntent::of(K::ActivateChatList)},
        {Qt::CTRL | Qt::Key_Equal, KeyIntent::zoom(0.1, false)},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Equal, KeyIntent::zoom(0.1, false)},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Plus, KeyIntent::zoom(0.1, false)},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus), KeyIntent::zoom(0.1, false)},
        {Qt::CTRL | Qt::Key_Minus, KeyIntent::zoom(-0.1, false)},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus), KeyIntent::zoom(-0.1, false)},
        {Qt::CTRL | Qt::Key_0, KeyIntent::zoom(0, true)},
        {QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_0), KeyIntent::zoom(0, true)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopKeys::mainViewIntent(c.key), c.intent) << c.key.toCombined();
}

TEST(DesktopKeys, ConversationEscapeFallsThroughWithoutReply)
{
    // Escape belongs to the conversation only while a reply is being written. Otherwise it returns
    // nothing, and the main view's own binding can take the key.
    EXPECT_EQ(DesktopKeys::conversationIntent(Qt::Key_Escape, true), KeyIntent::of(KeyIntent::Kind::ClearReply));
    EXPECT_EQ(DesktopKeys::conversationIntent(Qt::Key_Escape, false), std::nullopt);
    EXPECT_EQ(DesktopKeys::mainViewIntent(Qt::Key_Escape), KeyIntent::of(KeyIntent::Kind::Escape));
    EXPECT_EQ(DesktopKeys::conversationIntent(Qt::Key_PageDown, false),
              KeyIntent::scrollTranscript(ScrollTranscriptKind::PageDown));
    EXPECT_EQ(DesktopKeys::conversationIntent(Qt::Key_End, false),
              KeyIntent::scrollTranscript(ScrollTranscriptKind::End));
    EXPECT_EQ(ScrollTranscriptKind::text(ScrollTranscriptKind::PageUp), "ScrollTranscriptKind.pageUp");
}

TEST(DesktopKeys, ZoomClampsAndResets)
{
    ThemeController theme(std::make_shared<MemoryPreferences>());
    // Ten steps of 0.1 would carry a scale of 1.0 to 2.0, so ending at 1.5 proves the upper limit.
    // The intent is dereferenced unchecked, which relies on the key being bound.
    for (int i = 0; i < 10; ++i)
        DesktopKeys::applyZoom(theme, *DesktopKeys::mainViewIntent(Qt::CTRL | Qt::Key_Equal));
    EXPECT_DOUBLE_EQ(theme.interfaceScale(), 1.5);
    DesktopKeys::applyZoom(theme, *DesktopKeys::mainViewIntent(Qt::CTRL | Qt::Key_0));
    EXPECT_DOUBLE_EQ(theme.interfaceScale(), 1.0);
    // The reset before this makes the start exactly 1.0; the result is compared with a tolerance
    // because 0.1 has no exact binary form.
    DesktopKeys::applyZoom(theme, *DesktopKeys::mainViewIntent(Qt::CTRL | Qt::Key_Minus));
    EXPECT_NEAR(theme.interfaceScale(), 0.9, 1e-9);
}

TEST(DesktopLayout, MediaRouteBoundsAndTitleBar)
{
    // The fraction passed in scales the height, not the width: 0.9 of 400 gives 360 below. The
    // width is 82 percent of the window, 820 of 1000 and 492 of 600, unless the optional cap of
    // 720 is smaller.
    EXPECT_EQ(DesktopLayout::mediaRouteBounds({1000, 800}, 0.85, 720.0).maxWidth, 720);
    EXPECT_NEAR(DesktopLayout::mediaRouteBounds({1000, 800}, 0.85).maxWidth, 820, 1e-9);
    EXPECT_NEAR(DesktopLayout::mediaRouteBounds({600, 800}, 0.85).maxWidth, 492, 1e-9);
    const MediaRouteBounds narrow = DesktopLayout::mediaRouteBounds({500, 400}, 0.9);
    EXPECT_EQ(narrow.maxWidth, 452) << "the window less 48 wins below 528";
    EXPECT_EQ(narrow.minWidth, 420);
    EXPECT_NEAR(narrow.maxHeight, 360, 1e-9);
    EXPECT_EQ(narrow.minHeight, 320);

    // A top margin of 40 already clears the title bar and stays, while 0 is raised to 28. The
    // other three sides pass through.
    EXPECT_EQ(DesktopLayout::withDesktopTitleBarPadding(QMarginsF(3, 40, 4, 5)), QMarginsF(3, 40, 4, 5));
    EXPECT_EQ(DesktopLayout::withDesktopTitleBarPadding(QMarginsF(3, 0, 4, 5)), QMarginsF(3, 28, 4, 5));
}

TEST(UnreadBadgeState, PullThresholdAndBand)
{
    UnreadBadgeState badge;
    QSignalSpy clears(&badge, &UnreadBadgeState::clearRequested);
    badge.press();
    badge.moveBy(10, 10);
    EXPECT_EQ(badge.dragOffset(), QPointF()) << "a badge without a clear action ignores pointers";

    badge.setClearable(true);
    badge.press();
    EXPECT_TRUE(badge.pressed());
    // The threshold of 46 is inclusive: 45.9 still holds the badge by its band, and exactly 46
    // below tears it off, in any direction tried here.
    badge.moveBy(45.9, 0);
    EXPECT_FALSE(badge.detached());
    EXPECT_TRUE(badge.bandVisible());
    badge.release();
    EXPECT_EQ(clears.count(), 0);
    EXPECT_EQ(badge.dragOffset(), QPointF()) << "springs back";

    badge.press();
    badge.moveBy(0, 46);
    EXPECT_TRUE(badge.detached());
    EXPECT_FALSE(badge.bandVisible());
    badge.release();
    EXPECT_EQ(clears.count(), 1);
    EXPECT_TRUE(badge.cleared());
    // The return to rest runs on a timer, so the event loop has to turn. It must not ask for a
    // second clear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !badge.cleared(); }, 2000)) << "back at rest after 180 ms";
    EXPECT_EQ(badge.dragOffset(), QPointF());
    EXPECT_EQ(clears.count(), 1);

    badge.press();
    badge.moveBy(20, 0);
    // Cancelling ends the press like a release does, but never counts as a clear.
    badge.cancel();
    EXPECT_EQ(badge.dragOffset(), QPointF());
    EXPECT_FALSE(badge.pressed());
}

TEST(UnreadBadgeState, Geometry)
{
    // The band thins to half its width over the 46 of the threshold and gets no thinner after
    // that.
    EXPECT_NEAR(UnreadBadgeState::bandWidthFor(0), 12.96, 1e-9);
    EXPECT_NEAR(UnreadBadgeState::bandWidthFor(46), 6.48, 1e-9);
    EXPECT_NEAR(UnreadBadgeState::bandWidthFor(100), 6.48, 1e-9);
    EXPECT_FALSE(UnreadBadgeState::bandVisibleFor({2.9, 0}));
    EXPECT_TRUE(UnreadBadgeState::bandVisibleFor({3, 0}));
    // A pull straight right bends the band by min(7, 0.16 d) at right angles.
    const QPointF control = UnreadBadgeState::controlPointFor({10, 9}, {20, 0});
    EXPECT_NEAR(control.x(), 20, 1e-9);
    EXPECT_NEAR(control.y(), 9 + 3.2, 1e-9);
    EXPECT_NEAR(UnreadBadgeState::controlPointFor({0, 0}, {0, 100}).x(), -7, 1e-9);
    // A narrow text is held at the minimum of 18, while 20 grows by 10 to 30.
    EXPECT_EQ(UnreadBadgeState::visualWidth(7, 1), 18);
    EXPECT_EQ(UnreadBadgeState::visualWidth(20, 3), 30);
}

TEST(DrawerAndTabs, DrawerAlwaysNotifies)
{
    DrawerController drawer;
    QSignalSpy spy(&drawer, &DrawerController::changed);
    // Closing a closed drawer still notifies, so three calls give three signals even though the
    // state changes only twice.
    drawer.close();
    EXPECT_EQ(spy.count(), 1);
    drawer.open();
    EXPECT_TRUE(drawer.isOpen());
    drawer.close();
    EXPECT_FALSE(drawer.isOpen());
    EXPECT_EQ(spy.count(), 3);
}

TEST(DrawerAndTabs, DepthCountsPagesOnly)
{
    TabBarVisibility visibility;
    TabDepthObserver observer;
    observer.setTabIndex(2);
    observer.setVisibility(&visibility);
    // The observer is given bare objects, which serve here as identities for the routes; the flag
    // next to each says whether it is a page.
    QObject root, page, dialog, other;
    // The first page is the tab's root and does not count, so the depth is the number of pages
    // less one.
    observer.didPush(&root, true);
    EXPECT_EQ(visibility.depthOf(2), 0);
    observer.didPush(&page, true);
    // The spy starts after the second page, so it sees only what the dialog causes.
    QSignalSpy spy(&visibility, &TabBarVisibility::changed);
    observer.didPush(&dialog, false);
    EXPECT_EQ(visibility.depthOf(2), 1);
    observer.didPop(&dialog, false);
    EXPECT_EQ(visibility.depthOf(2), 1);
    EXPECT_EQ(spy.count(), 0) << "an unchanged depth notifies nobody";
    observer.didReplace(&page, &other, true);
    EXPECT_EQ(visibility.depthOf(2), 1);
    // Putting a dialog in place of a page removes one page from the count, so the depth falls from
    // 1 to 0.
    observer.didReplace(&other, &dialog, false);
    EXPECT_EQ(visibility.depthOf(2), 0);
    observer.didPop(&root, true);
    EXPECT_EQ(visibility.depthOf(2), 0) << "clamped at 0";
}

TEST(DrawerAndTabs, SuppressionsAndDeferredNotification)
{
    TabBarVisibility visibility;
    QSignalSpy spy(&visibility, &TabBarVisibility::changed);
    // A release without a matching retain is ignored; going below zero would swallow the next
    // retain.
    visibility.releaseChatSuppression();
    EXPECT_EQ(visibility.chatSuppressions(), 0);
    EXPECT_EQ(spy.count(), 0);
    {
        // While this scope lives, changes are stored at once but their signal is held back, so two
        // retains and a depth change end in one notification.
        UiFrame::Scope frame;
        visibility.retainChatSuppression();
        visibility.retainChatSuppression();
        visibility.setDepth(0, 3);
        EXPECT_EQ(spy.count(), 0) << "nothing while the frame is built";
    }
    EXPECT_EQ(spy.count(), 1) << "one notification after the frame";
    EXPECT_EQ(visibility.chatSuppressions(), 2);
    // Retains are counted, so this release leaves one of the two in force, and with no frame open
    // the signal comes directly.
    visibility.releaseChatSuppression();
    EXPECT_EQ(spy.count(), 2) << "at once when idle";
}

} // namespace
