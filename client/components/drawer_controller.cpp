/*
 * Tracks frame building, the drawer's open flag and the page depth of tabs. A TabDepthObserver
 * turns route changes into a depth and hands it to TabBarVisibility, which emits changed at once
 * when idle. While a UiFrame::Scope is alive, that signal is queued through afterFrame() and sent
 * when the outermost scope ends.
 */
#include "drawer_controller.h"

#include <QTimer>
#include <algorithm>

namespace {
int g_frameDepth = 0;
QList<std::pair<QPointer<QObject>, std::function<void()>>> &pendingAfterFrame()
{
    static QList<std::pair<QPointer<QObject>, std::function<void()>>> list;
    return list;
}
} // namespace

UiFrame::Scope::Scope() { ++g_frameDepth; }

UiFrame::Scope::~Scope()
{
    // Scopes nest; only the outermost one runs the queue.
    if (--g_frameDepth > 0)
        return;
    // The list is emptied before the callbacks run, so one that opens a scope and queues more work
    // does not alter the list being walked.
    const auto pending = std::exchange(pendingAfterFrame(), {});
    for (const auto &[context, callback] : pending) {
        // Callbacks whose context has been destroyed are dropped.
        if (context)
            callback();
    }
}

bool UiFrame::isBuilding() { return g_frameDepth > 0; }

void UiFrame::afterFrame(QObject *context, std::function<void()> callback)
{
    if (!isBuilding()) {
        callback();
        return;
    }
    pendingAfterFrame().append({QPointer<QObject>(context), std::move(callback)});
}

void DrawerController::open()
{
    m_open = true;
    emit changed();
}

void DrawerController::close()
{
    m_open = false;
    emit changed();
}

void TabBarVisibility::setDepth(int tab, int depth)
{
    const auto it = m_depths.constFind(tab);
    // A tab's first report notifies even at depth 0, because a missing entry differs from a stored
    // 0.
    if (it != m_depths.constEnd() && *it == depth)
        return;
    m_depths.insert(tab, depth);
    notifySafely();
}

void TabBarVisibility::retainChatSuppression()
{
    ++m_chatSuppressions;
    notifySafely();
}

void TabBarVisibility::releaseChatSuppression()
{
    // A release without a matching retain is ignored, so the count stays at 0 or above.
    if (m_chatSuppressions <= 0)
        return;
    --m_chatSuppressions;
    notifySafely();
}

void TabBarVisibility::notifySafely()
{
    if (!UiFrame::isBuilding()) {
        emit changed();
        return;
    }
    // One queued signal covers all changes made in the same frame.
    if (m_notifyScheduled)
        return;
    m_notifyScheduled = true;
    UiFrame::afterFrame(this, [this] {
        // Cleared before the signal, so a change made by a slot can schedule a new notification.
        m_notifyScheduled = false;
        emit changed();
    });
}

void TabDepthObserver::setTabIndex(int tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit configChanged();
}

void TabDepthObserver::setVisibility(TabBarVisibility *visibility)
{
    if (visibility == m_visibility)
        return;
    m_visibility = visibility;
    emit configChanged();
}

void TabDepthObserver::didPush(QObject *route, bool isPage)
{
    if (isPage)
        m_pages.append(route);
    report();
}

void TabDepthObserver::didPop(QObject *route, bool isPage)
{
    if (isPage)
        m_pages.removeAll(route);
    report();
}

void TabDepthObserver::didReplace(QObject *oldRoute, QObject *newRoute, bool newIsPage)
{
    const qsizetype at = m_pages.indexOf(oldRoute);
    if (at >= 0) {
        if (newIsPage)
            m_pages[at] = newRoute;
        else
            m_pages.removeAt(at);
    } else if (newIsPage) {
        // The old route was not a counted page, such as a dialog, so the new page goes on top.
        m_pages.append(newRoute);
    }
    report();
}

void TabDepthObserver::report()
{
    // The root page does not count as depth: three pages give 2, one gives 0, and an empty list is
    // clamped from -1 to 0.
    const int depth = std::clamp(static_cast<int>(m_pages.size()) - 1, 0, 1 << 20);
    if (m_visibility)
        m_visibility->setDepth(m_tab, depth);
}
