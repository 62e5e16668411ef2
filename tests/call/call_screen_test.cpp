// The call screen offscreen over a manager with a recording media side: what each phase
// shows, the controls and what they send, the duration, the camera sheet and the source
// picker; screenshots of each phase at both sizes.
#include "call_fixture.h"

#include "call/call_screen_state.h"
#include "call/call_video_view.h"
#include "components/client_context.h"
#include "l10n/app_strings.h"
#include "platform/channel_registry.h"
#include "platform/video_texture_registry.h"
#include "support/qml_warning_guard.h"
#include "support/quick_settle.h"
#include "support/quick_view.h"
#include "theme/theme_controller.h"

#include <QCoroTimer>
#include <QQmlContext>
#include <QQuickItem>

// Adds the QML side to the call fixture. A test first calls make() to create the manager, then
// showScreen(), then drives the call with pushCall() and reads the items by object name.
class CallScreenTest : public CallTest {
protected:
    void SetUp() override
    {
        // The guard is made before everything else and read after the base teardown, so that QML
        // warnings raised while things are being destroyed also fail the test.
        guard = std::make_unique<QmlWarningGuard>();
        CallTest::SetUp();
        // Written before the controller is built, so the theme starts from a known mode and not
        // from whatever the preferences held.
        prefs->setString(QStringLiteral("appearanceMode"), QStringLiteral("light"));
        theme = std::make_unique<ThemeController>(prefs);
    }
    void TearDown() override
    {
        // The view goes first: its QML context holds raw pointers to the client and the manager,
        // and the shots use the theme. All of these must outlive it.
        view.reset();
        theme.reset();
        CallTest::TearDown();
        EXPECT_TRUE(QmlWarningGuard::list().isEmpty()) << guard->text().toStdString();
        guard.reset();
    }

    // Needs make() to have run, since it hands manager.get() to QML. The client and the context
    // property are installed before the QML loads, because the bindings look up testCalls while
    // the screen is created.
    QQuickItem *showScreen(QSize size = {800, 600})
    {
        view = std::make_unique<QuickView>();
        ClientContext::install(*view->engine(), client.get());
        view->engine()->rootContext()->setContextProperty("testCalls", manager.get());
        QQuickItem *root = view->showQml("import QtQuick\nimport Vesk.Call\nItem {\n CallScreen { anchors.fill: parent;"
                                         " manager: testCalls }\n}\n",
                                         {}, size);
        return root;
    }
    // A missing item counts as not shown. isVisible() also takes the parents into account, so an
    // item inside a hidden container is reported as hidden.
    bool shown(const char *name) const
    {
        QQuickItem *item = view->find(name);
        return item && item->isVisible();
    }
    QString text(const char *name) const
    {
        QQuickItem *item = view->find(name);
        return item ? item->property("text").toString() : QString();
    }
    // Settles before the click so that it lands on the item's final position, and again afterwards
    // so that the caller sees the result. A failed ASSERT leaves only this helper, and the test
    // goes on.
    void tap(const char *name)
    {
        QQuickItem *item = view->find(name, true);
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
        view->click(item);
        ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    }
    void shots(const QString &name)
    {
        view->shotBoth("call", name + "-800x600", *theme);
        // The window goes to the large size and back to 800x600, so the steps after a shot find
        // the layout they started with.
        view->resize({1920, 1080});
        view->shotBoth("call", name + "-1920x1080", *theme);
        view->resize({800, 600});
    }

    std::unique_ptr<QmlWarningGuard> guard;
    std::unique_ptr<ThemeController> theme;
    std::unique_ptr<QuickView> view;
};

TEST(CallScreenText, Duration)
{
    const QDateTime start(QDate(2026, 1, 1), QTime(10, 0));
    struct Case {
        std::optional<QDateTime> since;
        int seconds;
        const char *text;
    };
    // Minutes do not roll over into hours: 3725 s is 62 * 60 + 5 and gives "62:05". Without a
    // start time, or with a clock that stands before it (-5 s), the text stays at "00:00" and
    // never turns negative.
    const Case cases[] = {{std::nullopt, 10, "00:00"}, {start, 0, "00:00"},           {start, 65, "01:05"},
                          {start, 3725, "62:05"},      {start, 75 * 60 + 3, "75:03"}, {start, -5, "00:00"}};
    for (const Case &c : cases)
        EXPECT_EQ(CallScreenState::durationText(c.since, start.addSecs(c.seconds)), c.text) << c.seconds;
}

