/*
 * Tests screen capture on a real X server: a private Xvfb with the openbox window manager. Tests
 * draw windows of known colours through Xlib, then compare the listed sources and the pixels of
 * the I420 frames with what they drew. main creates one XDesktop for the whole run, after the Qt
 * application whose event loop the waits need, and tests reach it through a global pointer. Since
 * the desktop is shared, tests destroy the windows they made. If it did not come up, the fixture
 * skips them.
 */
#include "desktop_screen_capture.h"

// Qt before Xlib, whose macros (Bool, Status) break Qt's headers.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace {

// Handles Qt events until done() holds, and returns false once ms milliseconds have passed.
// Capture answers and the output of child processes are both waited for this way.
template <typename Done> bool spinUntil(Done done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// A 1920 × 1080 Xvfb with openbox, for this test program only; DISPLAY points at it.
class XDesktop {
public:
    // The steps depend on each other: the server's display number, the environment, our own
    // connection, then the window manager. A failure stops there with the reason in m_why and
    // m_ready still false.
    XDesktop()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            m_why = "needs Xvfb and openbox (scripts/setup.sh installs them)";
            return;
        }
        // With -displayfd 1 the server picks a free display number and writes it to standard
        // output, so it cannot clash with another display in use.
        m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1920x1080x24"});
        QByteArray line;
        if (!m_server.waitForStarted() || !spinUntil([&] {
                // The number may arrive in pieces, so output is collected until the newline. A
                // server that exits ends the wait too, and the check for the newline then catches
                // it.
                line += m_server.readAllStandardOutput();
                return line.contains('\n') || m_server.state() == QProcess::NotRunning;
            })
            || !line.contains('\n')) {
            m_why = "Xvfb did not start";
            return;
        }
        // Output of "99" and a newline becomes ":99".
        const QByteArray display = ":" + line.trimmed();
        // Set before openbox starts, because it inherits this environment. The Wayland variables
        // are removed so that the capture takes this for an X11 session.
        qputenv("DISPLAY", display);
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
        m_dpy = XOpenDisplay(display.constData());
        if (!m_dpy) {
            m_why = "cannot open the Xvfb display";
            return;
        }
        m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // Ready once a window mapped now shows up in its client list; a window mapped while it
        // is still starting may stay unmanaged, so each try maps a new one.
        QElapsedTimer clock;
        clock.start();
        // Each try waits up to 2 s for its probe window, for 60 s in all, and the loop ends early
        // if openbox exits.
        while (!m_ready && clock.elapsed() < 60000 && m_wm.state() != QProcess::NotRunning) {
            const Window probe = window(0, 0, 100, 100, 0, "probe", "Probe");
            m_ready = spinUntil([&] { return inClientList(probe); }, 2000);
            // The probe goes whether or not it was seen, so that it cannot turn up as a source in
            // a test.
            XDestroyWindow(m_dpy, probe);
            XSync(m_dpy, False);
        }
        if (!m_ready)
            m_why = "openbox did not start";
    }
    ~XDesktop()
    {
        // Closed while the server still runs, because Xlib ends the whole program when it finds
        // its connection broken.
        if (m_dpy)
            XCloseDisplay(m_dpy);
        // The window manager is a client of the server, so it is stopped first.
        for (QProcess *p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(10000))
                p->kill();
            p->waitForFinished();
        }
    }
    bool ready() const { return m_ready; }
    const char *why() const { return m_why; }
    Display *dpy() const { return m_dpy; }

    // A shown window filled with one colour; title and class only when given.
    Window window(int x, int y, int w, int h, unsigned long rgb, const char *title, const char *appClass,
                  bool overrideRedirect = false, Window parent = None)
    {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = rgb;
        // With override-redirect set the window manager leaves the window alone: no frame, no
        // moving, and no place in its client list.
        attributes.override_redirect = overrideRedirect ? True : False;
        // None is 0, so without a parent the window goes directly on the root window.
        const Window win = XCreateWindow(m_dpy, parent ? parent : DefaultRootWindow(m_dpy), x, y,
                                         static_cast<unsigned>(w), static_cast<unsigned>(h), 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
        // Without a title the name property is not set at all, which is how the tests get windows
        // with no name.
        if (title)
            XStoreName(m_dpy, win, title);
        if (appClass) {
            XClassHint hint{const_cast<char *>("test"), const_cast<char *>(appClass)};
            XSetClassHint(m_dpy, win, &hint);
        }
        XMapWindow(m_dpy, win);
        // Makes sure the server has handled the requests on return. The window manager reacts in
        // its own time, so callers still have to wait for the window to be listed.
        XSync(m_dpy, False);
        return win;
    }

    // Gives the window this process's id in _NET_WM_PID, the mark by which the listing is expected
    // to leave out the program's own windows.
    void markOwn(Window win)
    {
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, so the id
        // must be an unsigned long.
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(m_dpy, win, XInternAtom(m_dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        XSync(m_dpy, False);
    }

private:
    // Looks the window up in _NET_CLIENT_LIST, the root window property where the window manager
    // keeps the windows it manages. False also when the property is not there yet.
    bool inClientList(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        bool found = false;
        if (XGetWindowProperty(m_dpy, DefaultRootWindow(m_dpy), XInternAtom(m_dpy, "_NET_CLIENT_LIST", False), 0, 65536,
                               False, XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && data) {
            // Format 32 data comes back as longs, the same size as Window, so the cast holds only
            // for that format.
            for (unsigned long i = 0; i < count && format == 32; ++i)
                found = found || reinterpret_cast<Window *>(data)[i] == w;
            // Xlib allocated the data, so it must be freed with XFree even when the window was not
            // found.
            XFree(data);
        }
        return found;
    }

    QProcess m_server, m_wm;
    Display *m_dpy = nullptr;
    bool m_ready = false;
    const char *m_why = "";
};

// Points at main's local object and does not own it. It is set before the tests run.
XDesktop *desktop = nullptr;

// Turns the listing into a plain call by handling events until it answers. With no factory given
// it uses the real desktop. After a timeout the test is marked failed and the list is empty.
QList<DesktopScreenSource> listSources()
{
    bool done = false;
    QList<DesktopScreenSource> result;
    DesktopScreenCapture::listSourcesWithCompletion([&](QList<DesktopScreenSource> sources, auto error) {
        EXPECT_FALSE(error);
        result = sources;
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done; }));
    return result;
}

bool hasName(const QList<DesktopScreenSource> &sources, const QString &name)
{
    return std::any_of(sources.begin(), sources.end(), [&](const DesktopScreenSource &s) { return s.name == name; });
}

// Text such as "w:10=Mail — Inbox, w:11=Mail" for failure messages.
std::string describe(const QList<DesktopScreenSource> &sources)
{
    QStringList names;
    for (const DesktopScreenSource &s : sources)
        names << s.sourceId + "=" + s.name;
    return names.join(", ").toStdString();
}

// The latest frame a capture gave, and how many.
struct FrameSink {
    // Guards last, because frames may be delivered on another thread while the test reads pixels.
    std::mutex mutex;
    QByteArray last;
    std::atomic<int> count{0};
    void operator()(const QByteArray &i420, int, int, int, int64_t)
    {
        std::lock_guard lock(mutex);
        last = i420;
        ++count;
    }
    // Y, U, V at a pixel of the 1280 × 720 frame.
    std::array<int, 3> yuv(int x, int y)
    {
        std::lock_guard lock(mutex);
        // U and V have half the width and height. For (1133, 600), Y is at 600 * 1280 + 1133 and
        // the chroma at 300 * 640 + 566 in each plane. A frame must have arrived first, so callers
        // wait on count.
        const auto *f = reinterpret_cast<const uint8_t *>(last.constData());
        const uint8_t *u = f + 1280 * 720, *v = u + 640 * 360;
        return {f[y * 1280 + x], u[(y / 2) * 640 + x / 2], v[(y / 2) * 640 + x / 2]};
    }
};

// Starts the capture and waits for its answer; an empty result means that it started. A timeout
// gives an empty result too, but marks the test as failed.
std::optional<DesktopScreenCaptureError> start(DesktopScreenCapture &capture, const QString &id)
{
    bool done = false;
    std::optional<DesktopScreenCaptureError> result;
    capture.startWithSourceId(id, [&](auto error) {
        result = error;
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done; })) << id.toStdString();
    return result;
}

class X11ScreenCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the bodies can rely on an open
        // display.
        if (!desktop->ready())
            GTEST_SKIP() << desktop->why();
    }
};

} // namespace

