/*
 * Puts the bars, pages and floating controls of a conversation into an offscreen QML view, clicks
 * them by object name, and checks what is visible, what the C++ objects signal and which requests
 * were sent. The first fixture shows a single part bound to one C++ object called subject; the
 * second loads the whole ConversationScreen and expects the same parts in it. The QML binds to
 * objects the tests own, so the view has to be gone before the bars and the chat model are. Tests
 * that need several chats rebuild the fixture by hand between them, because a click changes the
 * state the next case starts from.
 */
#include "chat/conversation/conversation_bars.h"
#include "chat/conversation/conversation_navigator.h"
#include "chat/conversation/pinned_bar_model.h"
#include "chat/conversation/transcript_scroller.h"
#include "components/client_context.h"
#include "conversation_fixture.h"
#include "l10n/app_strings.h"
#include "l10n/telegram_text.h"
#include "support/quick_view.h"
#include "theme/display_settings.h"
#include "theme/theme_controller.h"

#include <QQuickItem>

namespace {

// Both fixtures save their pictures under this one name, so shot names must stay unique across
// them; the whole-screen ones start with "screen-" for that.
const QString kShots = QStringLiteral("chat/conversation");

QString t(const char *key) { return AppStrings::t(QString::fromLatin1(key)); }

// An item that was not found reads as an empty string, so a wrong lookup fails the text comparison
// instead of crashing on a null pointer.
QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

} // namespace

// The bars, pages and floating controls offscreen over a model of the world.
class ConversationBarsScreenTest : public ConversationTest {
protected:
    void SetUp() override
    {
        // The base runs first because it provides prefs, and the light mode is written before
        // ThemeController is built from those prefs, so each test starts from the same appearance.
        ConversationTest::SetUp();
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
        display = std::make_unique<DisplaySettings>(prefs);
        view = std::make_unique<QuickView>();
    }

    void TearDown() override
    {
        // The view goes first because its items are bound to bars, and bars goes before the base
        // teardown because it was given the model. Resetting an empty pointer does nothing, so a
        // test may drop the view earlier itself.
        view.reset();
        bars.reset();
        ConversationTest::TearDown();
        display.reset();
        theme.reset();
    }

    // Opens the chat, which fills model, and attaches new bars to it. The previous bars are
    // destroyed here, so a reference from an earlier call must no longer be used, nor a view still
    // be bound to it.
    ConversationBars &barsFor(qint64 chatId)
    {
        open(chatId);
        bars = std::make_unique<ConversationBars>();
        bars->setChat(model.get());
        return *bars;
    }

    // A view of the module on the app's background with the object as "subject".
    QQuickItem *showOver(const QByteArray &body, QObject *subject, QSize size)
    {
        // The body is pasted inside the rectangle, so it can declare properties of its own as well
        // as children, and it reaches the C++ object as host.subject. Being a required property,
        // subject has to be passed in when the host is created.
        const QByteArray qml = "import QtQuick\nimport Vesk.Theme\nimport Vesk.Chat.Conversation\n"
                               "Rectangle {\n id: host\n color: AppColors.background\n"
                               " required property QtObject subject\n"
            + body + "\n}\n";
        return view->showQml(qml, {{QStringLiteral("subject"), QVariant::fromValue(subject)}}, size);
    }

    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<DisplaySettings> display;
    std::unique_ptr<QuickView> view;
    std::unique_ptr<ConversationBars> bars;
};

