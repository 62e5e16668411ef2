/*
 * Checks when a text cursor blinks, and what a window's scene state tells the items in it: whether
 * costly effects are to be drawn, whether the window is shown and active, whether an item can be
 * seen and whether something covers it. The cursor tests step a fake clock by hand and need no
 * window. The view tests load QML into the fixture's window, read the state through WindowScene
 * properties or the C++ object, and poll with waitUntil where the answer may come only after
 * window events or a frame.
 */
#include "components/cursor_blink.h"
#include "components/window_scene.h"
#include "support/fake_clock.h"
#include "support/test_wait.h"
#include "view_fixture.h"

#include <QSignalSpy>
#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(WindowScene, SoftwareRasterizersByRendererName)
{
    // Neither "Mesa" nor "LLVM" alone may decide: the Intel and AMD names contain them and are
    // GPUs, while "Mesa X11 swrast" is software. An empty name, as before any renderer is known,
    // does not count as software.
    const struct {
        const char *renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowSceneState::isSoftwareRasterizer(QString::fromLatin1(c.renderer)), c.software) << c.renderer;
}

// Focused in the active window, the cursor blinks every half period; after 10 s without
// input it stays drawn and nothing ticks; input starts the blink again.
TEST(CursorBlink, BlinksThenStaysSolidUntilInput)
{
    FakeClock clock(FakeClock::Mode::Manual);
    CursorBlink blink;
    QSignalSpy toggles(&blink, &CursorBlink::onChanged);
    EXPECT_FALSE(blink.on()) << "no focus, no cursor";
    // Both conditions are needed for the cursor to show; the next test sets them in the other
    // order.
    blink.setWindowActive(true);
    blink.setFocused(true);
    EXPECT_TRUE(blink.on());
    EXPECT_TRUE(blink.blinking());

    QList<bool> seen;
    // The cursor starts drawn, so the first half period ends with it off and the fourth with it on
    // again.
    for (int i = 0; i < 4; ++i) {
        clock.advance(std::chrono::milliseconds(CursorBlink::kHalfPeriodMs));
        seen << blink.on();
    }
    EXPECT_EQ(seen, (QList<bool>{false, true, false, true}));

    // Four half periods have already passed since the focus came, so this step goes beyond the end
    // of the blinking time, and the cursor must end drawn whatever phase it was in.
    clock.advance(std::chrono::milliseconds(CursorBlink::kBlinkForMs));
    EXPECT_TRUE(blink.on()) << "solid after the blinking time";
    EXPECT_FALSE(blink.blinking());
    EXPECT_EQ(clock.sleeping(), 0) << "nothing ticks while the cursor is solid";
    // Drops the toggles of the blinking phase, so the count below covers only the solid minute.
    toggles.clear();
    clock.advance(60s);
    EXPECT_EQ(toggles.count(), 0);

    blink.restart();
    EXPECT_TRUE(blink.blinking());
    clock.advance(std::chrono::milliseconds(CursorBlink::kHalfPeriodMs));
    EXPECT_FALSE(blink.on()) << "input starts the blink again";
    // Typing keeps the cursor drawn: every key shows it and starts the half period anew.
    for (int i = 0; i < 5; ++i) {
        // The cursor is off when the loop starts, so the first restart has to draw it. Five steps
        // of half a half period add up to 2.5 half periods; if a restart did not begin the period
        // anew, the cursor would go off on the way.
        blink.restart();
        clock.advance(std::chrono::milliseconds(CursorBlink::kHalfPeriodMs / 2));
        EXPECT_TRUE(blink.on());
    }
}

TEST(CursorBlink, HiddenAndStillOutsideTheActiveWindow)
{
    FakeClock clock(FakeClock::Mode::Manual);
    CursorBlink blink;
    blink.setFocused(true);
    blink.setWindowActive(true);
    // Stops in the undrawn phase, so that the cursor showing on reactivation further down proves a
    // fresh start.
    clock.advance(std::chrono::milliseconds(CursorBlink::kHalfPeriodMs));
    EXPECT_FALSE(blink.on());

    blink.setWindowActive(false);
    EXPECT_FALSE(blink.on());
    EXPECT_FALSE(blink.blinking());
    // Created after the deactivation, so the change that caused is not counted and any toggle seen
    // here comes from restart() or the clock.
    QSignalSpy toggles(&blink, &CursorBlink::onChanged);
    blink.restart();
    clock.advance(30s);
    EXPECT_EQ(toggles.count(), 0) << "an inactive window does not blink, input or not";
    EXPECT_EQ(clock.sleeping(), 0);

    blink.setWindowActive(true);
    EXPECT_TRUE(blink.on()) << "back in the active window the cursor shows at once";
    // The window is still active here, so losing the focus is enough by itself to hide the cursor
    // and stop the blink.
    blink.setFocused(false);
    EXPECT_FALSE(blink.on());
    EXPECT_FALSE(blink.blinking());
}

