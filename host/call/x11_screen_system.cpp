/*
 * Lists the displays and windows of an X11 desktop and copies their pixels, with the pointer
 * blended in, through one Xlib connection. The system object opens that connection on first use
 * and lends it to the grabbers it creates, so they have to be destroyed before it. A grabber holds
 * one image buffer sized to its source, refills it on each grab and hands out a view of it, not a
 * copy. Protocol errors land in a per-thread variable, which callers clear before a request and
 * test after it, so a window that closes midway ends a grab or is skipped in a listing.
 */
#include "screen_system.h"

// Qt before Xlib, whose macros (Bool, Status) break Qt's headers.
#include <QLoggingCategory>
#include <QtGlobal>
#include <algorithm>
#include <mutex>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

// Info is the lowest level logged by default, so debug messages in this category need to be
// switched on.
Q_LOGGING_CATEGORY(lcX11Screen, "vesk.host.call.screen.x11", QtInfoMsg)

namespace {

// Xlib reports protocol errors through one process-wide handler; each thread keeps its own.
thread_local int t_lastXError = 0;

// Replaces Xlib's default handler, which would end the process on the first error, for instance
// when a listed window closes before it is asked about. It keeps just the latest code and never
// clears it, so each check has to start by setting t_lastXError to 0.
int recordXError(Display *, XErrorEvent *event)
{
    t_lastXError = event->error_code;
    return 0;
}

// Must run before the first XOpenDisplay here, because XInitThreads has to precede the other Xlib
// calls. The once_flag lets several ScreenSystem objects on different threads get here at the same
// time.
void initXlib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(&recordXError);
    });
}

// Reads a text property as UTF-8. The length is counted in 32-bit units, so 4096 allows 16384
// bytes and longer text is cut there. A missing property, or one whose items are not 8 bits wide,
// gives an empty string.
QString windowProperty(Display *dpy, Window w, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data)
            != Success
        || !data)
        return {};
    QString text = format == 8 ? QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(count))
                               : QString();
    XFree(data);
    return text;
}

// Reads a single number, or nothing when the property is absent or has another shape.
std::optional<unsigned long> cardinalProperty(Display *dpy, Window w, Atom property)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_CARDINAL, &actualType, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<unsigned long> value;
    // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux, so the cast is to
    // unsigned long and not to uint32_t.
    if (format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long *>(data);
    XFree(data);
    return value;
}

// One image of the source's size, in shared memory when the server offers it.
class X11Image {
public:
    // Tries to set up shared memory and checks each step. If one fails, m_attached stays false,
    // releaseShm() undoes what was done, and read() takes the XGetImage path for the life of the
    // object.
    X11Image(Display *dpy, int width, int height) : m_dpy(dpy)
    {
        const int screen = DefaultScreen(dpy);
        Visual *visual = DefaultVisual(dpy, screen);
        const int depth = DefaultDepth(dpy, screen);
        if (XShmQueryExtension(dpy)) {
            m_image = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &m_shm,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (m_image) {
                // The row length comes from the image because Xlib may pad rows. At 32 bits a
                // pixel, 1920x1080 takes 7680 * 1080 = 8294400 bytes.
                m_shm.shmid
                    = shmget(IPC_PRIVATE, static_cast<size_t>(m_image->bytes_per_line) * height, IPC_CREAT | 0600);
                m_shm.shmaddr = m_shm.shmid >= 0 ? static_cast<char *>(shmat(m_shm.shmid, nullptr, 0))
                                                 : reinterpret_cast<char *>(-1);
                m_image->data = m_shm.shmaddr;
                m_shm.readOnly = False;
                t_lastXError = 0;
                if (m_shm.shmaddr != reinterpret_cast<char *>(-1) && XShmAttach(dpy, &m_shm)) {
                    // XShmAttach only queues the request. A server that cannot map the segment,
                    // such as one on another machine, answers with an error that is seen during
                    // this sync, so the flag can only be decided afterwards.
                    XSync(dpy, False);
                    m_attached = t_lastXError == 0;
                }
                // Marked for removal now; it goes once both sides have detached.
                if (m_shm.shmid >= 0)
                    shmctl(m_shm.shmid, IPC_RMID, nullptr);
                if (!m_attached)
                    releaseShm();
            }
        }
        m_width = width;
        m_height = height;
    }
    ~X11Image()
    {
        releaseShm();
        if (m_plain)
            XDestroyImage(m_plain);
    }
    // The shared image keeps a pointer to m_shm, and the destructor frees what the members point
    // to, so a copy would refer to another object's segment and free it twice.
    X11Image(const X11Image &) = delete;
    X11Image &operator=(const X11Image &) = delete;