TEST_F(ConversationBarsScreenTest, JoinPageJoinsAndThenGivesWay)
{
    ConversationBars &b = barsFor(world::kGearSwapChat);
    ASSERT_TRUE(showOver("ChatJoinPage { anchors.fill: parent; bars: host.subject }", &b, {420, 520}));
    EXPECT_EQ(textOf(view->find("joinTitle")), "Gear Swap");
    EXPECT_EQ(textOf(view->find("joinMemberCount")), AppStrings::t("chatMemberCount", {{"value1", "3400"}}));
    EXPECT_EQ(textOf(view->find("pillLabel")), t("chatJoinGroup"));
    view->shotBoth(kShots, "join-page", *theme);

    view->click(view->find("joinPageButton"));
    // The answer to the join comes back asynchronously, so the page is given time to go away
    // before the requests are counted.
    ASSERT_TRUE(waitUntil([&] { return !b.showJoinPage(); }));
    EXPECT_EQ(sent("joinChat").size(), 1);
}

TEST_F(ConversationBarsScreenTest, PendingJoinRequestOnThePage)
{
    ConversationBars &b = barsFor(world::kInsidersChat);
    ASSERT_TRUE(showOver("ChatJoinPage { anchors.fill: parent; bars: host.subject }", &b, {420, 520}));
    EXPECT_EQ(textOf(view->find("pillLabel")), t("chatRequestToJoin"));
    view->click(view->find("joinPageButton"));
    ASSERT_TRUE(waitUntil([&] { return b.joinRequestSent(); }));
    EXPECT_EQ(textOf(view->find("pillLabel")), t("chatJoinRequestPending"));
    view->shotBoth(kShots, "join-page-pending", *theme);
    view->click(view->find("joinPageButton"));
    // Settling gives a wrongly sent second request time to show up; counting right after the click
    // could miss it.
    settle();
    EXPECT_EQ(sent("joinChat").size(), 1) << "the pending button is inert";
}

TEST_F(ConversationBarsScreenTest, EachChatKindShowsItsBottomBar)
{
    struct Case {
        const char *shot;
        qint64 chatId;
        // Object name of the one item this chat should show. An empty text below means that only
        // the visibility is checked.
        const char *shown;
        QString text;
    };
    const Case cases[] = {
        {"bar-composer", world::kDanaChat, "testComposer", {}},
        {"bar-mute", world::kNewsChat, "muteLabel", t("chatUnmute")},
        {"bar-join", world::kPublicTechChat, "joinBarButton", t("chatJoinChannel")},
        {"bar-start", world::kQuizBotChat, "botStartButton", t("startButton")},
        {"bar-disabled", world::kQuietChat, "disabledText", t("chatYouAreMuted")},
    };
    // A plain rectangle takes the composer's place, so the choice of bar is tested without
    // building a real composer and its view model.
    const QByteArray body = R"(
        ChatBottomBar {
            objectName: "bottomBar"
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
            height: implicitHeight
            bars: host.subject
            composer: Component { Rectangle { objectName: "testComposer"; implicitHeight: 56; color: "#D8DEE8" } }
        })";
    const char *const all[] = {"testComposer", "muteLabel", "joinBarButton", "botStartButton", "disabledText"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        ConversationBars &b = barsFor(c.chatId);
        ASSERT_TRUE(showOver(body, &b, {420, 76}));
        // Checks both directions at once: in the "bar-mute" case muteLabel has to be found, and
        // each of the other four names has to be absent.
        for (const char *name : all)
            EXPECT_EQ(view->find(name, true) != nullptr, qstrcmp(name, c.shown) == 0) << name;
        QQuickItem *shown = view->find(c.shown, true);
        if (!c.text.isEmpty() && shown) {
            // Some of the items keep their text in a nested pillLabel, others carry it themselves,
            // so the nested one is tried first and the item is the fallback.
            QQuickItem *label = quicktest::findIn(shown, "pillLabel");
            EXPECT_EQ(textOf(label ? label : shown), c.text);
        }
        view->shotBoth(kShots, c.shot, *theme);
        // The label is read straight after the click and before the wait, which pins down that the
        // bar flips at once while the model follows later.
        if (c.chatId == world::kNewsChat) {
            view->click(view->find("channelMuteBar"));
            EXPECT_EQ(textOf(view->find("muteLabel")), t("callMute"));
            ASSERT_TRUE(waitUntil([&] { return !model->isMuted(); }));
        }
        // The composer has to replace the Start button at once, before the sent message turns up
        // in the model.
        if (c.chatId == world::kQuizBotChat) {
            view->click(view->find("botStartButton"));
            EXPECT_TRUE(view->find("testComposer", true));
            ASSERT_TRUE(waitUntil([&] { return !model->visibleMessages().isEmpty(); }));
        }
        // The clicks above changed the chat, so each case gets a new fixture. Ending on SetUp
        // keeps the calls balanced with the TearDown that the test framework runs after the body.
        TearDown();
        SetUp();
    }
}

