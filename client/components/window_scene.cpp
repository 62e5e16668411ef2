#include "window_scene.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGRendererInterface>
#include <QSignalBlocker>

Q_DECLARE_LOGGING_CATEGORY(lcComponents)

namespace {

// The process's OpenGL renderer: every window of a process draws through the same driver.
struct Renderer {
    QMutex mutex;
    QString name;
    bool known = false;
};

Renderer &renderer()
{
    static Renderer r;
    return r;
}

// Tells every window's state that the renderer became known.
class RendererNotifier : public QObject {
    Q_OBJECT
public:
    static RendererNotifier &shared()
    {
        static auto *notifier = new RendererNotifier();
        return *notifier;
    }
signals:
    void known();
};

bool rendererKnown()
{
    QMutexLocker lock(&renderer().mutex);
    return renderer().known;
}

// Whether a window drawing through the graphics API leaves costly effects out.
bool cheapEffectsFor(QSGRendererInterface::GraphicsApi api)
{
    switch (api) {
    case QSGRendererInterface::Software:
        return true;
    case QSGRendererInterface::OpenGL: {
        // Until the scene graph said which renderer draws, nothing costly is made.
        QMutexLocker lock(&renderer().mutex);
        return !renderer().known || WindowSceneState::isSoftwareRasterizer(renderer().name);
    }
    default:
        return false;
    }
}

// Reads the renderer of the OpenGL context current on this thread.
void readCurrentGlRenderer()
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return;
    const auto *name = reinterpret_cast<const char *>(context->functions()->glGetString(GL_RENDERER));
    WindowSceneState::noteGlRenderer(name ? QString::fromLatin1(name) : QString());
}

} // namespace

WindowSceneState *WindowSceneState::of(QQuickWindow *window)
{
    if (!window)
        return nullptr;
    if (auto *existing = window->findChild<WindowSceneState *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowSceneState(window);
}

WindowSceneState::WindowSceneState(QQuickWindow *window)
    : QObject(window),
      m_window(window),
      m_base(window),
      m_api(window->rendererInterface()->graphicsApi())
{
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &WindowSceneState::refresh);
    connect(window, &QWindow::activeChanged, this, &WindowSceneState::refresh);
    connect(&RendererNotifier::shared(), &RendererNotifier::known, this, &WindowSceneState::refresh);
    // The window's own interface: the software adaptation reports itself even where OpenGL was
    // asked for.
    if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::OpenGL && !rendererKnown()) {
        // Emitted on the thread that renders, with the window's context current.
        connect(window, &QQuickWindow::sceneGraphInitialized, this, &readCurrentGlRenderer, Qt::DirectConnection);
        if (window->isSceneGraphInitialized())
            window->scheduleRenderJob(QRunnable::create(&readCurrentGlRenderer), QQuickWindow::NoStage);
    }
    refresh();
}

QString WindowSceneState::glRenderer()
{
    QMutexLocker lock(&renderer().mutex);
    return renderer().name;
}

