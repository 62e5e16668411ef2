/*
 * Keeps a held flag for the views and lowers it after a frame swap. hold() raises the flag,
 * releaseAfterFrame() waits for one swap of the given window, and release() lowers the flag and
 * signals it; a release request without a hold does nothing.
 */
#include "launch_screen.h"

#include "components/first_screen.h"

#include <QQmlEngine>
#include <QQuickWindow>

LaunchScreen &LaunchScreen::shared()
{
    static LaunchScreen *screen = new LaunchScreen;
    return *screen;
}

LaunchScreen *LaunchScreen::create(QQmlEngine *, QJSEngine *)
{
    LaunchScreen *screen = &shared();
    // C++ code shares this instance, so the QML engine must not delete it.
    QQmlEngine::setObjectOwnership(screen, QQmlEngine::CppOwnership);
    return screen;
}

void LaunchScreen::hold()
{
    if (m_held)
        return;
    m_held = true;
    emit heldChanged();
}

void LaunchScreen::releaseAfterFrame(QQuickWindow *window)
{
    if (!m_held || m_releasePending || !window)
        return;
    m_releasePending = true;
    m_window = window;
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, connection] {
            disconnect(*connection);
            release();
        },
        Qt::QueuedConnection);
    // A window with nothing to redraw swaps no frame, and the release would not come.
    window->update();
}

void LaunchScreen::release()
{
    m_releasePending = false;
    if (!m_held)
        return;
    m_held = false;
    // The frame that swapped was still the launch colour; the next one draws the views.
    if (m_window)
        FirstScreen::markNextFrame(m_window, "content-drawn", this);
    emit heldChanged();
    emit released();
}