TEST_F(X11ScreenCapture, ListsTheDisplayAndTheWindowsThatCanBeShared)
{
    Display *dpy = desktop->dpy();
    // In order: title and class, class only, neither, and one that is a pixel too narrow for the
    // limit of 64.
    std::vector<Window> made{
        desktop->window(10, 10, 400, 300, 0x404040, "Inbox", "Mail"),
        desktop->window(500, 10, 300, 200, 0x404040, nullptr, "Mail"),
        desktop->window(900, 10, 200, 200, 0x404040, nullptr, nullptr),
        desktop->window(10, 400, 63, 400, 0x404040, "Narrow", "Thin"),
    };
    const Window own = desktop->window(500, 400, 300, 300, 0x404040, "Own call window", "Vesk");
    desktop->markOwn(own);
    made.push_back(own);

    QList<DesktopScreenSource> sources;
    // The window manager adds new windows to its list some time after they are mapped, so the
    // listing is repeated until the three expected names are there.
    ASSERT_TRUE(spinUntil([&] {
        sources = listSources();
        return hasName(sources, "Mail — Inbox") && hasName(sources, "Mail") && hasName(sources, "Window");
    })) << "the windows did not show up in the window manager's list: "
        << describe(sources);
    ASSERT_FALSE(sources.isEmpty());
    const DesktopScreenSource &display = sources.first();
    EXPECT_TRUE(display.isDisplay);
    EXPECT_TRUE(display.sourceId.startsWith("d:"));
    // The name carries the same number as the id: "d:5" would give "Display 5 (1920x1080)".
    EXPECT_EQ(display.name, QStringLiteral("Display %1 (1920x1080)").arg(display.sourceId.mid(2)));
    EXPECT_FALSE(hasName(sources, "Thin — Narrow")) << "narrower than 64";
    EXPECT_FALSE(hasName(sources, "Vesk — Own call window")) << "this program's own window";
    // Xvfb has one screen, so everything after the first entry must be a window.
    for (const DesktopScreenSource &s : sources.mid(1))
        EXPECT_TRUE(s.sourceId.startsWith("w:") && !s.isDisplay) << s.sourceId.toStdString();

    for (Window w : made)
        XDestroyWindow(dpy, w);
    XSync(dpy, False);
}

