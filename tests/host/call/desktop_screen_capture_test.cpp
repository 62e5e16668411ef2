/*
 * Drives the screen capture with a fake desktop, so that errors, lost sources and slow starts can
 * be produced at will. A test sets up a FakeScreen and passes a factory for FakeSystem, which
 * reads its lists from that screen and hands out FakeGrabbers that share it. Most answers arrive
 * through the event loop, so tests wait for them with spinUntil. The two DesktopScreenSources
 * tests need no fakes: they check how source names and ids are built and parsed.
 */
#include "desktop_screen_capture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <semaphore>
#include <vector>

namespace {

// Runs the event loop until done says so (completions arrive through it).
template <typename Done> bool spinUntil(Done done)
{
    // Tests done before handling events, so a condition that already holds returns true at once.
    // After 60 s it gives up and returns false; the short sleep keeps the wait from using a whole
    // core.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// State shared by the test, the system and its grabbers. It is held by shared_ptr because a grab
// may still be going on when the test body ends. The counters are atomic because grabs run off the
// test's thread, which is what lets the test release a waiting one.
struct FakeScreen {
    // The ids are 1 and 7 rather than 1 and 2, so looking a display up by its position instead of
    // its id would be noticed.
    QList<ScreenDisplayInfo> displays{{1, 0, 0, 2560, 1440}, {7, 2560, 0, 1920, 1080}};
    QList<ScreenWindowInfo> windows{{42, 800, 600, QStringLiteral("Inbox"), QStringLiteral("Mail"), false}};
    std::optional<DesktopScreenCaptureError> unsupported;
    // Grabs that succeed before the source goes; negative: never goes.
    std::atomic<int> grabsLeft{-1};
    // When set, the first grab waits for the gate before it answers.
    bool gated = false;
    // Starts closed. A release lets one acquire through, even if the release comes first.
    std::binary_semaphore gate{0};
    std::atomic<int> grabs{0};
};

// Gives the same grey 64 × 36 picture at each grab, 4 bytes a pixel, 9216 bytes in all. Its shape
// is 16:9, like the output frame.
class FakeGrabber final : public ScreenGrabber {
public:
    explicit FakeGrabber(std::shared_ptr<FakeScreen> screen) : m_screen(screen), m_pixels(64 * 36 * 4, 0x80) {}
    bool grab(CallVideoFrames::Plane &pixels, int &width, int &height) override
    {
        // The count belongs to the screen, not the grabber, and rises on every call, gated or not.
        // Only the call that finds 0 can wait at the gate.
        if (m_screen->grabs++ == 0 && m_screen->gated)
            m_screen->gate.acquire();
        // With grabsLeft at 3, three grabs succeed and leave 2, 1 and 0, and the fourth returns
        // false. A negative value is never counted down.
        if (m_screen->grabsLeft == 0)
            return false;
        if (m_screen->grabsLeft > 0)
            --m_screen->grabsLeft;
        // The plane points into m_pixels without copying, so it is valid only as long as this
        // grabber lives. A row is 64 * 4 = 256 bytes.
        pixels = {m_pixels.data(), 64 * 4, m_pixels.size()};
        width = 64;
        height = 36;
        return true;
    }

private:
    std::shared_ptr<FakeScreen> m_screen;
    std::vector<uint8_t> m_pixels;
};

// A desktop that answers from the FakeScreen at the time of each call. The capture's factory makes
// a new one whenever it is asked, and they all see the same state.
class FakeSystem final : public ScreenSystem {
public:
    explicit FakeSystem(std::shared_ptr<FakeScreen> screen) : m_screen(screen) {}
    std::optional<DesktopScreenCaptureError> unsupported() const override { return m_screen->unsupported; }
    bool query(QList<ScreenDisplayInfo> &displays, QList<ScreenWindowInfo> &windows,
               DesktopScreenCaptureError &) override
    {
        // The query always succeeds and leaves the error untouched, so a source is missing only if
        // its id is not in these lists.
        displays = m_screen->displays;
        windows = m_screen->windows;
        return true;
    }
    std::unique_ptr<ScreenGrabber> openDisplay(const ScreenDisplayInfo &) override
    {
        // Opening succeeds for whatever display is given, as openWindow does for windows. A source
        // can be lost only later, when grab returns false.
        return std::make_unique<FakeGrabber>(m_screen);
    }
    std::unique_ptr<ScreenGrabber> openWindow(uint64_t) override { return std::make_unique<FakeGrabber>(m_screen); }

private:
    std::shared_ptr<FakeScreen> m_screen;
};

// An empty error means that the start succeeded, so done is needed to tell that from a start which
// has not answered yet.
struct StartResult {
    bool done = false;
    std::optional<DesktopScreenCaptureError> error;
};

} // namespace

TEST(DesktopScreenSources, NamesAndFilters)
{
    // Covers the four mixes of title and application name, the size limit and the program's own
    // window. A side of 63 leaves a window out, while 64 × 64 is kept. The last id is 2^32 + 17,
    // which survives only if ids keep 64 bits.
    const QList<ScreenWindowInfo> windows{
        {10, 800, 600, QStringLiteral("Inbox"), QStringLiteral("Mail"), false},
        {11, 800, 600, QString(), QStringLiteral("Mail"), false},
        {12, 800, 600, QString(), QString(), false},
        {13, 800, 600, QStringLiteral("Notes"), QString(), false},
        {14, 63, 400, QStringLiteral("Narrow"), QStringLiteral("Mail"), false},
        {15, 400, 63, QStringLiteral("Low"), QStringLiteral("Mail"), false},
        {16, 800, 600, QStringLiteral("Call"), QStringLiteral("Vesk"), true},
        {4294967296 + 17, 64, 64, QStringLiteral("Big id"), QString(), false},
    };
    // Displays come first, then the windows in their given order. A name is "application — title",
    // or whichever of the two there is, or "Window" when both are empty.
    const QList<DesktopScreenSource> expected{
        {QStringLiteral("d:1"), QStringLiteral("Display 1 (2560x1440)"), true},
        {QStringLiteral("w:10"), QStringLiteral("Mail — Inbox"), false},
        {QStringLiteral("w:11"), QStringLiteral("Mail"), false},
        {QStringLiteral("w:12"), QStringLiteral("Window"), false},
        {QStringLiteral("w:13"), QStringLiteral("Notes"), false},
        {QStringLiteral("w:4294967313"), QStringLiteral("Big id"), false},
    };
    EXPECT_EQ(DesktopScreenSources::build({{1, 0, 0, 2560, 1440}}, windows), expected);
}

TEST(DesktopScreenSources, ParsesIds)
{
    struct Case {
        const char *id;
        bool valid, display;
        uint64_t number;
    };
    // The prefix is case-sensitive and the number is read from the leading digits: "12x3" gives 12
    // and "abc" gives 0, still a valid id. Display numbers keep 32 bits, so 4294967297 (2^32 + 1)
    // becomes 1, while window numbers keep all 64.
    for (const Case c : {Case{"d:1", true, true, 1}, Case{"w:abc", true, false, 0}, Case{"d:12x3", true, true, 12},
                         Case{"w:4294967313", true, false, 4294967313}, Case{"d:4294967297", true, true, 1},
                         Case{"x:1", false, false, 0}, Case{"", false, false, 0}, Case{"D:1", false, false, 0}}) {
        const auto parsed = DesktopScreenSources::parse(QString::fromUtf8(c.id));
        ASSERT_EQ(parsed.has_value(), c.valid) << c.id;
        if (parsed) {
            EXPECT_EQ(parsed->isDisplay, c.display) << c.id;
            EXPECT_EQ(parsed->number, c.number) << c.id;
        }
    }
}

TEST(DesktopScreenCapture, StartErrors)
{
    struct Case {
        const char *id;
        int code;
        const char *message;
    };
    // Only "x:1" fails as an id. "w:abc" parses as window 0, which is not in the list, so it is
    // reported as not found, just like 43.
    for (const Case c : {Case{"x:1", 6, "Invalid source id"}, Case{"w:abc", 5, "Window not found"},
                         Case{"d:2", 4, "Display not found"}, Case{"w:43", 5, "Window not found"}}) {
        // A new screen and capture for each case, so that one failed start cannot affect the next.
        auto screen = std::make_shared<FakeScreen>();
        DesktopScreenCapture capture([&] { return std::make_unique<FakeSystem>(screen); });
        StartResult result;
        capture.startWithSourceId(QString::fromUtf8(c.id), [&](auto error) {
            result.done = true;
            result.error = error;
        });
        ASSERT_TRUE(spinUntil([&] { return result.done; })) << c.id;
        ASSERT_TRUE(result.error) << c.id;
        EXPECT_EQ(result.error->code, c.code) << c.id;
        EXPECT_EQ(result.error->message, QString::fromUtf8(c.message)) << c.id;
        EXPECT_FALSE(capture.isRunning());
    }
}

TEST(DesktopScreenCapture, UnsupportedDesktopFailsListingAndStartAtOnce)
{
    auto screen = std::make_shared<FakeScreen>();
    screen->unsupported = DesktopScreenCaptureError::notSupported(QStringLiteral("not here"));
    bool listed = false;
    DesktopScreenCapture::listSourcesWithCompletion(
        [&](QList<DesktopScreenSource> sources, std::optional<DesktopScreenCaptureError> error) {
            listed = true;
            EXPECT_TRUE(sources.isEmpty());
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, 2);
        },
        [&] { return std::make_unique<FakeSystem>(screen); });
    // No event has been handled since the call, so an answer by now would mean that the callback
    // ran inside it.
    EXPECT_FALSE(listed) << "the listing answers through the event loop";
    ASSERT_TRUE(spinUntil([&] { return listed; }));

