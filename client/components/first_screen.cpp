#include "first_screen.h"

#include "memory_trimmer.h"
#include "platform/first_screen_gate.h"
#include "platform/startup_marks.h"

#include <QQmlEngine>
#include <QTimer>

#include <atomic>
#include <memory>

FirstScreen &FirstScreen::shared()
{
    static FirstScreen *screen = new FirstScreen;
    return *screen;
}

FirstScreen *FirstScreen::create(QQmlEngine *, QJSEngine *)
{
    FirstScreen *screen = &shared();
    QQmlEngine::setObjectOwnership(screen, QQmlEngine::CppOwnership);
    return screen;
}

void FirstScreen::shown(QQuickWindow *window)
{
    if (m_marked || !window)
        return;
    if (!m_shownIn)
        m_shownIn = window;
    if (m_allowed)
        markAfterNextFrame(m_shownIn);
}

void FirstScreen::allowContent()
{
    if (m_allowed)
        return;
    m_allowed = true;
    if (m_shownIn && !m_marked)
        markAfterNextFrame(m_shownIn);
}

void FirstScreen::markNextFrame(QQuickWindow *window, const QByteArray &name, QObject *context,
                                std::function<void()> then)
{
    if (!window)
        return;
    // A frame already synchronised before this call may still be rendering: the frame to
    // wait for is the one synchronised after it, which draws the scene as it is now. Both
    // signals come on the render thread; the mark is logged there, at the swap.
    struct Wait {
        std::atomic<bool> synced{false};
        std::atomic<bool> done{false};
        QMetaObject::Connection sync;
        QMetaObject::Connection frame;
    };
    auto wait = std::make_shared<Wait>();
    QPointer<QObject> guard(context);
    wait->sync = connect(
        window, &QQuickWindow::afterSynchronizing, context, [wait] { wait->synced.store(true); }, Qt::DirectConnection);
    wait->frame = connect(
        window, &QQuickWindow::frameSwapped, context,
        [wait, name, guard, then = std::move(then)] {
            if (!wait->synced.load() || wait->done.exchange(true))
                return;
            StartupMarks::mark(name);
            QObject *target = guard.data();
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target,
                [wait, then] {
                    disconnect(wait->sync);
                    disconnect(wait->frame);
                    if (then)
                        then();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    window->update();
}

void FirstScreen::markAfterNextFrame(QQuickWindow *window)
{
    if (m_marked || m_pending || !window)
        return;
    m_pending = true;
    markNextFrame(window, "first-screen", this, [this] { finishMark(); });
}

void FirstScreen::finishMark()
{
    m_pending = false;
    if (m_marked)
        return;
    m_marked = true;
    FirstScreenGate::release();
    emit markedChanged();
    // The start's shaders are compiled and its transient data gone by then.
    QTimer::singleShot(kTrimAfterMs, &MemoryTrimmer::shared(), &MemoryTrimmer::trimNow);
}

void FirstScreen::reset()
{
    m_allowed = false;
    m_marked = false;
    m_pending = false;
    m_shownIn = nullptr;
}