    // Reads the drawable's area at (x, y); the image or null when the drawable is gone.
    XImage *read(Drawable drawable, int x, int y)
    {
        // An error left over from an earlier request would otherwise make a good read look failed.
        t_lastXError = 0;
        if (m_attached) {
            if (!XShmGetImage(m_dpy, drawable, m_image, x, y, AllPlanes))
                return nullptr;
            XSync(m_dpy, False);
            return t_lastXError == 0 ? m_image : nullptr;
        }
        // XGetImage allocates a new image for each call, so the previous one is freed here. This
        // is why pixels from an earlier read end with the next one.
        if (m_plain)
            XDestroyImage(m_plain);
        m_plain = XGetImage(m_dpy, drawable, x, y, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height),
                            AllPlanes, ZPixmap);
        XSync(m_dpy, False);
        return t_lastXError == 0 ? m_plain : nullptr;
    }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    void releaseShm()
    {
        // The server detaches first, and the sync makes sure it has handled that before the local
        // mapping goes.
        if (m_attached) {
            XShmDetach(m_dpy, &m_shm);
            XSync(m_dpy, False);
            m_attached = false;
        }
        if (m_shm.shmaddr && m_shm.shmaddr != reinterpret_cast<char *>(-1))
            shmdt(m_shm.shmaddr);
        m_shm.shmaddr = nullptr;
        if (m_image) {
            // XDestroyImage would pass the data pointer to free(), but this memory came from shmat
            // and is already unmapped, so the pointer is cleared first.
            m_image->data = nullptr;
            XDestroyImage(m_image);
            m_image = nullptr;
        }
    }

    Display *m_dpy;
    XShmSegmentInfo m_shm{};
    XImage *m_image = nullptr;
    // Used only without shared memory; owned here and replaced on each read.
    XImage *m_plain = nullptr;
    bool m_attached = false;
    int m_width = 0, m_height = 0;
};

// Grabs either a fixed rectangle of the root window (a display) or a whole window, whose size is
// asked for again each time. The connection is borrowed from X11ScreenSystem.
class X11Grabber final : public ScreenGrabber {
public:
    X11Grabber(Display *dpy, Drawable drawable, bool isWindow, int x, int y, int width, int height)
        : m_dpy(dpy),
          m_drawable(drawable),
          m_isWindow(isWindow),
          m_x(x),
          m_y(y),
          m_width(width),
          m_height(height)
    {
        int eventBase = 0, errorBase = 0;
        m_hasFixes = XFixesQueryExtension(dpy, &eventBase, &errorBase);
    }

    bool grab(CallVideoFrames::Plane &pixels, int &width, int &height) override
    {
        if (m_isWindow) {
            // A window follows its own size and ends when it is closed or hidden.
            XWindowAttributes attributes;
            t_lastXError = 0;
            if (!XGetWindowAttributes(m_dpy, m_drawable, &attributes) || t_lastXError != 0
                || attributes.map_state != IsViewable)
                return false;
            // openWindow() passes a size of 0 by 0, so this is where a window's real size first
            // arrives, and where a later resize is noticed.
            m_width = attributes.width;
            m_height = attributes.height;
            Window child = None;
            // The pointer's position is given relative to the root window, so drawCursor() needs
            // to know where the window's top left corner lies there.
            XTranslateCoordinates(m_dpy, m_drawable, DefaultRootWindow(m_dpy), 0, 0, &m_rootX, &m_rootY, &child);
        } else {
            m_rootX = m_x;
            m_rootY = m_y;
        }
        if (m_width < 1 || m_height < 1)
            return false;
        // The buffer is kept between grabs and rebuilt only on a size change, which saves setting
        // up shared memory for each frame.
        if (!m_image || m_image->width() != m_width || m_image->height() != m_height)
            m_image = std::make_unique<X11Image>(m_dpy, m_width, m_height);
        // A window is read from its own origin. A display is a part of the root window, so its
        // offset selects the monitor.
        XImage *image = m_image->read(m_drawable, m_isWindow ? 0 : m_x, m_isWindow ? 0 : m_y);
        // The cursor blending and the promised output both count on 4 bytes a pixel, so other
        // layouts are refused.
        if (!image || image->bits_per_pixel != 32)
            return false;
        // Drawn into the grab buffer itself; the next read overwrites it, so no old pointer is
        // left behind.
        drawCursor(image);
        pixels = {reinterpret_cast<const uint8_t *>(image->data), image->bytes_per_line,
                  static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height)};
        width = image->width;
        height = image->height;
        return true;
    }