    DesktopScreenCapture capture([&] { return std::make_unique<FakeSystem>(screen); });
    StartResult result;
    capture.startWithSourceId(QStringLiteral("d:1"), [&](auto error) {
        result.done = true;
        result.error = error;
    });
    // Unlike the listing, a start on an unsupported desktop answers before it returns, so there is
    // no spinUntil here.
    EXPECT_TRUE(result.done) << "at once";
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, 2);
}

TEST(DesktopScreenCapture, FramesFlowUntilStopAndNoneAfter)
{
    auto screen = std::make_shared<FakeScreen>();
    DesktopScreenCapture capture([&] { return std::make_unique<FakeSystem>(screen); });
    std::atomic<int> frames{0};
    capture.setOnFrame([&](const QByteArray &i420, int w, int h, int rotation, int64_t ms) {
        // The 64 × 36 picture is scaled up 20 times: the frame size is fixed and does not follow
        // the source.
        EXPECT_EQ(i420.size(), 1280 * 720 * 3 / 2);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        EXPECT_EQ(rotation, 0);
        EXPECT_GT(ms, 0);
        ++frames;
    });
    StartResult result;
    capture.startWithSourceId(QStringLiteral("d:7"), [&](auto error) {
        result.done = true;
        result.error = error;
    });
    ASSERT_TRUE(spinUntil([&] { return result.done; }));
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(capture.isRunning());
    ASSERT_TRUE(spinUntil([&] { return frames >= 3; }));
    capture.stop();
    EXPECT_FALSE(capture.isRunning());
    // Once stop has returned no frame may follow. The sleep leaves time for a late one from
    // another thread to show up.
    const int after = frames;
    QThread::msleep(100);
    EXPECT_EQ(frames, after);
}