TEST_F(X11ScreenCapture, CapturesTheDisplayWithItsPatternAndCursor)
{
    Display *dpy = desktop->dpy();
    // Quadrants red, green, blue, white over the whole screen, above the window manager.
    const Window cover = desktop->window(0, 0, 1920, 1080, 0x000000, nullptr, nullptr, true);
    // The quadrants are children of the cover: their positions are relative to it, and they vanish
    // when it is destroyed.
    desktop->window(0, 0, 960, 540, 0xff0000, nullptr, nullptr, false, cover);
    desktop->window(960, 0, 960, 540, 0x00ff00, nullptr, nullptr, false, cover);
    desktop->window(0, 540, 960, 540, 0x0000ff, nullptr, nullptr, false, cover);
    desktop->window(960, 540, 960, 540, 0xffffff, nullptr, nullptr, false, cover);
    // Puts the pointer in the white quadrant, where a dark cursor stands out, and away from the
    // points whose colours are checked.
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 1700, 900);
    XSync(dpy, False);

    const QList<DesktopScreenSource> sources = listSources();
    ASSERT_FALSE(sources.isEmpty());
    DesktopScreenCapture capture;
    FrameSink frames;
    // Passed by reference because a FrameSink holds a mutex and cannot be copied, and because the
    // test reads this same object.
    capture.setOnFrame(std::ref(frames));
    const auto error = start(capture, sources.first().sourceId);
    ASSERT_FALSE(error) << error->message.toStdString();
    EXPECT_TRUE(capture.isRunning());
    ASSERT_TRUE(spinUntil([&] { return frames.count >= 3; }));

    // Expected values are BT.601 video range: red is 82, 90, 240 and white is 235, 128, 128. The
    // white point (960, 400) is (1440, 600) on the screen, inside the lower right quadrant but
    // clear of the cursor.
    struct Case {
        int x, y;
        std::array<int, 3> yuv;
    };
    // The screen's centres of each quadrant, scaled by 2/3.
    for (const Case &c : {Case{320, 180, {82, 90, 240}}, Case{960, 180, {144, 54, 34}}, Case{320, 540, {41, 240, 110}},
                          Case{960, 400, {235, 128, 128}}}) {
        const auto got = frames.yuv(c.x, c.y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], c.yuv[i], 1) << c.x << "," << c.y << " plane " << i;
    }
    // The pointer at (1700, 900) is drawn in: something darker than white near (1133, 600).
    int darkest = 255;
    // Searches 16 × 16 pixels around the scaled pointer position, 1700 * 2 / 3 = 1133 and 900 * 2
    // / 3 = 600. Plain white would give 235 everywhere.
    for (int y = 596; y < 612; ++y)
        for (int x = 1129; x < 1145; ++x)
            darkest = std::min(darkest, frames.yuv(x, y)[0]);
    EXPECT_LT(darkest, 200) << "no cursor in the frame";

    capture.stop();
    EXPECT_FALSE(capture.isRunning());
    const int after = frames.count;
    QThread::msleep(100);
    EXPECT_EQ(frames.count, after) << "no frame after stop";
    XDestroyWindow(dpy, cover);
    XSync(dpy, False);
}