using WindowSceneView = ViewTest;

// The blur and the other offscreen passes follow the renderer the scene graph reports: a
// GPU's OpenGL gets them, a software rasterizer's the flat fill.
TEST_F(WindowSceneView, CostlyEffectsFollowTheRenderer)
{
    QQuickItem *root = show(QStringLiteral(R"(
        ChatWallpaperLayer {
            id: backdrop
            anchors.fill: parent
            FrostedSurface { objectName: "surface"; width: 200; height: 60; radius: 12; backdrop: backdrop
                readonly property bool cheap: WindowScene.cheapEffects }
        })"));
    ASSERT_TRUE(root);
    auto *surface = find("surface");
    ASSERT_TRUE(surface);
    WindowSceneState *scene = WindowSceneState::of(view.get());
    ASSERT_EQ(scene, WindowSceneState::of(view.get())) << "one state a window";
    const bool openGl = view->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL;
    if (openGl) {
        // The real name has to be in before the loop notes its own; arriving later, it would
        // overwrite them. It is also the value put back at the end.
        ASSERT_TRUE(waitUntil([] { return !WindowSceneState::glRenderer().isEmpty(); }));
    }
    const QString real = WindowSceneState::glRenderer();

    const struct {
        const char *renderer;
        bool cheap;
    } cases[] = {{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false}, {"llvmpipe (LLVM 15.0.6, 256 bits)", true}};
    for (const auto &c : cases) {
        WindowSceneState::noteGlRenderer(QString::fromLatin1(c.renderer));
        // The software scene graph never blurs, whatever a renderer string says.
        const bool cheap = openGl ? c.cheap : true;
        EXPECT_TRUE(waitUntil([&] { return scene->cheapEffects() == cheap; })) << c.renderer;
        EXPECT_EQ(surface->property("cheap").toBool(), cheap) << c.renderer;
        // The blur item exists only while effects are not cheap, so the surface must create and
        // drop it as the renderer name changes, not just hide it.
        EXPECT_EQ(find("frostedBlur") != nullptr, !cheap) << c.renderer;
    }
    // The name is static, not part of this window's state, so it would otherwise stay at llvmpipe
    // for the tests that follow.
    if (openGl)
        WindowSceneState::noteGlRenderer(real);
}

TEST_F(WindowSceneView, ShownAndActiveFollowTheWindow)
{
    QQuickItem *root = show(QStringLiteral(R"(
        Item { anchors.fill: parent
            Item { objectName: "probe"; anchors.fill: parent
                readonly property bool shown: WindowScene.shown
                readonly property bool active: WindowScene.active } }
        )"));
    ASSERT_TRUE(root);
    auto *probe = find("probe");
    ASSERT_TRUE(probe);
    EXPECT_TRUE(waitUntil([&] { return probe->property("shown").toBool(); }));
    view->requestActivate();
    // The platform may refuse the activation request, so the property is compared with what the
    // window reports instead of with true.
    EXPECT_TRUE(waitUntil([&] { return probe->property("active").toBool() == view->isActive(); }));

    view->hide();
    EXPECT_TRUE(waitUntil([&] { return !probe->property("shown").toBool(); })) << "a hidden window is not shown";
    EXPECT_FALSE(probe->property("active").toBool());
    view->show();
    EXPECT_TRUE(waitUntil([&] { return probe->property("shown").toBool(); }));

    // An item taken out of the window follows it: nothing is shown outside a window.
    probe->setParentItem(nullptr);
    // Read without waiting: changing the parent item takes the probe out of the window at once,
    // and putting it back is just as immediate.
    EXPECT_FALSE(probe->property("shown").toBool());
    probe->setParentItem(root);
    EXPECT_TRUE(probe->property("shown").toBool());
}

// An item is seen while some of it lies inside the window and its clipping ancestors; moved
// away and back, the next frame tells.
TEST_F(WindowSceneView, SeenFollowsTheItemOnScreen)
{
    // The port clips, so a ring beyond its 100 by 100 area is unseen even where the window itself
    // goes on. The spin is bound to seen, so it runs only while the ring is on screen.
    QQuickItem *root = show(QStringLiteral(R"(
        Item { anchors.fill: parent
            Item { objectName: "port"; x: 20; y: 20; width: 100; height: 100; clip: true
                Rectangle { id: ring; objectName: "ring"; width: 40; height: 40; color: "red"
                    readonly property bool seen: WindowScene.seen
                    RotationAnimation on rotation { objectName: "spin"; from: 0; to: 360; duration: 1000
                        loops: Animation.Infinite; running: ring.WindowScene.seen } } } }
        )"));
    ASSERT_TRUE(root);
    auto *ring = find("ring");
    ASSERT_TRUE(ring);
    const auto seen = [&] { return ring->property("seen").toBool(); };
    EXPECT_TRUE(waitUntil(seen));
    const struct {
        QPointF at;
        // Positions are relative to the port. At x 150 the ring lies right of the port's edge at
        // 100, though still inside the window; at (90, 90) a corner overlaps; at y -45 its
        // unrotated lower edge is at -5, just above the port; (10, 10) is wholly inside.
        bool seen;
    } cases[] = {{{150, 0}, false}, {{90, 90}, true}, {{0, -45}, false}, {{10, 10}, true}};
    for (const auto &c : cases) {
        ring->setPosition(c.at);
        EXPECT_TRUE(waitUntil([&] { return seen() == c.seen; }, 5000)) << c.at.x() << "," << c.at.y();
    }
    ring->setVisible(false);
    // Visibility takes effect at once, unlike the moves above, which are polled for.
    EXPECT_FALSE(seen()) << "a hidden item is not seen";
    ring->setVisible(true);
    EXPECT_TRUE(seen());
    view->hide();
    EXPECT_TRUE(waitUntil([&] { return !seen(); })) << "nor one in a hidden window";
}

} // namespace

namespace {

// An item that says it covers hides what lies wholly under it, not what is inside it nor what
// a later cover holds.
TEST_F(WindowSceneView, CoversHideWhatLiesUnderThem)
{
    // In root coordinates the sheet spans 20 to 220 and the second cover 30 to 130 both ways.
    // "under" and "inSheet" both fill 40 to 70, so they lie beneath both rectangles, but "inSheet"
    // belongs to the sheet and only the second one can cover it. "inSecond" also lies within the
    // sheet's area, yet its own cover is stacked above the sheet.
    QQuickItem *root = show(QStringLiteral(R"(
        Item { anchors.fill: parent
            Item { objectName: "under"; x: 40; y: 40; width: 30; height: 30 }
            Item { objectName: "wide"; x: 300; y: 0; width: 100; height: 100 }
            Rectangle { objectName: "sheet"; x: 20; y: 20; width: 200; height: 200
                property bool open: true
                WindowScene.covers: open
                Item { objectName: "inSheet"; x: 20; y: 20; width: 30; height: 30 } }
            Rectangle { objectName: "second"; x: 30; y: 30; width: 100; height: 100
                WindowScene.covers: true
                Item { objectName: "inSecond"; width: 10; height: 10 } } }
        )"));
    ASSERT_TRUE(root);
    WindowSceneState *scene = WindowSceneState::of(view.get());
    EXPECT_TRUE(scene->covers(find("under")));
    EXPECT_FALSE(scene->covers(find("wide"))) << "outside every cover";
    EXPECT_FALSE(scene->covers(find("inSecond"))) << "inside the latest cover";
    EXPECT_TRUE(scene->covers(find("inSheet"))) << "the second cover lies over the first one's inside";
    find("second")->setVisible(false);
    EXPECT_FALSE(scene->covers(find("inSheet"))) << "a hidden cover hides nothing";
    // The second cover is already hidden, so the sheet is the last one over "under", and closing
    // it must uncover the item.
    find("sheet")->setProperty("open", false);
    EXPECT_FALSE(scene->covers(find("under"))) << "a closed sheet no longer covers";
}

} // namespace