TEST_F(ConversationBarsScreenTest, RestrictionOverlaySwallowsTapsBelowIt)
{
    ConversationBars &b = barsFor(world::kClosedChat);
    ASSERT_TRUE(b.restricted());
    QSignalSpy closes(&b, &ConversationBars::closeRequested);
    // The counting rectangle is declared before the overlay and therefore lies under it; the
    // counter sits on the host so that the test can read it from the root item.
    ASSERT_TRUE(showOver(R"(
        property int tapsBelow: 0
        Rectangle {
            objectName: "below"
            x: 0; y: 0; width: parent.width; height: 80
            color: "#9BC1F0"
            TapHandler { onTapped: host.tapsBelow++ }
        }
        RestrictedChatOverlay { anchors.fill: parent; bars: host.subject })",
                         &b, {420, 520}));
    EXPECT_EQ(textOf(view->find("restrictionTitle")), t("chatRestrictedTitle"));
    view->shotBoth(kShots, "restriction-overlay", *theme);

    // The click is aimed at the covered rectangle. Neither count may move: the tap must not reach
    // what lies below, nor be taken as an acknowledgement.
    view->click(view->find("below"));
    EXPECT_EQ(view->root()->property("tapsBelow").toInt(), 0);
    EXPECT_EQ(closes.count(), 0);
    view->click(view->find("restrictionAcknowledge"));
    EXPECT_EQ(closes.count(), 1);
}

TEST_F(ConversationBarsScreenTest, PinnedBarStepsAndIgnoresItsDisabledArrow)
{
    open(world::kHikersChat);
    // Pinned messages arrive asynchronously, and stepping needs more than one of them, so the bar
    // is built only once all three are known.
    ASSERT_TRUE(waitUntil([&] { return model->pinnedCount() == 3; }));
    PinnedBarModel pinned;
    pinned.setChat(model.get());
    QSignalSpy scrolls(&pinned, &PinnedBarModel::scrollToMessageRequested);
    ASSERT_TRUE(showOver(R"(
        PinnedBar { objectName: "pinnedBar"; x: 12; y: 12; width: parent.width - 24; pinned: host.subject })",
                         &pinned, {420, 72}));
    const QString first = textOf(view->find("pinnedText"));
    // Without this check the comparison after the disabled arrow could pass on two empty strings,
    // since textOf also returns one for an item it cannot find.
    EXPECT_FALSE(first.isEmpty());
    view->shotBoth(kShots, "pinned-bar", *theme);

    view->click(view->find("pinnedPrevious"));
    EXPECT_EQ(textOf(view->find("pinnedText")), first);
    EXPECT_EQ(scrolls.count(), 0) << "a disabled arrow neither steps nor opens";

    view->click(view->find("pinnedNext"));
    EXPECT_NE(textOf(view->find("pinnedText")), first);
    EXPECT_EQ(scrolls.count(), 1);
    view->shot(kShots, "pinned-bar-second-light");

    // Tapping the text asks for a scroll as well, so the count goes from 1, left by the step, to
    // 2.
    view->click(view->find("pinnedOpenArea"));
    EXPECT_EQ(scrolls.count(), 2);
    view->click(view->find("pinnedClose"));
    EXPECT_FALSE(view->find("pinnedBar", true));
}