TEST(DesktopScreenCapture, ASourceThatGoesAwayIsReported)
{
    auto screen = std::make_shared<FakeScreen>();
    // Enough grabs for the start to succeed, so the loss must come through the stopped callback
    // and not as a start error.
    screen->grabsLeft = 3;
    DesktopScreenCapture capture([&] { return std::make_unique<FakeSystem>(screen); });
    std::optional<DesktopScreenCaptureError> stopped;
    capture.setOnStopped([&](const DesktopScreenCaptureError &error) { stopped = error; });
    bool started = false;
    capture.startWithSourceId(QStringLiteral("w:42"), [&](auto error) { started = !error; });
    ASSERT_TRUE(spinUntil([&] { return stopped.has_value(); }));
    // The start must have been answered without an error by the time the loss is reported.
    EXPECT_TRUE(started);
    EXPECT_EQ(stopped->code, DesktopScreenCaptureError::StreamStopped);
    EXPECT_FALSE(capture.isRunning());
}

TEST(DesktopScreenCapture, AStartPastItsLimitFails)
{
    auto screen = std::make_shared<FakeScreen>();
    screen->gated = true;
    // The second argument is the start limit. The gate holds the first grab, and a start is not
    // complete without one, so the limit must run out.
    DesktopScreenCapture capture([&] { return std::make_unique<FakeSystem>(screen); }, 50);
    std::atomic<int> frames{0};
    capture.setOnFrame([&](auto &&...) { ++frames; });
    int completions = 0;
    std::optional<DesktopScreenCaptureError> error;
    capture.startWithSourceId(QStringLiteral("d:1"), [&](auto e) {
        ++completions;
        error = e;
    });
    // The outcome is kept instead of asserted here, because a failed ASSERT would leave the test
    // with the grab still waiting at the gate.
    const bool completed = spinUntil([&] { return completions > 0; });
    screen->gate.release(); // the first grab comes back after the limit; the screen outlives it
    ASSERT_TRUE(completed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, DesktopScreenCaptureError::StartFailed);
    EXPECT_FALSE(capture.isRunning());
    // Gives a late answer the chance to arrive: the released grab must cause neither a second
    // completion nor a frame.
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(frames, 0);
}