bool WindowSceneState::isSoftwareRasterizer(const QString &name)
{
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"}) {
        if (name.contains(QLatin1StringView(software), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void WindowSceneState::noteGlRenderer(const QString &name)
{
    {
        QMutexLocker lock(&renderer().mutex);
        if (renderer().known && renderer().name == name)
            return;
        renderer().name = name;
        renderer().known = true;
    }
    qCInfo(lcComponents).noquote() << "OpenGL renderer:" << name
                                   << (isSoftwareRasterizer(name) ? "(software: effects off)" : "");
    // Delivered on the UI thread, where the windows' states live.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { emit RendererNotifier::shared().known(); }, Qt::QueuedConnection);
}

void WindowSceneState::setCover(QQuickItem *item, bool covers)
{
    m_covers.removeAll(nullptr);
    m_covers.removeAll(item);
    if (covers && item)
        m_covers.append(item);
}

bool WindowSceneState::covers(const QQuickItem *item) const
{
    if (m_covers.isEmpty() || !m_window)
        return false;
    // The covers the item is inside of: only those opened after the last of them lie above it.
    qsizetype above = 0;
    for (qsizetype i = 0; i < m_covers.size(); ++i) {
        const QQuickItem *cover = m_covers.at(i);
        if (cover && (cover == item || cover->isAncestorOf(item)))
            above = i + 1;
    }
    const QRectF rect = item->mapRectToScene(item->boundingRect());
    for (qsizetype i = above; i < m_covers.size(); ++i) {
        const QQuickItem *cover = m_covers.at(i);
        if (cover && cover->isVisible() && cover->window() == m_window
            && cover->mapRectToScene(cover->boundingRect()).contains(rect))
            return true;
    }
    return false;
}

bool WindowSceneState::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // Exposure is settled after the window's own handler ran.
        QMetaObject::invokeMethod(this, &WindowSceneState::refresh, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowSceneState::refresh()
{
    if (!m_window)
        return;
    const bool cheap = cheapEffectsFor(m_api);
    const bool shown = m_base->isVisible() && m_base->isExposed() && m_base->visibility() != QWindow::Minimized
        && m_base->visibility() != QWindow::Hidden;
    const bool active = shown && m_base->isActive();
    if (cheap == m_cheapEffects && shown == m_shown && active == m_active)
        return;
    m_cheapEffects = cheap;
    m_shown = shown;
    m_active = active;
    emit changed();
}

WindowSceneAttached::WindowSceneAttached(QObject *attachee) : QObject(attachee)
{
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        m_item = item;
        connect(item, &QQuickItem::windowChanged, this, &WindowSceneAttached::follow);
        connect(item, &QQuickItem::visibleChanged, this, &WindowSceneAttached::updateSeen);
        follow(item->window());
    } else if (auto *window = qobject_cast<QQuickWindow *>(attachee)) {
        follow(window);
    }
}

bool WindowSceneAttached::cheapEffects() const
{
    return m_state ? m_state->cheapEffects() : cheapEffectsFor(QQuickWindow::graphicsApi());
}

bool WindowSceneAttached::seen() const
{
    if (!m_tracksSeen) {
        // Followed from the first read on.
        m_tracksSeen = true;
        auto *self = const_cast<WindowSceneAttached *>(this);
        // Read inside a binding: no change is signalled while the value is first taken, or the
        // binding would see itself change.
        const QSignalBlocker quiet(self);
        self->follow(m_state ? m_state->window() : (m_item ? m_item->window() : nullptr));
        self->m_seen = m_item && m_state && m_state->shown() && m_item->isVisible() && insideWindow(m_item);
    }
    return m_seen;
}

bool WindowSceneAttached::insideWindow(const QQuickItem *item)
{
    const QQuickWindow *window = item->window();
    if (!window || item->width() <= 0 || item->height() <= 0)
        return false;
    QRectF rect
        = item->mapRectToScene(item->boundingRect()).intersected(QRectF(0, 0, window->width(), window->height()));
    for (const QQuickItem *p = item->parentItem(); p && !rect.isEmpty(); p = p->parentItem()) {
        if (p->clip())
            rect = rect.intersected(p->mapRectToScene(p->boundingRect()));
    }
    return !rect.isEmpty();
}

void WindowSceneAttached::updateSeen()
{
    if (!m_tracksSeen)
        return;
    const bool seen = m_item && m_state && m_state->shown() && m_item->isVisible() && insideWindow(m_item);
    if (seen == m_seen)
        return;
    m_seen = seen;
    emit seenChanged();
}

void WindowSceneAttached::setCovers(bool covers)
{
    if (covers == m_covers)
        return;
    m_covers = covers;
    if (m_state)
        m_state->setCover(m_item, covers);
    emit coversChanged();
}

void WindowSceneAttached::follow(QQuickWindow *window)
{
    WindowSceneState *state = WindowSceneState::of(window);
    if (state != m_state) {
        if (m_covers && m_state)
            m_state->setCover(m_item, false);
        if (m_covers && state)
            state->setCover(m_item, true);
        disconnect(m_connection);
        m_state = state;
        if (state) {
            m_connection = connect(state, &WindowSceneState::changed, this, [this] {
                emit changed();
                updateSeen();
            });
        }
        emit changed();
    }
    if (m_tracksSeen) {
        disconnect(m_frames);
        if (window)
            m_frames = connect(window, &QQuickWindow::afterAnimating, this, &WindowSceneAttached::updateSeen);
        updateSeen();
    }
}

#include "window_scene.moc"
