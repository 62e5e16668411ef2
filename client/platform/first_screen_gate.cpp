/*
 * Queues work while the gate is held and posts it to the event loop of each item's context on
 * release. The state is plain globals without a lock.
 */
#include "first_screen_gate.h"

#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

struct Pending {
    QPointer<QObject> context;
    std::function<void()> work;
};

bool held = false;
QList<Pending> &pending()
{
    static QList<Pending> list;
    return list;
}

} // namespace

namespace FirstScreenGate {

void hold()
{
    if (held)
        return;
    held = true;
    QTimer::singleShot(kFallbackMs, [] { release(); });
}

void release()
{
    if (!held)
        return;
    held = false;
    // Empties the shared list before the items are posted.
    const QList<Pending> due = std::exchange(pending(), {});
    for (const Pending &item : due) {
        // The QPointer is null once the context is destroyed, and its work is then dropped.
        if (!item.context)
            continue;
        // After the frame that released the gate, not inside it.
        QMetaObject::invokeMethod(item.context.data(), item.work, Qt::QueuedConnection);
    }
}

bool isHeld() { return held; }

void later(QObject *context, std::function<void()> work)
{
    if (!context)
        return;
    if (!held) {
        work();
        return;
    }
    pending().append({context, std::move(work)});
}

} // namespace FirstScreenGate