TEST_F(X11ScreenCapture, CapturesAWindowUntilItCloses)
{
    Display *dpy = desktop->dpy();
    // 640 × 360 has the shape of the frame and is doubled to 1280 × 720, so no bars are expected.
    const Window canvas = desktop->window(100, 100, 640, 360, 0x00ff00, "Canvas", "Painter");
    QString id;
    ASSERT_TRUE(spinUntil([&] {
        for (const DesktopScreenSource &s : listSources())
            if (s.name == "Painter — Canvas")
                id = s.sourceId;
        return !id.isEmpty();
    }));
    // The number in a window's source id is its X window id in decimal.
    EXPECT_EQ(id, QStringLiteral("w:%1").arg(canvas));

    DesktopScreenCapture capture;
    FrameSink frames;
    capture.setOnFrame(std::ref(frames));
    std::optional<DesktopScreenCaptureError> stopped;
    capture.setOnStopped([&](const DesktopScreenCaptureError &error) { stopped = error; });
    const auto error = start(capture, id);
    ASSERT_FALSE(error) << error->message.toStdString();
    ASSERT_TRUE(spinUntil([&] { return frames.count >= 2; }));
    // First corner, centre and last corner: bars or an offset would show as something other than
    // the 144 of green.
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{640, 360}, std::pair{1279, 719}})
        EXPECT_NEAR(frames.yuv(x, y)[0], 144, 1) << "the window fills the frame: " << x << "," << y;

    // Nothing tells the capture about this directly. It has to notice from the X server that the
    // window is gone, stop itself and report it.
    XDestroyWindow(dpy, canvas);
    XSync(dpy, False);
    ASSERT_TRUE(spinUntil([&] { return stopped.has_value(); })) << "the closed window was not reported";
    EXPECT_EQ(stopped->code, DesktopScreenCaptureError::StreamStopped);
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(X11ScreenCapture, UnknownSourcesAndWaylandFail)
{
    DesktopScreenCapture capture;
    struct Case {
        const char *id;
        int code;
    };
    // 4000000000 still fits in 32 bits, so it cannot wrap round to a real display's number.
    // "w:abc" is read as window 0, and only "x:1" is refused as an id.
    for (const Case c : {Case{"d:4000000000", 4}, Case{"w:abc", 5}, Case{"w:1", 5}, Case{"x:1", 6}}) {
        const auto error = start(capture, QString::fromUtf8(c.id));
        ASSERT_TRUE(error) << c.id;
        EXPECT_EQ(error->code, c.code) << c.id;
    }
    // The same capture object was just used under X11, so this also shows that the session type is
    // looked at on each start.
    qputenv("XDG_SESSION_TYPE", "wayland");
    bool answered = false;
    capture.startWithSourceId("d:1", [&](auto error) {
        answered = true;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, DesktopScreenCaptureError::NotSupported);
        EXPECT_TRUE(error->message.contains("Wayland"));
    });
    // Removed again so that later tests see an X11 session. No events are handled before the check
    // below, so the answer must have come during the call.
    qunsetenv("XDG_SESSION_TYPE");
    EXPECT_TRUE(answered);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Created after the application, since its constructor handles Qt events, and so destroyed
    // before it. A failure here is not fatal: the fixture reports why and skips.
    XDesktop x;
    desktop = &x;
    return RUN_ALL_TESTS();
}
