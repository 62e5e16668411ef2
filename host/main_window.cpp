/*
 * Runs the main window from set-up to close. setUp registers the channels, applies the window's
 * own rules and the saved frame, and only then starts the app. After that, moves and resizes
 * restart one single-shot timer, whose timeout writes the frame to the preferences as JSON; hiding
 * the window writes it at once, and quitting writes a change that is still waiting. A close either
 * emits quitRequested or hides the window, depending on the application's quit-on-last-window
 * setting.
 */
#include "main_window.h"

#include "app/app_entry.h"
#include "app_delegate.h"
#include "components/memory_trimmer.h"
#include "platform/preferences.h"
#include "platform/startup_marks.h"
#include "vesk_channels.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QScreen>

Q_LOGGING_CATEGORY(lcMainWindow, "vesk.host.window", QtInfoMsg)

namespace {

// The launch screen's colour: the window shows it until the app has drawn.
const QColor kLaunchColor(0xE8, 0xE8, 0xED);
// The largest window size that Qt allows.
constexpr int kUnlimited = (1 << 24) - 1;

// Gives nothing unless all four values are numbers and the size is positive. Text that is not a
// JSON object parses to an empty one, whose missing values fail the same check. toInt gives 0 for
// a number with a fraction, so a width of 800.5 is refused, while an x of 10.5 becomes 0.
std::optional<QRect> readFrame(Preferences &prefs)
{
    const std::optional<QString> text = prefs.getString(MainWindow::kFrameKey);
    if (!text)
        return std::nullopt;
    const QJsonObject frame = QJsonDocument::fromJson(text->toUtf8()).object();
    const QJsonValue x = frame.value("x"), y = frame.value("y"), w = frame.value("width"), h = frame.value("height");
    if (!x.isDouble() || !y.isDouble() || !w.isDouble() || !h.isDouble() || w.toInt() <= 0 || h.toInt() <= 0)
        return std::nullopt;
    return QRect(x.toInt(), y.toInt(), w.toInt(), h.toInt());
}

// Any overlap is enough, however small. availableGeometry leaves out the space that panels
// reserve, where the platform reports it.
bool onSomeScreen(const QRect &frame)
{
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(frame))
            return true;
    }
    return false;
}

} // namespace

MainWindow::MainWindow()
{
    m_saveTimer.setSingleShot(true);
    // Each change starts the 400 ms again, so a long drag is written once, after the frame has
    // come to rest.
    m_saveTimer.setInterval(400);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindow::saveFrame);
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(this, signal, this, &MainWindow::frameChanged);
    // A frame change that is still waiting for its save is kept when the app quits. The
    // window exists before the app starts, so this runs before the app's own quit work.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &MainWindow::flushFrame);
    // The handle sits behind a shared pointer because connect returns it only after the lambda
    // that needs it has been made.
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    *firstFrame = connect(this, &QQuickWindow::frameSwapped, this, [firstFrame] {
        disconnect(*firstFrame);
        StartupMarks::mark("first-frame");
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::exposeEvent(QExposeEvent *event)
{
    // Expose events also come when the window stops being visible; those are not marked.
    if (isExposed())
        StartupMarks::mark("window-mapped");
    QQuickView::exposeEvent(event);
}

void MainWindow::setUp(AppDelegate *delegate)
{
    if (delegate)
        VeskChannels::registerChannels(*delegate);
    setUpWindow();
    vesk::startApp(*this);
}

void MainWindow::setUpWindow()
{
    setTitle(QStringLiteral("Vesk"));
    setColor(kLaunchColor);
    setMinimumSize(QSize(kMinimumWidth, kMinimumHeight));
    setMaximumSize(QSize(kUnlimited, kUnlimited));
    // Comes last, so the size limits are in place when the frame is applied.
    restoreFrame();
}

QRect MainWindow::clampedFrame(const QRect &frame)
{
    // A saved 600 × 900 at (40, 30) comes back as 720 × 900 at (40, 30).
    return QRect(frame.topLeft(), QSize(qMax(frame.width(), kMinimumWidth), qMax(frame.height(), kMinimumHeight)));
}

void MainWindow::restoreFrame()
{
    std::optional<QRect> frame;
    if (auto prefs = Preferences::shared())
        frame = readFrame(*prefs);
    if (!frame) {
        resize(1024, 720);
    } else {
        QRect clamped = clampedFrame(*frame);
        // Tested after clamping, since the enlarged frame is the one that will show. If no screen
        // holds any of it, only the origin moves, to the primary screen's usable area; the size
        // stays.
        if (!onSomeScreen(clamped)) {
            if (const QScreen *screen = QGuiApplication::primaryScreen())
                clamped.moveTopLeft(screen->availableGeometry().topLeft());
        }
        setGeometry(clamped);
    }
    // The saved frame is that of a normal window, so the window must not come up maximized or full
    // screen over it.
    setWindowStates(windowStates() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    // Until this is set saveFrame does nothing, so a stored frame cannot be overwritten by the
    // geometry the window had before.
    m_frameRestored = true;
}

void MainWindow::saveFrame()
{
    // In these states the geometry is not the normal frame, and saving it would lose the one to
    // return to.
    if (!m_frameRestored || windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        return;
    auto prefs = Preferences::shared();
    if (!prefs)
        return;
    const QRect frame = geometry();
    const QJsonObject saved{{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}};
    prefs->setString(kFrameKey, QString::fromUtf8(QJsonDocument(saved).toJson(QJsonDocument::Compact)));
}

void MainWindow::frameChanged()
{
    m_saveTimer.start();
    qCDebug(lcMainWindow) << "frame changed to" << geometry();
}

void MainWindow::flushFrame()
{
    if (!m_saveTimer.isActive())
        return;
    m_saveTimer.stop();
    saveFrame();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (QGuiApplication::quitOnLastWindowClosed()) {
        qCInfo(lcMainWindow).noquote() << "🪟 [Vesk] main window closed; quitting";
        QQuickView::closeEvent(event);
        emit quitRequested();
        return;
    }
    // Ignoring the event stops Qt from closing the window. hide then leads to hideEvent, which
    // saves the frame and frees the caches.
    event->ignore();
    hide();
    qCInfo(lcMainWindow).noquote() << "🪟 [Vesk] main window hidden; the app keeps running";
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Handled here rather than by a QShortcut, which does not fire on a QQuickView when the
    // application object is a QApplication. Ctrl+Q also where the platform theme binds no
    // Quit key (its Windows-like default).
    if (event->matches(QKeySequence::Quit)
        || event->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
        event->accept();
        qCInfo(lcMainWindow).noquote() << "🪟 [Vesk] quit from the keyboard";
        emit quitRequested();
        return;
    }
    QQuickView::keyPressEvent(event);
}

void MainWindow::focusInEvent(QFocusEvent *event)
{
    // Lifts the maximum size again at each focus, so a tighter limit set in the meantime does not
    // last.
    setMaximumSize(QSize(kUnlimited, kUnlimited));
    QQuickView::focusInEvent(event);
}

void MainWindow::hideEvent(QHideEvent *event)
{
    // The frame is saved right here, so a pending timer would only write it a second time.
    m_saveTimer.stop();
    saveFrame();
    QQuickView::hideEvent(event);
    // Hidden to the tray: the scene's caches (glyphs, textures) and the heap are given back.
    releaseResources();
    MemoryTrimmer::shared().trimCaches();
}