TEST_F(ConversationBarsScreenTest, BannerAndJumpButtonTakeTheirCorners)
{
    const QSize size{420, 400};
    const QByteArray body = R"(
        BottomNavigation { anchors.fill: parent; navigator: host.subject })";
    {
        // Opened at the first unread message, read far above the bottom.
        open(world::kDanaChat, false);
        ConversationNavigator nav;
        nav.setChat(model.get());
        nav.setOpenAtLatest(false);
        nav.setPositioned(true);
        QSignalSpy toBottom(&nav, &ConversationNavigator::scrollToBottomRequested);
        ASSERT_TRUE(showOver(body, &nav, size));
        nav.setScroll(500);
        QQuickItem *banner = view->find("newMessagesBanner", true);
        ASSERT_TRUE(banner);
        EXPECT_EQ(textOf(view->find("bannerText")), AppStrings::t("chatNewMessagesCount", {{"value1", "3"}}));
        // In the 420 by 400 view the banner's right edge has to be at 420 - 16 = 404 and its
        // bottom edge at 400 - 12 = 388, the corner that the jump button takes in the second half.
        EXPECT_DOUBLE_EQ(banner->x() + banner->width(), size.width() - 16);
        EXPECT_DOUBLE_EQ(banner->y() + banner->height(), size.height() - 12);
        EXPECT_FALSE(view->find("jumpToBottomButton", true));
        view->shotBoth(kShots, "banner-down", *theme);
        view->click(banner);
        EXPECT_TRUE(waitUntil([&] { return toBottom.count() == 1; }));
        // The navigator lives only in this block, so the view bound to it is dropped while it
        // still exists.
        view.reset();
        view = std::make_unique<QuickView>();
    }
    TearDown();
    SetUp();
    {
        open(world::kDanaChat, true);
        ConversationNavigator nav;
        nav.setChat(model.get());
        nav.setOpenAtLatest(true);
        nav.setPositioned(true);
        QSignalSpy toMessage(&nav, &ConversationNavigator::scrollToMessageRequested);
        ASSERT_TRUE(showOver(body, &nav, size));
        nav.setScroll(300);
        QQuickItem *banner = view->find("newMessagesBanner", true);
        QQuickItem *jump = view->find("jumpToBottomButton", true);
        ASSERT_TRUE(banner);
        ASSERT_TRUE(jump);
        // Opened at the latest message, the banner moves to the top, with its right edge at 420 -
        // 12 = 408 and its top at 8, and leaves the lower corner at 404, 388 to the jump button.
        EXPECT_DOUBLE_EQ(banner->x() + banner->width(), size.width() - 12);
        EXPECT_DOUBLE_EQ(banner->y(), 8);
        EXPECT_DOUBLE_EQ(jump->x() + jump->width(), size.width() - 16);
        EXPECT_DOUBLE_EQ(jump->y() + jump->height(), size.height() - 12);
        view->shotBoth(kShots, "banner-up", *theme);
        view->click(banner);
        ASSERT_EQ(toMessage.count(), 1);
        EXPECT_EQ(toMessage.at(0).at(0).toLongLong(), nav.firstUnreadMessageId());
        view.reset();
    }
}

// The same parts in their places on the conversation screen.
class BarsOnScreenTest : public ConversationBarsScreenTest {
protected:
    void SetUp() override
    {
        ConversationBarsScreenTest::SetUp();
        // The context goes onto the engine of the view just created, so this has to follow the
        // base SetUp and come before any screen is loaded.
        ClientContext::install(*view->engine(), client.get());
        // The snapshots are cleared through a static call, as they are not tied to one fixture; a
        // chat opened again, such as kDanaChat, must not start from an earlier test's position.
        TranscriptScroller::clearSessionSnapshots();
    }
    void TearDown() override
    {
        view.reset();
        ConversationBarsScreenTest::TearDown();
    }