private:
    // Blends the pointer's image (premultiplied ARGB) over the frame.
    void drawCursor(XImage *image)
    {
        if (!m_hasFixes)
            return;
        XFixesCursorImage *cursor = XFixesGetCursorImage(m_dpy);
        if (!cursor)
            return;
        // The hotspot, not the image's corner, sits at the pointer's position. With the pointer at
        // 500, a hotspot of 4 and a source starting at 100, the image begins at column 396. The
        // result may be negative or past the edge, which the row and column checks below clip.
        const int left = cursor->x - cursor->xhot - m_rootX;
        const int top = cursor->y - cursor->yhot - m_rootY;
        for (int cy = 0; cy < cursor->height; ++cy) {
            const int y = top + cy;
            if (y < 0 || y >= image->height)
                continue;
            auto *row = reinterpret_cast<uint8_t *>(image->data) + static_cast<std::size_t>(y) * image->bytes_per_line;
            for (int cx = 0; cx < cursor->width; ++cx) {
                const int x = left + cx;
                if (x < 0 || x >= image->width)
                    continue;
                // XFixes stores each pixel in an unsigned long, of which only the low 32 bits hold
                // the ARGB value.
                const auto argb = static_cast<uint32_t>(cursor->pixels[cy * cursor->width + cx]);
                const uint32_t alpha = argb >> 24;
                if (alpha == 0)
                    continue;
                uint8_t *px = row + static_cast<std::size_t>(x) * 4;
                const uint32_t keep = 255 - alpha;
                // The colour is already multiplied by alpha, so only the frame's part is scaled.
                // With alpha 128, a colour of 64 over 200 gives 64 + 200 * 127 / 255 = 163. A
                // premultiplied colour is at most alpha, so the sum stays within 255.
                px[0] = static_cast<uint8_t>((argb & 0xff) + px[0] * keep / 255);
                px[1] = static_cast<uint8_t>(((argb >> 8) & 0xff) + px[1] * keep / 255);
                px[2] = static_cast<uint8_t>(((argb >> 16) & 0xff) + px[2] * keep / 255);
            }
        }
        XFree(cursor);
    }

    Display *m_dpy;
    Drawable m_drawable;
    bool m_isWindow;
    int m_x, m_y, m_width, m_height;
    // Where the source's top left corner lies on the root window, renewed by each grab.
    int m_rootX = 0, m_rootY = 0;
    bool m_hasFixes = false;
    std::unique_ptr<X11Image> m_image;
};

// Owns the connection, which open() makes on first need and the destructor closes.
class X11ScreenSystem final : public ScreenSystem {
public:
    ~X11ScreenSystem() override
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }

    std::optional<DesktopScreenCaptureError> unsupported() const override
    {
        // Checked before DISPLAY because a Wayland session usually sets that too, for XWayland,
        // whose server does not hold the pixels of native Wayland windows.
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")
            || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return DesktopScreenCaptureError::notSupported(
                QStringLiteral("Screen sharing is not supported in a Wayland session"));
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return DesktopScreenCaptureError::notSupported(QStringLiteral("Screen sharing needs an X11 display"));
        return std::nullopt;
    }

    bool query(QList<ScreenDisplayInfo> &displays, QList<ScreenWindowInfo> &windows,
               DesktopScreenCaptureError &error) override
    {
        if (!open()) {
            error = DesktopScreenCaptureError::notSupported(QStringLiteral("Screen sharing needs an X11 display"));
            return false;
        }
        displays = queryDisplays();
        windows = queryWindows();
        return true;
    }

    std::unique_ptr<ScreenGrabber> openDisplay(const ScreenDisplayInfo &display) override
    {
        if (!open())
            return nullptr;
        return std::make_unique<X11Grabber>(m_dpy, DefaultRootWindow(m_dpy), false, display.x, display.y, display.width,
                                            display.height);
    }

    std::unique_ptr<ScreenGrabber> openWindow(uint64_t window) override
    {
        if (!open())
            return nullptr;
        return std::make_unique<X11Grabber>(m_dpy, static_cast<Window>(window), true, 0, 0, 0, 0);
    }