TEST(CallScreenText, CoverSource)
{
    // The part of the frame that fills the target without distortion, centred. A square target
    // uses the full height of 720, so (1280 - 720) / 2 = 280 is cut off on the left.
    EXPECT_EQ(CallVideoView::coverSource({1280, 720}, {720, 720}), QRectF(280, 0, 720, 720));
    // Here the target is wider in shape than the frame, so the cut is vertical: (480 - 240) / 2 =
    // 120 from the top.
    EXPECT_EQ(CallVideoView::coverSource({640, 480}, {640, 240}), QRectF(0, 120, 640, 240));
    // A view without a size yet gets the whole frame, as there is no ratio to divide by.
    EXPECT_EQ(CallVideoView::coverSource({640, 480}, {0, 0}), QRectF(0, 0, 640, 480));
}

TEST_F(CallScreenTest, AVoiceCallShowsMuteAndHangUpAndTheKeyAfterItConnects)
{
    // Scripted before the call starts. The id must match the one that pushCall() uses below, so
    // that the updates belong to the call just created.
    fake.answer("createCall", QJsonObject{{"@type", "callId"}, {"id", 71}});
    CallManager &calls = make();
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    ASSERT_TRUE(showScreen());
    EXPECT_FALSE(shown("callScreen")) << "no call, no screen";
    calls.startCall(world::kDana, false);
    // The name arrives asynchronously. Without this wait the comparison of the two names below
    // could pass with both empty.
    ASSERT_TRUE(waitUntil([&] { return !calls.peerName().isEmpty(); }));
    pushCall(71, true, pending(true));
    settle();
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    EXPECT_TRUE(shown("callScreen"));
    EXPECT_EQ(text("callPeerName"), calls.peerName());
    EXPECT_EQ(text("callStatus"), AppStrings::t("callWaitingForInviteAccept"));
    EXPECT_TRUE(shown("callMuteToggle"));
    EXPECT_FALSE(shown("callCameraToggle"));
    EXPECT_FALSE(shown("callScreenShareToggle"));
    EXPECT_FALSE(shown("incomingControls"));
    EXPECT_TRUE(shown("callAvatar"));
    shots("voice-ringing");

    pushCall(71, true, ready());
    settle();
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    EXPECT_EQ(text("callStatus"), "00:00");
    // Moves the fixture's clock instead of waiting. The screen picks up the new time on its next
    // tick, hence the wait for the text.
    now = now.addSecs(3725);
    ASSERT_TRUE(waitUntil([&] { return text("callStatus") == "62:05"; })) << "the screen ticks every second";
    EXPECT_TRUE(shown("callSecureRow"));
    EXPECT_EQ(text("callEmojis"), "🐱🚀🌵🎈") << "at most four emojis";
    tap("callMuteToggle");
    EXPECT_TRUE(calls.muted());
    EXPECT_TRUE(view->find("callMuteToggle")->property("on").toBool());
    shots("voice-active");
    tap("callHangUpButton");
    EXPECT_FALSE(calls.hasCall());
    EXPECT_FALSE(shown("callScreen"));
}