    // Loads the full screen, which has its own chat model, and returns once the first load is
    // done. It returns null when the QML could not be created, so callers assert on the result.
    QQuickItem *showScreen(qint64 chatId, bool openAtLatest = true)
    {
        const QByteArray qml = QStringLiteral("import QtQuick\nimport Vesk.Chat.Conversation\n"
                                              "ConversationScreen { chatId: %1; title: \"Chat\"; openAtLatest: %2; "
                                              "closeHandler: () => closed = true\nproperty bool closed: false }")
                                   .arg(chatId)
                                   .arg(openAtLatest ? "true" : "false")
                                   .toUtf8();
        QQuickItem *screen = view->showQml(qml, {}, {480, 640});
        if (!screen)
            return nullptr;
        auto *chat = screen->property("chat").value<ChatViewModel *>();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a pointer. The check on chat keeps the wait from using a null model.
        EXPECT_TRUE(chat && waitUntil([&] { return chat->initialLoadDone(); }));
        settle();
        return screen;
    }
};

TEST_F(BarsOnScreenTest, EachChatKindShowsItsPartInItsPlace)
{
    struct Case {
        const char *shot;
        qint64 chatId;
        // A chat may show several parts at once: the restricted one has its card over a bottom bar
        // that is still there and disabled.
        QStringList shown;
    };
    const Case cases[] = {
        {"screen-composer", world::kDanaChat, {"composerBar"}},
        {"screen-mute", world::kNewsChat, {"muteLabel"}},
        {"screen-join-bar", world::kPublicTechChat, {"joinBarButton"}},
        {"screen-start", world::kQuizBotChat, {"botStartButton"}},
        {"screen-disabled", world::kQuietChat, {"disabledText"}},
        {"screen-join-page", world::kGearSwapChat, {"joinPageButton"}},
        {"screen-restricted", world::kClosedChat, {"restrictionCard", "disabledText"}},
        {"screen-pinned", world::kHikersChat, {"composerBar", "pinnedBar"}},
    };
    const char *const parts[] = {"composerBar",  "muteLabel",      "joinBarButton",   "botStartButton",
                                 "disabledText", "joinPageButton", "restrictionCard", "pinnedBar"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        QQuickItem *screen = showScreen(c.chatId);
        ASSERT_TRUE(screen);
        // The pinned bar can appear after the first load is done, so it is awaited before the
        // parts are compared.
        if (c.shown.contains("pinnedBar")) {
            ASSERT_TRUE(waitUntil([&] { return view->find("pinnedBar", true) != nullptr; }));
        }
        for (const char *name : parts)
            EXPECT_EQ(view->find(name, true) != nullptr, c.shown.contains(QLatin1StringView(name))) << name;
        view->shotBoth(kShots, c.shot, *theme);
        TearDown();
        SetUp();
    }
}

TEST_F(BarsOnScreenTest, JumpButtonReturnsToTheNewestMessage)
{
    QQuickItem *screen = showScreen(world::kDanaChat);
    ASSERT_TRUE(screen);
    auto *list = screen->property("transcriptView").value<QQuickItem *>();
    ASSERT_TRUE(list);
    EXPECT_FALSE(view->find("jumpToBottomButton", true));
    // The screen opens at the newest message, so this first contentY is the bottom position, and
    // 600 less scrolls up towards older messages.
    const double bottom = list->property("contentY").toDouble();
    list->setProperty("contentY", bottom - 600);
    ASSERT_TRUE(waitUntil([&] { return view->find("jumpToBottomButton", true) != nullptr; }));
    view->shotBoth(kShots, "screen-jump-button", *theme);
    view->click(view->find("jumpToBottomButton", true));
    // The way back may take a while; the button hiding again is the sign that the list has reached
    // the end.
    ASSERT_TRUE(waitUntil([&] { return view->find("jumpToBottomButton", true) == nullptr; }));
}