private:
    // A failed attempt leaves m_dpy null, so the next call tries again.
    bool open()
    {
        if (m_dpy)
            return true;
        initXlib();
        m_dpy = XOpenDisplay(nullptr);
        return m_dpy != nullptr;
    }

    QList<ScreenDisplayInfo> queryDisplays()
    {
        QList<ScreenDisplayInfo> displays;
        const Window root = DefaultRootWindow(m_dpy);
        int eventBase = 0, errorBase = 0, count = 0;
        if (XRRQueryExtension(m_dpy, &eventBase, &errorBase)) {
            if (XRRMonitorInfo *monitors = XRRGetMonitors(m_dpy, root, True, &count)) {
                for (int i = 0; i < count; ++i) {
                    const XRRMonitorInfo &m = monitors[i];
                    // The first output's id names the monitor; a monitor without one takes its place.
                    const auto id = m.noutput > 0 ? static_cast<uint32_t>(m.outputs[0]) : static_cast<uint32_t>(i + 1);
                    displays.append({id, m.x, m.y, m.width, m.height});
                }
                XRRFreeMonitors(monitors);
            }
        }
        // Without usable RandR monitors the whole X screen is offered as one display, so the list
        // is never empty.
        if (displays.isEmpty()) {
            const int screen = DefaultScreen(m_dpy);
            displays.append({0, 0, 0, DisplayWidth(m_dpy, screen), DisplayHeight(m_dpy, screen)});
        }
        return displays;
    }

    QList<Window> clientList()
    {
        QList<Window> list;
        const Window root = DefaultRootWindow(m_dpy);
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        const Atom clients = XInternAtom(m_dpy, "_NET_CLIENT_LIST", False);
        if (XGetWindowProperty(m_dpy, root, clients, 0, 65536, False, XA_WINDOW, &actualType, &format, &count, &after,
                               &data)
                == Success
            && data) {
            if (format == 32)
                for (unsigned long i = 0; i < count; ++i)
                    list.append(reinterpret_cast<Window *>(data)[i]);
            XFree(data);
            return list;
        }
        // Without a window manager: the top-level windows that are shown.
        Window rootReturn = None, parent = None, *children = nullptr;
        unsigned int n = 0;
        // Hidden children are listed here as well; queryWindows() drops them by their map state.
        if (XQueryTree(m_dpy, root, &rootReturn, &parent, &children, &n) && children) {
            for (unsigned int i = 0; i < n; ++i)
                list.append(children[i]);
            XFree(children);
        }
        return list;
    }

    QList<ScreenWindowInfo> queryWindows()
    {
        QList<ScreenWindowInfo> windows;
        const Atom netName = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
        const Atom pidAtom = XInternAtom(m_dpy, "_NET_WM_PID", False);
        const auto ownPid = static_cast<unsigned long>(getpid());
        for (Window w : clientList()) {
            XWindowAttributes attributes;
            t_lastXError = 0;
            // A window can close between the listing and this request, so a failure skips that
            // window and not the whole query. InputOnly windows have no pixels to share.
            if (!XGetWindowAttributes(m_dpy, w, &attributes) || t_lastXError != 0 || attributes.map_state != IsViewable
                || attributes.c_class == InputOnly)
                continue;
            ScreenWindowInfo info;
            info.id = w;
            info.width = attributes.width;
            info.height = attributes.height;
            info.title = windowProperty(m_dpy, w, netName, utf8);
            // Older programs set only the plain window name, which is read in the local encoding.
            if (info.title.isEmpty()) {
                char *name = nullptr;
                if (XFetchName(m_dpy, w, &name) && name) {
                    info.title = QString::fromLocal8Bit(name);
                    XFree(name);
                }
            }
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(m_dpy, w, &hint)) {
                info.applicationName = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
                if (hint.res_name)
                    XFree(hint.res_name);
                if (hint.res_class)
                    XFree(hint.res_class);
            }
            // A window without a process id yields an empty optional, which never equals a number,
            // so it counts as foreign.
            info.ownWindow = cardinalProperty(m_dpy, w, pidAtom) == ownPid;
            windows.append(info);
        }
        return windows;
    }

    Display *m_dpy = nullptr;
};

} // namespace

// Does not touch the X server yet; the connection waits for the first query or open call.
std::unique_ptr<ScreenSystem> makeX11ScreenSystem() { return std::make_unique<X11ScreenSystem>(); }