TEST_F(CallScreenTest, AnIncomingVideoCallOffersDeclineAndAcceptThenTheVideoLayout)
{
    // Returns a texture that really exists in the registry, so the frame published later reaches
    // the view. The lambda captures nothing and needs nothing to stay alive.
    ChannelRegistry::shared().setHostHandler(QString::fromLatin1(TgcallsMediaEngine::kChannel),
                                             [](MethodCall call) -> QCoro::Task<QVariant> {
                                                 if (call.method == u"createVideoTexture")
                                                     co_return QVariant(VideoTextureRegistry::shared().create());
                                                 co_return QVariant();
                                             });
    CallManager &calls = make();
    ASSERT_TRUE(waitUntil([&] { return calls.mediaReady(); }));
    ASSERT_TRUE(showScreen());
    pushCall(81, false, pending(false), world::kEli, true);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !calls.peerName().isEmpty(); }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    EXPECT_TRUE(shown("incomingControls"));
    EXPECT_FALSE(shown("callToggles"));
    EXPECT_FALSE(shown("callHangUpButton"));
    EXPECT_EQ(text("callStatus"),
              AppStrings::t("callIncomingCallInvite", {{"value1", AppStrings::t("callKindVideo")}}));
    shots("video-incoming");

    tap("callAcceptButton");
    // The next state is pushed only once the accept request has gone out, which is the order a
    // real call follows.
    ASSERT_TRUE(waitUntil([&] { return !sent("acceptCall").isEmpty(); }));
    pushCall(81, false, state("callStateExchangingKeys"), world::kEli, true);
    settle();
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    EXPECT_TRUE(shown("callCameraToggle")) << "a video call's toggles show before it is active";
    EXPECT_TRUE(shown("callScreenShareToggle"));
    EXPECT_FALSE(shown("localPreview"));

    pushCall(81, false, ready(), world::kEli, true);
    settle();
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    EXPECT_TRUE(shown("localPreview"));
    EXPECT_FALSE(shown("callAvatar")) << "the compact header";
    EXPECT_FALSE(shown("callSecureRow"));
    auto *remote = view->find<CallVideoView>("remoteVideo");
    ASSERT_TRUE(remote);
    // The id is 0 until the host has answered. A frame published before that would go to no
    // texture of this view.
    ASSERT_TRUE(waitUntil([&] { return remote->textureId() != 0; }));
    QImage frame(640, 360, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor("#3A7BD5"));
    VideoTextureRegistry::shared().publish(remote->textureId(), frame);
    ASSERT_TRUE(waitUntil([&] { return remote->hasFrame(); }));
    shots("video-active");

    // The camera: off, then on again through the sheet with the rear camera.
    tap("callCameraToggle");
    // Switching the camera off takes effect at once, without the sheet. Only switching it on asks
    // which camera to use.
    EXPECT_FALSE(calls.videoEnabled());
    tap("callCameraToggle");
    ASSERT_TRUE(waitUntil([&] { return view->find("callRearCamera", true) != nullptr; }));
    tap("callRearCamera");
    ASSERT_TRUE(waitUntil([&] { return calls.videoEnabled(); }));
    // The two digits are enabled and front, so "1 0" means video on with the rear camera.
    EXPECT_EQ(engine->commands.last(), "setVideoEnabled 1 0");

    // Sharing: with no sources a toast, with windows only the windows section.
    tap("callScreenShareToggle");
    EXPECT_FALSE(view->find("screenSourceList", true));
    // Neither source is a display, so only one section may appear. The second has an empty name
    // and must still get its tile.
    engine->sources = {ScreenSource{"w1", "Editor", false}, ScreenSource{"w2", "", false}};
    tap("callScreenShareToggle");
    ASSERT_TRUE(waitUntil([&] { return view->find("screenSourceList", true) != nullptr; }));
    ASSERT_TRUE(quicktest::waitUntilSettled(view->window()));
    const QList<QQuickItem *> sections = view->findAll("screenSourceSection");
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0]->property("key").toString(), "callScreenShareWindows");
    EXPECT_EQ(view->findAll("screenSourceTile").size(), 2);
    view->shotBoth("call", "source-dialog-800x600", *theme);
    view->click(view->findAll("screenSourceTile").at(0));
    ASSERT_TRUE(waitUntil([&] { return calls.screenSharing(); }));
    EXPECT_TRUE(engine->commands.contains("startScreenShare w1"));
    // The registry is shared between tests, so the handler must not be left behind for the next
    // one.
    ChannelRegistry::shared().clear();
}

// Covers a view destroyed while its texture request is still pending. The late answer must not
// touch the dead view, and the texture must be given back, or the host would keep it for good.
TEST_F(CallScreenTest, ATextureThatArrivesAfterItsViewWentGoesBack)
{
    QList<MethodCall> hostCalls;
    // This handler captures hostCalls by reference, so it must be cleared before the test returns.
    ChannelRegistry::shared().setHostHandler(QString::fromLatin1(TgcallsMediaEngine::kChannel),
                                             [&](MethodCall call) -> QCoro::Task<QVariant> {
                                                 // Recorded before the sleep, so the create request
                                                 // is entry 0 even though its answer comes last.
                                                 hostCalls << call;
                                                 if (call.method == u"createVideoTexture") {
                                                     // Holds the answer back long enough for the view to
                                                     // be deleted first.
                                                     co_await QCoro::sleepFor(std::chrono::milliseconds(100));
                                                     co_return QVariant(qint64(33));
                                                 }
                                                 co_return QVariant();
                                             });
    // Hides the fixture's member of the same name. The view is created on a bare QML engine
    // without a window, so the test alone decides when it dies.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import Vesk.Call\nCallVideoView { role: \"local\" }\n", QUrl("qrc:/test/Video.qml"));
    QObject *video = component.create();
    ASSERT_TRUE(video) << component.errorString().toStdString();
    delete video;
    // The second call can only come after the delayed answer, and it must name the texture the
    // host handed out, 33.
    ASSERT_TRUE(waitUntil([&] { return hostCalls.size() == 2; }));
    EXPECT_EQ(hostCalls[0].arguments.toMap().value("role").toString(), "local");
    EXPECT_EQ(hostCalls[1].method, "disposeVideoTexture");
    EXPECT_EQ(hostCalls[1].arguments.toMap().value("textureId").toLongLong(), 33);
    ChannelRegistry::shared().clear();
}
