/*
 * Watches the window that holds the target item and calls the page's userInput() for a press
 * inside the item or a key press while it has focus. The event filter moves along when the target
 * changes or enters another window. Events are observed and never consumed.
 */
#include "mini_app_input_watcher.h"

#include "mini_app_page_view_model.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QSinglePointEvent>

MiniAppInputWatcher::~MiniAppInputWatcher() { watchWindow(nullptr); }

void MiniAppInputWatcher::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    // Drops the old target's connection, or its later window changes would still move the filter.
    if (m_target)
        disconnect(m_windowChanged);
    m_target = target;
    if (target)
        m_windowChanged = connect(target, &QQuickItem::windowChanged, this, &MiniAppInputWatcher::watchWindow);
    watchWindow(target ? target->window() : nullptr);
    emit targetChanged();
}

void MiniAppInputWatcher::setPage(MiniAppPageViewModel *page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void MiniAppInputWatcher::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool MiniAppInputWatcher::inTarget(QPointF scenePosition) const
{
    // Pointer events carry scene coordinates, so they are mapped into the item before the test.
    return m_target && m_target->isVisible() && m_target->contains(m_target->mapFromScene(scenePosition));
}

bool MiniAppInputWatcher::targetHasFocus() const
{
    if (!m_target || !m_window)
        return false;
    // Focus may sit on a child of the target, so the walk goes up the parents.
    for (QQuickItem *item = m_window->activeFocusItem(); item; item = item->parentItem()) {
        if (item == m_target)
            return true;
    }
    return false;
}

bool MiniAppInputWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !m_page)
        return false;
    bool answer = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress: {
        const auto *point = static_cast<QPointerEvent *>(event);
        answer = !point->points().isEmpty() && inTarget(point->points().first().scenePosition());
        break;
    }
    case QEvent::KeyPress:
        // Holding a key down counts once, at its first press.
        answer = !static_cast<QKeyEvent *>(event)->isAutoRepeat() && targetHasFocus();
        break;
    default:
        break;
    }
    if (answer)
        m_page->userInput();
    // False lets the event go on to the web view.
    return false;
}
